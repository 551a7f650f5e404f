// Our SDL3-shaped platform layer: the base types, start-up, errors, paths and clocks.
// Everything lives in namespace qn_sdl3 so that the layer's own sources can see
// SDL2 (which it runs on) beside it; program code sees the names unqualified.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int8_t Sint8;
typedef uint8_t Uint8;
typedef int16_t Sint16;
typedef uint16_t Uint16;
typedef int32_t Sint32;
typedef uint32_t Uint32;
typedef int64_t Sint64;
typedef uint64_t Uint64;

namespace qn_sdl3 {

typedef Uint32 SDL_InitFlags;
inline constexpr SDL_InitFlags SDL_INIT_AUDIO = 0x00000010u;
inline constexpr SDL_InitFlags SDL_INIT_VIDEO = 0x00000020u;    // implies events
inline constexpr SDL_InitFlags SDL_INIT_JOYSTICK = 0x00000200u; // implies events
inline constexpr SDL_InitFlags SDL_INIT_GAMEPAD = 0x00002000u;  // implies joystick
inline constexpr SDL_InitFlags SDL_INIT_EVENTS = 0x00004000u;

bool SDL_Init(SDL_InitFlags flags);
bool SDL_InitSubSystem(SDL_InitFlags flags);
void SDL_QuitSubSystem(SDL_InitFlags flags);
SDL_InitFlags SDL_WasInit(SDL_InitFlags flags);
// Closes every window, renderer, texture, audio stream and gamepad still open.
void SDL_Quit();

// The last error of the calling thread ("" when none).
const char* SDL_GetError();
// Always returns false, so that failing paths can `return SDL_SetError(...)`.
bool SDL_SetError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
bool SDL_ClearError();

void SDL_free(void* memory);

// The executable's folder, ending in '/'; owned by the layer (do not free). Null on failure.
const char* SDL_GetBasePath();
// The per-user folder for the application, created and ending in '/'; free with SDL_free.
// A null organisation leaves that level out.
char* SDL_GetPrefPath(const char* org, const char* app);

// The logical cores this process may run on (its CPU affinity).
int SDL_GetNumLogicalCPUCores();

// Monotonic time since the layer was first used.
Uint64 SDL_GetTicks();   // milliseconds
Uint64 SDL_GetTicksNS(); // nanoseconds
void SDL_Delay(Uint32 ms);
void SDL_DelayNS(Uint64 ns);

typedef int (*SDL_main_func)(int argc, char* argv[]);
// Runs main_function with the command line; with a null argv the process's own
// command line is used.
int SDL_RunApp(int argc, char* argv[], SDL_main_func main_function, void* reserved);

} // namespace qn_sdl3

#ifndef QN_SDL3_IMPLEMENTATION
using namespace qn_sdl3;
#endif
