// Inside the layer: our SDL3-shaped names in qn_sdl3, SDL2's at global scope.
#pragma once

#define QN_SDL3_IMPLEMENTATION 1
#include "SDL3/SDL.h"

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_cpuinfo.h>
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_guid.h>
#include <SDL2/SDL_hints.h>
#include <SDL2/SDL_joystick.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_messagebox.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_render.h>
#include <SDL2/SDL_thread.h>
#include <SDL2/SDL_timer.h>
#include <SDL2/SDL_video.h>

// SDL2 declares these in SDL.h, which would also bring its SDL_main; we leave it out.
extern "C" {
int SDL_InitSubSystem(Uint32 flags);
void SDL_QuitSubSystem(Uint32 flags);
Uint32 SDL_WasInit(Uint32 flags);
void SDL_Quit(void);
}

// SDL2 spells these as macros; ours are constants of the same values.
#undef SDL_BUTTON_LEFT
#undef SDL_BUTTON_MIDDLE
#undef SDL_BUTTON_RIGHT

#include <vector>

namespace qn_sdl3 {

struct texture_impl;

struct SDL_Renderer {
    ::SDL_Renderer* native = nullptr;
    SDL_Window* window = nullptr;
    int logical_w = 0, logical_h = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    bool has_viewport = false;
    SDL_Rect viewport{};       // as the program set it, in drawing coordinates
    ::SDL_Rect pixel_area{};   // the area drawing goes to, in output pixels
    std::vector<texture_impl*> textures;
};

struct SDL_Window {
    ::SDL_Window* native = nullptr;
    bool fullscreen = false;   // as last reported by an event
    int pixel_w = 0, pixel_h = 0;
    SDL_Renderer* renderer = nullptr;
    // Fullscreen carried out by the layer itself (an X server without a
    // window manager): whether it placed the window, the X window this
    // fullscreen was settled for (placed, or left to a manager; SDL2 makes a
    // new one for some renderers), and where the window was before.
    bool placed_over_screen = false;
    unsigned long settled_x_window = 0;
    SDL_Rect before_fullscreen{};
};

struct texture_impl : SDL_Texture {
    ::SDL_Texture* native = nullptr;
    SDL_Renderer* renderer = nullptr;
};

struct surface_impl : SDL_Surface {
    ::SDL_Surface* native = nullptr;
};

namespace bridge {

// SDL2's subsystem bits (its SDL.h, which we leave out, names them).
constexpr Uint32 sdl2_init_audio = 0x10, sdl2_init_video = 0x20, sdl2_init_joystick = 0x200,
                 sdl2_init_gamecontroller = 0x2000, sdl2_init_events = 0x4000;

// Every window the program has open, in creation order.
std::vector<SDL_Window*>& windows();

// SDL2 reports success as 0.
inline bool ok(int sdl2_result) { return sdl2_result >= 0; }

// False, with the error set, for a null handle.
inline bool valid(const void* handle, const char* what)
{
    if (handle) return true;
    SDL_SetError("Invalid %s", what);
    return false;
}

// Queues an event of ours behind SDL2's pending ones.
bool push_event(const SDL_Event& event);
// Compares the window with what its events last said and queues the difference.
void note_window_state(SDL_Window* window);
// On an X server without a window manager nothing carries out a fullscreen
// request: the window is placed over its display here (again when SDL2 has
// made it anew), and put back where it was when it leaves fullscreen.
// Elsewhere it does nothing.
void place_for_fullscreen(SDL_Window* window, bool fullscreen);
// Drops events pushed but not yet taken.
void forget_pushed_events();

// Sets SDL2's viewport and scale for the renderer's presentation and viewport.
void apply_presentation(SDL_Renderer* renderer);

void destroy_all_audio_streams();
void destroy_all_windows();

// Joystick instance ids are SDL2's plus one, so that 0 can mean none.
inline SDL_JoystickID id_from_sdl2(::SDL_JoystickID id) { return id < 0 ? 0 : SDL_JoystickID(id) + 1; }
inline ::SDL_JoystickID id_to_sdl2(SDL_JoystickID id) { return ::SDL_JoystickID(id) - 1; }
// The SDL2 device index of a connected joystick; -1 (with the error set) when none.
int device_index(SDL_JoystickID id);

} // namespace bridge
} // namespace qn_sdl3
