#pragma once
// Test-only access to the window under the SDL3-shaped layer.
#include <SDL3/SDL.h>

void resize_native_window(qn_sdl3::SDL_Window* window, int w, int h);
