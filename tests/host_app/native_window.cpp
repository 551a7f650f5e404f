// Resizes a window the way a person dragging its border would: through the
// SDL2 window under our SDL3-shaped one, which the program never does itself.
#include "bridge.h"

#include "native_window.h"

void resize_native_window(qn_sdl3::SDL_Window* window, int w, int h)
{
    if (window && window->native) ::SDL_SetWindowSize(window->native, w, h);
}
