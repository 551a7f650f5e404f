// Our SDL3-shaped platform layer, implemented on SDL2.
#pragma once

#include "SDL3/SDL_base.h"
#include "SDL3/SDL_video.h"
#include "SDL3/SDL_render.h"
#include "SDL3/SDL_events.h"
#include "SDL3/SDL_gamepad.h"
#include "SDL3/SDL_audio.h"
#include "SDL3/SDL_dialog.h"
