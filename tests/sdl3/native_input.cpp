/*
 * Builds SDL2 mouse motion and button events by hand, each tagged with a window id, and pushes
 * them onto SDL2's event queue; button events always carry one click. It also resizes a window,
 * looked up by id, through SDL2's own size call.
 */
#include "native_input.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

void push_native_mouse_motion(uint32_t window_id, int x, int y)
{
    // Zero-initialising the event leaves every field not set below, such as the timestamp and the
    // mouse id, at 0.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window_id;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void push_native_mouse_button(uint32_t window_id, uint8_t button, bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window_id;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void resize_native_window(uint32_t window_id, int w, int h)
{
    SDL_SetWindowSize(SDL_GetWindowFromID(window_id), w, h);
}
