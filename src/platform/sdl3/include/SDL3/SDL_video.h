// Displays, windows, rectangles, pixel formats and surfaces.
#pragma once

#include "SDL3/SDL_base.h"

namespace qn_sdl3 {

struct SDL_Rect {
    int x, y, w, h;
};

struct SDL_FRect {
    float x, y, w, h;
};

enum SDL_PixelFormat : Uint32 {
    SDL_PIXELFORMAT_UNKNOWN = 0,
    SDL_PIXELFORMAT_XRGB8888 = 0x16161804u,
    SDL_PIXELFORMAT_ARGB8888 = 0x16362004u,
    SDL_PIXELFORMAT_ABGR8888 = 0x16762004u,
};

typedef Uint32 SDL_SurfaceFlags;

// A block of pixels in memory; pixels are `pitch` bytes a row.
struct SDL_Surface {
    SDL_SurfaceFlags flags;
    SDL_PixelFormat format;
    int w, h;
    int pitch;
    void* pixels;
    int refcount;
    void* reserved;
};

// A copy of the surface in another format; destroy it with SDL_DestroySurface.
SDL_Surface* SDL_ConvertSurface(SDL_Surface* surface, SDL_PixelFormat format);
void SDL_DestroySurface(SDL_Surface* surface);

typedef Uint32 SDL_DisplayID; // 0 is no display

// The video driver that came up ("x11", "wayland", "offscreen", "dummy", ...);
// null before the video subsystem starts.
const char* SDL_GetCurrentVideoDriver();

SDL_DisplayID SDL_GetPrimaryDisplay();
// The part of the display not taken by task bars and docks, in screen coordinates.
bool SDL_GetDisplayUsableBounds(SDL_DisplayID display, SDL_Rect* rect);

struct SDL_DisplayMode {
    SDL_DisplayID displayID;
    SDL_PixelFormat format;
    int w, h;
    float pixel_density;
    float refresh_rate; // 0 when the system does not say
    int refresh_rate_numerator, refresh_rate_denominator;
    void* internal;
};

// The display's mode now, owned by the layer (valid until the next call); null on failure.
const SDL_DisplayMode* SDL_GetCurrentDisplayMode(SDL_DisplayID display);

struct SDL_Window;
typedef Uint32 SDL_WindowID;

typedef Uint64 SDL_WindowFlags;
inline constexpr SDL_WindowFlags SDL_WINDOW_FULLSCREEN = 0x1;
inline constexpr SDL_WindowFlags SDL_WINDOW_OCCLUDED = 0x4;
inline constexpr SDL_WindowFlags SDL_WINDOW_HIDDEN = 0x8;
inline constexpr SDL_WindowFlags SDL_WINDOW_BORDERLESS = 0x10;
inline constexpr SDL_WindowFlags SDL_WINDOW_RESIZABLE = 0x20;
inline constexpr SDL_WindowFlags SDL_WINDOW_MINIMIZED = 0x40;
inline constexpr SDL_WindowFlags SDL_WINDOW_MAXIMIZED = 0x80;
inline constexpr SDL_WindowFlags SDL_WINDOW_INPUT_FOCUS = 0x200;
inline constexpr SDL_WindowFlags SDL_WINDOW_MOUSE_FOCUS = 0x400;
inline constexpr SDL_WindowFlags SDL_WINDOW_HIGH_PIXEL_DENSITY = 0x2000;

// Fullscreen here is always borderless on the desktop's own mode.
SDL_Window* SDL_CreateWindow(const char* title, int w, int h, SDL_WindowFlags flags);
void SDL_DestroyWindow(SDL_Window* window);
SDL_WindowID SDL_GetWindowID(SDL_Window* window);
// The display that holds the window's centre; 0 on failure.
SDL_DisplayID SDL_GetDisplayForWindow(SDL_Window* window);
SDL_Window* SDL_GetWindowFromID(SDL_WindowID id);
SDL_WindowFlags SDL_GetWindowFlags(SDL_Window* window);
bool SDL_GetWindowSize(SDL_Window* window, int* w, int* h);
bool SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h);
// Pixels per window coordinate; 0 on failure.
float SDL_GetWindowPixelDensity(SDL_Window* window);
// The window's enter/leave-fullscreen events follow when the state changes.
bool SDL_SetWindowFullscreen(SDL_Window* window, bool fullscreen);
// Waits for pending window changes to take effect and queues their events.
bool SDL_SyncWindow(SDL_Window* window);
bool SDL_SetWindowTitle(SDL_Window* window, const char* title);
const char* SDL_GetWindowTitle(SDL_Window* window);
bool SDL_RaiseWindow(SDL_Window* window);

// The swap interval of the current OpenGL context: 0 when a present does not
// wait for the display. False when no context is current.
bool SDL_GL_GetSwapInterval(int* interval);

bool SDL_ShowCursor();
bool SDL_HideCursor();
bool SDL_CursorVisible();
// Moves the pointer to a point in window coordinates, with the motion event that follows.
void SDL_WarpMouseInWindow(SDL_Window* window, float x, float y);

} // namespace qn_sdl3
