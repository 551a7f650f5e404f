// Displays, windows and the pointer.
#include "bridge.h"

#include <algorithm>
#include <cmath>

namespace qn_sdl3 {

namespace {

// SDL2's window bits that have an SDL3 meaning, with ours.
struct window_flag_pair {
    SDL_WindowFlags ours;
    Uint32 sdl2;
};
// Walked in both directions: SDL_CreateWindow turns our bits into SDL2 ones, and
// SDL_GetWindowFlags turns SDL2 bits back into ours; high pixel density pairs with SDL2's
// allow-highdpi request.
const window_flag_pair window_flags[] = {
    {SDL_WINDOW_FULLSCREEN, ::SDL_WINDOW_FULLSCREEN},
    {SDL_WINDOW_HIDDEN, ::SDL_WINDOW_HIDDEN},
    {SDL_WINDOW_BORDERLESS, ::SDL_WINDOW_BORDERLESS},
    {SDL_WINDOW_RESIZABLE, ::SDL_WINDOW_RESIZABLE},
    {SDL_WINDOW_MINIMIZED, ::SDL_WINDOW_MINIMIZED},
    {SDL_WINDOW_MAXIMIZED, ::SDL_WINDOW_MAXIMIZED},
    {SDL_WINDOW_INPUT_FOCUS, ::SDL_WINDOW_INPUT_FOCUS},
    {SDL_WINDOW_MOUSE_FOCUS, ::SDL_WINDOW_MOUSE_FOCUS},
    {SDL_WINDOW_HIGH_PIXEL_DENSITY, ::SDL_WINDOW_ALLOW_HIGHDPI},
};

} // namespace

namespace bridge {

// Every live wrapper window, in creation order; SDL_CreateWindow appends, SDL_DestroyWindow
// removes, and SDL_GetWindowFromID and destroy_all_windows walk it.
std::vector<SDL_Window*>& windows()
{
    static std::vector<SDL_Window*> list;
    return list;
}

// Compares the native window's fullscreen flag and pixel size with the values cached on the
// wrapper, and pushes an SDL3-style window event for each one that changed before updating the
// cache, so a repeated call with nothing changed pushes nothing.
void note_window_state(SDL_Window* window)
{
    const SDL_WindowID id = ::SDL_GetWindowID(window->native);
    const bool fullscreen = (::SDL_GetWindowFlags(window->native) & ::SDL_WINDOW_FULLSCREEN) != 0;
    // Runs whether or not the state changed, so placement is applied again on every check.
    place_for_fullscreen(window, fullscreen);
    if (fullscreen != window->fullscreen) {
        window->fullscreen = fullscreen;
        SDL_Event event{};
        event.window.type =
            fullscreen ? SDL_EVENT_WINDOW_ENTER_FULLSCREEN : SDL_EVENT_WINDOW_LEAVE_FULLSCREEN;
        event.window.windowID = id;
        push_event(event);
    }
    int w = 0, h = 0;
    ::SDL_GetWindowSizeInPixels(window->native, &w, &h);
    // A cached 1280x720 that now reads 2560x1440 pushes one pixel-size event carrying 2560 and
    // 1440.
    if (w != window->pixel_w || h != window->pixel_h) {
        window->pixel_w = w;
        window->pixel_h = h;
        SDL_Event event{};
        event.window.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
        event.window.windowID = id;
        event.window.data1 = w;
        event.window.data2 = h;
        push_event(event);
    }
}

// SDL_DestroyWindow erases the window from the list, so taking the back each time shrinks the list
// until it is empty, without shifting the remaining entries.
void destroy_all_windows()
{
    while (!windows().empty()) SDL_DestroyWindow(windows().back());
}

} // namespace bridge

const char* SDL_GetCurrentVideoDriver() { return ::SDL_GetCurrentVideoDriver(); }

// Display ids are SDL2 display indices plus one, so id 0 is free to mean no display; when any
// display exists, the first one (index 0) is reported as primary.
SDL_DisplayID SDL_GetPrimaryDisplay()
{
    if (::SDL_GetNumVideoDisplays() < 1) return 0;
    return 1; // ids are SDL2's display indices plus one
}

bool SDL_GetDisplayUsableBounds(SDL_DisplayID display, SDL_Rect* rect)
{
    if (!rect) return SDL_SetError("Parameter 'rect' is invalid");
    if (display == 0) return SDL_SetError("Invalid display");
    ::SDL_Rect r;
    // Id 3 is SDL2 index 2; the SDL2 rectangle is then copied field by field into our own type.
    if (!bridge::ok(::SDL_GetDisplayUsableBounds(int(display) - 1, &r))) return false;
    *rect = {r.x, r.y, r.w, r.h};
    return true;
}

const SDL_DisplayMode* SDL_GetCurrentDisplayMode(SDL_DisplayID display)
{
    // Every successful call returns a pointer to this one object, so each call overwrites what an
    // earlier call returned.
    static SDL_DisplayMode current;
    if (display == 0) {
        SDL_SetError("Invalid display");
        return nullptr;
    }
    ::SDL_DisplayMode m;
    // On success a 60 Hz mode becomes refresh 60.0f with numerator 60 and denominator 1; an
    // unknown rate stays 0 with denominator 0.
    if (!bridge::ok(::SDL_GetCurrentDisplayMode(int(display) - 1, &m))) return nullptr;
    // SDL2 gives whole hertz, 0 when unknown.
    current = SDL_DisplayMode{display, SDL_PixelFormat(m.format), m.w, m.h, 1.0f, float(m.refresh_rate),
                              m.refresh_rate, m.refresh_rate > 0 ? 1 : 0, nullptr};
    return &current;
}

SDL_Window* SDL_CreateWindow(const char* title, int w, int h, SDL_WindowFlags flags)
{
    // Fullscreen is left out of the loop and requested as SDL2's desktop fullscreen below, rather
    // than as SDL2's mode-changing fullscreen.
    Uint32 native_flags = 0;
    for (const window_flag_pair& f : window_flags)
        if ((flags & f.ours) && f.ours != SDL_WINDOW_FULLSCREEN) native_flags |= f.sdl2;
    // SDL3's fullscreen without a chosen mode is the desktop's own.
    if (flags & SDL_WINDOW_FULLSCREEN) native_flags |= ::SDL_WINDOW_FULLSCREEN_DESKTOP;
    ::SDL_Window* native = ::SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED,
                                              SDL_WINDOWPOS_UNDEFINED, w, h, native_flags);
    if (!native) return nullptr;
    auto* window = new SDL_Window;
    window->native = native;
    // The cached fullscreen state and pixel size start from the real window, so the first
    // note_window_state reports only later changes.
    window->fullscreen = (::SDL_GetWindowFlags(native) & ::SDL_WINDOW_FULLSCREEN) != 0;
    if (window->fullscreen) bridge::place_for_fullscreen(window, true);
    ::SDL_GetWindowSizeInPixels(native, &window->pixel_w, &window->pixel_h);
    bridge::windows().push_back(window);
    return window;
}

