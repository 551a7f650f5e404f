// Fullscreen on an X server without a window manager (a kiosk or cabinet that
// starts only the game). SDL2 asks for fullscreen through the window
// manager's conventions, and with no manager nobody carries the request out:
// the window keeps its size while SDL2 draws for the whole screen. Here the
// window is moved over its display instead, and put back when it leaves.
#include "bridge.h"

#include <SDL2/SDL_syswm.h>  // brings Xlib's own headers, last: their macros name nothing of ours

#include <X11/Xatom.h>

namespace qn_sdl3 {

namespace {

bool x11_window(::SDL_Window* native, Display** display, Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!::SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return *display != nullptr && *window != 0;
}

// The window a window property names, 0 when there is none.
Window window_property(Display* display, Window of, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) ==
            Success &&
        data && type == XA_WINDOW && format == 32 && items == 1)
        named = Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return named;
}

// A running manager names a window of its own on the root window, and that
// window names itself (a name left by a manager that has gone does not).
bool window_manager_running(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window root = DefaultRootWindow(display);
    const Window named = window_property(display, root, check);
    if (named == 0) return false;
    // The named window may be gone: its error must not end the program.
    XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window self = window_property(display, named, check);
    XSync(display, False);
    XSetErrorHandler(before);
    return self == named;
}

// The window's place and size on its screen, as the server has them.
bool geometry(Display* display, Window window, ::SDL_Rect* r)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return false;
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, window, a.root, 0, 0, &x, &y, &child);
    *r = {x, y, a.width, a.height};
    return true;
}

void move_resize(Display* display, Window window, const ::SDL_Rect& r)
{
    XMoveResizeWindow(display, window, r.x, r.y, unsigned(r.w), unsigned(r.h));
    XRaiseWindow(display, window);
    // On the server before SDL2 next reads its events, which then tell the
    // new size as any resize does.
    XSync(display, False);
}

} // namespace

namespace bridge {

void place_for_fullscreen(SDL_Window* window, bool fullscreen)
{
    // Called at every event pump: a fullscreen already settled for this X
    // window costs no round trip to the server.
    if (!fullscreen && !window->placed_over_screen) {
        window->settled_x_window = 0;
        return;
    }
    Display* display = nullptr;
    Window x_window = 0;
    if (!x11_window(window->native, &display, &x_window)) return;
    if (fullscreen) {
        if (window->settled_x_window == x_window) return;
        if (window_manager_running(display)) {
            window->settled_x_window = x_window;  // the manager carries it out
            return;
        }
        ::SDL_Rect screen;
        const int index = ::SDL_GetWindowDisplayIndex(window->native);
        if (index < 0 || ::SDL_GetDisplayBounds(index, &screen) != 0) return;
        if (!window->placed_over_screen) {
            ::SDL_Rect was;
            if (!geometry(display, x_window, &was)) return;
            window->before_fullscreen = {was.x, was.y, was.w, was.h};
        }
        move_resize(display, x_window, screen);
        window->placed_over_screen = true;
        window->settled_x_window = x_window;
    } else {
        const SDL_Rect& r = window->before_fullscreen;
        move_resize(display, x_window, {r.x, r.y, r.w, r.h});
        window->placed_over_screen = false;
        window->settled_x_window = 0;
    }
}

} // namespace bridge

} // namespace qn_sdl3
