// The host's window, renderer and synthetic board on SDL's dummy video
// driver and software renderer: a host that runs without a display.
#pragma once

#include "host_state.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Before SDL starts: the dummy driver, so no display is needed.
inline void use_dummy_video()
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
}

// Starts SDL with `subsystems`, opens a hidden resizable w x h window named
// as the program's and its renderer, and builds and resets the synthetic
// board at scale 1 without antialiasing.
inline ::testing::AssertionResult open_dummy_host(host_state& host, SDL_InitFlags subsystems, int w, int h)
{
    if (!SDL_Init(subsystems)) return ::testing::AssertionFailure() << "SDL_Init: " << SDL_GetError();
    host.window = SDL_CreateWindow("Quorren", w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!host.window) return ::testing::AssertionFailure() << "SDL_CreateWindow: " << SDL_GetError();
    host.renderer = SDL_CreateRenderer(host.window, nullptr);
    if (!host.renderer) return ::testing::AssertionFailure() << "SDL_CreateRenderer: " << SDL_GetError();
    host.board = std::make_unique<torvik>(synth::make_regions());
    host.board->reset();
    host.config.scale = 1;
    host.config.antialiasing = 1;
    return ::testing::AssertionSuccess();
}