void SDL_DestroyWindow(SDL_Window* window)
{
    if (!window) return;
    // The renderer is destroyed before the native window it draws to.
    if (window->renderer) SDL_DestroyRenderer(window->renderer);
    ::SDL_DestroyWindow(window->native);
    auto& list = bridge::windows();
    // Removing by value keeps only live windows in the list, so later id lookups never reach a
    // deleted wrapper.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    delete window;
}

SDL_WindowID SDL_GetWindowID(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return 0;
    return ::SDL_GetWindowID(window->native);
}

SDL_DisplayID SDL_GetDisplayForWindow(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return 0;
    const int index = ::SDL_GetWindowDisplayIndex(window->native);
    // SDL2 gives a negative index on failure, which becomes the invalid id 0.
    return index < 0 ? 0 : SDL_DisplayID(index + 1);
}

SDL_Window* SDL_GetWindowFromID(SDL_WindowID id)
{
    // Linear search over the live windows; an unknown id sets an error and yields null.
    for (SDL_Window* window : bridge::windows())
        if (::SDL_GetWindowID(window->native) == id) return window;
    SDL_SetError("Invalid window");
    return nullptr;
}

SDL_WindowFlags SDL_GetWindowFlags(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return 0;
    const Uint32 native = ::SDL_GetWindowFlags(window->native);
    SDL_WindowFlags flags = 0;
    for (const window_flag_pair& f : window_flags)
        if ((native & f.sdl2) == f.sdl2) flags |= f.ours;
    return flags;
}

bool SDL_GetWindowSize(SDL_Window* window, int* w, int* h)
{
    if (!bridge::valid(window, "window")) return false;
    ::SDL_GetWindowSize(window->native, w, h);
    return true;
}

bool SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h)
{
    if (!bridge::valid(window, "window")) return false;
    ::SDL_GetWindowSizeInPixels(window->native, w, h);
    return true;
}

float SDL_GetWindowPixelDensity(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return 0.0f;
    int w = 0, h = 0, pw = 0, ph = 0;
    ::SDL_GetWindowSize(window->native, &w, &h);
    ::SDL_GetWindowSizeInPixels(window->native, &pw, &ph);
    if (w <= 0) return 1.0f;
    // Physical width over logical width: a 1280-wide window backed by 2560 pixels gives 2.0, and a
    // zero width gives 1.0 instead of a division by zero.
    return float(pw) / float(w);
}

bool SDL_SetWindowFullscreen(SDL_Window* window, bool fullscreen)
{
    if (!bridge::valid(window, "window")) return false;
    // Always desktop fullscreen, which matches SDL_CreateWindow's mapping.
    const bool done = bridge::ok(
        ::SDL_SetWindowFullscreen(window->native, fullscreen ? ::SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    // Runs even when the switch failed, so the cached state and its events follow what the window
    // really did.
    bridge::note_window_state(window);
    return done;
}

bool SDL_SyncWindow(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return false;
    // SDL2 applies window changes as it makes them; what is left is their events.
    ::SDL_PumpEvents();
    bridge::note_window_state(window);
    return true;
}

bool SDL_SetWindowTitle(SDL_Window* window, const char* title)
{
    if (!bridge::valid(window, "window")) return false;
    ::SDL_SetWindowTitle(window->native, title ? title : "");
    return true;
}

const char* SDL_GetWindowTitle(SDL_Window* window)
{
    // An invalid window gives an empty string rather than null.
    if (!bridge::valid(window, "window")) return "";
    return ::SDL_GetWindowTitle(window->native);
}

bool SDL_RaiseWindow(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return false;
    ::SDL_RaiseWindow(window->native);
    return true;
}

bool SDL_GL_GetSwapInterval(int* interval)
{
    if (!interval) return SDL_SetError("Parameter 'interval' is invalid");
    // A missing current context is reported as a failure here, before SDL2's getter is asked.
    if (!::SDL_GL_GetCurrentContext()) return SDL_SetError("No OpenGL context has been made current");
    *interval = ::SDL_GL_GetSwapInterval();
    return true;
}

bool SDL_ShowCursor() { return bridge::ok(::SDL_ShowCursor(SDL_ENABLE)); }

bool SDL_HideCursor() { return bridge::ok(::SDL_ShowCursor(SDL_DISABLE)); }

// SDL2 answers a query with SDL_ENABLE when the cursor is shown.
bool SDL_CursorVisible() { return ::SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

// SDL2 takes whole coordinates, so each one is rounded to the nearest integer with halves going
// away from zero: 10.5 becomes 11 and -0.5 becomes -1.
void SDL_WarpMouseInWindow(SDL_Window* window, float x, float y)
{
    if (!bridge::valid(window, "window")) return;
    ::SDL_WarpMouseInWindow(window->native, int(std::lround(x)), int(std::lround(y)));
}

} // namespace qn_sdl3
