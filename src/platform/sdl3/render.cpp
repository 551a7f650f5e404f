// The renderer with its letterboxed logical presentation, textures and surfaces.
//
// SDL2 has a logical size of its own, but while one is set it rewrites mouse
// events into logical units. We leave it unset and place the logical area with
// SDL2's viewport and scale instead, so events keep window coordinates.
#include "bridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qn_sdl3 {

namespace {

// Formats pass to SDL2 unchanged as Uint32, in texture creation and in wrap_surface, so each of
// the three values must equal SDL2's own; a mismatch would stop the build here rather than give
// textures of the wrong layout.
static_assert(Uint32(SDL_PIXELFORMAT_XRGB8888) == Uint32(::SDL_PIXELFORMAT_XRGB8888));
static_assert(Uint32(SDL_PIXELFORMAT_ARGB8888) == Uint32(::SDL_PIXELFORMAT_ARGB8888));
static_assert(Uint32(SDL_PIXELFORMAT_ABGR8888) == Uint32(::SDL_PIXELFORMAT_ABGR8888));

// Valid only for textures made by SDL_CreateTexture below, which allocates a texture_impl holding
// the SDL2 texture and its renderer.
texture_impl* impl(SDL_Texture* texture) { return static_cast<texture_impl*>(texture); }

// Writes the SDL2 mode to *out and returns true; any value not listed (a combination such as 0x3,
// for one) sets an error and leaves *out untouched.
bool to_sdl2_blend(SDL_BlendMode mode, ::SDL_BlendMode* out)
{
    switch (mode) {
    case SDL_BLENDMODE_NONE: *out = ::SDL_BLENDMODE_NONE; return true;
    case SDL_BLENDMODE_BLEND: *out = ::SDL_BLENDMODE_BLEND; return true;
    case SDL_BLENDMODE_ADD: *out = ::SDL_BLENDMODE_ADD; return true;
    case SDL_BLENDMODE_MOD: *out = ::SDL_BLENDMODE_MOD; return true;
    case SDL_BLENDMODE_MUL: *out = ::SDL_BLENDMODE_MUL; return true;
    // SDL2 has no premultiplied mode of its own, so it is built as src*1 + dst*(1 - src alpha),
    // for colour and alpha alike.
    case SDL_BLENDMODE_BLEND_PREMULTIPLIED:
        *out = ::SDL_ComposeCustomBlendMode(
            ::SDL_BLENDFACTOR_ONE, ::SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, ::SDL_BLENDOPERATION_ADD,
            ::SDL_BLENDFACTOR_ONE, ::SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, ::SDL_BLENDOPERATION_ADD);
        return true;
    }
    SDL_SetError("Unknown blend mode 0x%x", unsigned(mode));
    return false;
}

// Null passes through, so a failed SDL2 call turns into a null return with SDL2's error still set.
// The fields are copied once; pixels points into the native surface, which owns them until
// SDL_DestroySurface frees it.
SDL_Surface* wrap_surface(::SDL_Surface* native)
{
    if (!native) return nullptr;
    auto* surface = new surface_impl;
    surface->native = native;
    surface->flags = 0;
    surface->format = SDL_PixelFormat(native->format->format);
    surface->w = native->w;
    surface->h = native->h;
    surface->pitch = native->pitch;
    surface->pixels = native->pixels;
    surface->refcount = 1;
    surface->reserved = nullptr;
    return surface;
}

} // namespace

namespace bridge {

// Turns the logical size and viewport into an SDL2 viewport in output pixels plus a uniform scale.
// Example: output 1920x1080 and logical 640x480 give sx 3 and sy 2.25, so scale 2.25; the width is
// the side with room to spare, so area.w = floor(640*2.25) = 1440, area.x = 240 and the area is
// {240,0,1440,1080}.
void apply_presentation(SDL_Renderer* r)
{
    int out_w = 0, out_h = 0;
    ::SDL_GetRendererOutputSize(r->native, &out_w, &out_h);
    float scale = 1.0f;
    ::SDL_Rect area{0, 0, out_w, out_h};
    // With presentation off, or an output of zero size, the scale stays 1 and the area is the
    // whole output. logical_w and logical_h are only nonzero in letterbox mode, so the divisions
    // are safe there.
    if (r->mode == SDL_LOGICAL_PRESENTATION_LETTERBOX && out_w > 0 && out_h > 0) {
        const float sx = float(out_w) / float(r->logical_w);
        const float sy = float(out_h) / float(r->logical_h);
        scale = std::min(sx, sy);
        // The side with the smaller factor fills the output; only the other side is shrunk and
        // centred, the odd pixel of an odd gap going below or to the right.
        if (sx <= sy) {
            area.h = int(std::floor(float(r->logical_h) * scale));
            area.y = (out_h - area.h) / 2;
        } else {
            area.w = int(std::floor(float(r->logical_w) * scale));
            area.x = (out_w - area.w) / 2;
        }
    }
    // The viewport is in logical units. With the area above, {10,20,100,50} becomes
    // {240+lround(22.5), 0+45, 225, lround(112.5)} = {263,45,225,113}.
    if (r->has_viewport) {
        const SDL_Rect& v = r->viewport;
        area = {area.x + int(std::lround(float(v.x) * scale)),
                area.y + int(std::lround(float(v.y) * scale)), int(std::lround(float(v.w) * scale)),
                int(std::lround(float(v.h) * scale))};
    }
    // Kept so that SDL_RenderReadPixels can work in output pixels.
    r->pixel_area = area;
    // SDL2 takes the viewport in scaled units: set it unscaled, then scale.
    ::SDL_RenderSetScale(r->native, 1.0f, 1.0f);
    ::SDL_RenderSetViewport(r->native, &area);
    ::SDL_RenderSetScale(r->native, scale, scale);
}

} // namespace bridge

// A window takes at most one renderer; the SDL2 renderer is made with no flags.
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, const char* name)
{
    if (!bridge::valid(window, "window")) return nullptr;
    if (window->renderer) {
        SDL_SetError("Renderer already associated with window");
        return nullptr;
    }
    int index = -1;
    if (name) {
        // The loop does not stop at a match, so the last driver with the name wins; drivers whose
        // info cannot be read are skipped.
        for (int i = 0; i < ::SDL_GetNumRenderDrivers(); ++i) {
            ::SDL_RendererInfo info;
            if (::SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0)
                index = i;
        }
        if (index < 0) {
            SDL_SetError("Couldn't find matching render driver");
            return nullptr;
        }
    }
    ::SDL_Renderer* native = ::SDL_CreateRenderer(window->native, index, 0);
    if (!native) return nullptr;
    auto* renderer = new SDL_Renderer;
    renderer->native = native;
    renderer->window = window;
    window->renderer = renderer;
    // Brings SDL2's viewport and scale in line with the state of the new renderer before the first
    // draw.
    bridge::apply_presentation(renderer);
    return renderer;
}

// Textures go first because their SDL2 handles belong to the native renderer. Each
// SDL_DestroyTexture erases itself from the list, so back() changes every pass and the loop ends.
void SDL_DestroyRenderer(SDL_Renderer* renderer)
{
    if (!renderer) return;
    while (!renderer->textures.empty()) SDL_DestroyTexture(renderer->textures.back());
    ::SDL_DestroyRenderer(renderer->native);
    // Clears the window's link so SDL_CreateRenderer may be called for it again.
    renderer->window->renderer = nullptr;
    delete renderer;
}

SDL_Renderer* SDL_GetRenderer(SDL_Window* window)
{
    if (!bridge::valid(window, "window")) return nullptr;
    return window->renderer;
}

const char* SDL_GetRendererName(SDL_Renderer* renderer)
{
    if (!bridge::valid(renderer, "renderer")) return nullptr;
    ::SDL_RendererInfo info;
    if (::SDL_GetRendererInfo(renderer->native, &info) != 0) return nullptr;
    return info.name;
}

bool SDL_SetRenderVSync(SDL_Renderer* renderer, int vsync)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    return bridge::ok(::SDL_RenderSetVSync(renderer->native, vsync));
}

// Letterbox needs a positive size; disabling ignores w and h and stores zero for both.
bool SDL_SetRenderLogicalPresentation(SDL_Renderer* renderer, int w, int h,
                                      SDL_RendererLogicalPresentation mode)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    if (mode != SDL_LOGICAL_PRESENTATION_DISABLED && mode != SDL_LOGICAL_PRESENTATION_LETTERBOX)
        return SDL_SetError("Unsupported logical presentation %d", int(mode));
    if (mode != SDL_LOGICAL_PRESENTATION_DISABLED && (w <= 0 || h <= 0))
        return SDL_SetError("Logical size %dx%d is invalid", w, h);
    renderer->mode = mode;
    renderer->logical_w = mode == SDL_LOGICAL_PRESENTATION_DISABLED ? 0 : w;
    renderer->logical_h = mode == SDL_LOGICAL_PRESENTATION_DISABLED ? 0 : h;
    bridge::apply_presentation(renderer);
    return true;
}

bool SDL_GetRenderLogicalPresentation(SDL_Renderer* renderer, int* w, int* h,
                                      SDL_RendererLogicalPresentation* mode)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    if (w) *w = renderer->logical_w;
    if (h) *h = renderer->logical_h;
    if (mode) *mode = renderer->mode;
    return true;
}

bool SDL_GetRenderOutputSize(SDL_Renderer* renderer, int* w, int* h)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    return bridge::ok(::SDL_GetRendererOutputSize(renderer->native, w, h));
}

bool SDL_GetCurrentRenderOutputSize(SDL_Renderer* renderer, int* w, int* h)
{
    return SDL_GetRenderOutputSize(renderer, w, h); // we never render into textures
}

// Stored in logical units and applied through apply_presentation; null returns to the whole
// logical area.
bool SDL_SetRenderViewport(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    renderer->has_viewport = rect != nullptr;
    if (rect) renderer->viewport = *rect;
    bridge::apply_presentation(renderer);
    return true;
}

bool SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    return bridge::ok(::SDL_SetRenderDrawColor(renderer->native, r, g, b, a));
}

bool SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    ::SDL_BlendMode native;
    if (!to_sdl2_blend(mode, &native)) return false;
    return bridge::ok(::SDL_SetRenderDrawBlendMode(renderer->native, native));
}

bool SDL_RenderClear(SDL_Renderer* renderer)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    bridge::apply_presentation(renderer); // a window resize in SDL2 resets its viewport
    return bridge::ok(::SDL_RenderClear(renderer->native));
}

bool SDL_RenderTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* src,
                       const SDL_FRect* dst)
{
    if (!bridge::valid(renderer, "renderer") || !bridge::valid(texture, "texture")) return false;
    if (impl(texture)->renderer != renderer)
        return SDL_SetError("Texture was not created with this renderer");
    // Reapplied before each draw, because SDL2 may have reset its viewport since the last one.
    bridge::apply_presentation(renderer);
    ::SDL_Rect src_rect;
    // SDL2's float copy takes an integer source rectangle, so each field is rounded half away from
    // zero: 0.5 becomes 1.
    if (src)
        src_rect = {int(std::lround(src->x)), int(std::lround(src->y)), int(std::lround(src->w)),
                    int(std::lround(src->h))};
    ::SDL_FRect dst_rect;
    if (dst) dst_rect = {dst->x, dst->y, dst->w, dst->h};
    return bridge::ok(::SDL_RenderCopyF(renderer->native, impl(texture)->native,
                                        src ? &src_rect : nullptr, dst ? &dst_rect : nullptr));
}

bool SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_FRect* rect)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    bridge::apply_presentation(renderer);
    ::SDL_FRect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return bridge::ok(::SDL_RenderFillRectF(renderer->native, rect ? &r : nullptr));
}

bool SDL_SetRenderClipRect(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    ::SDL_Rect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return bridge::ok(::SDL_RenderSetClipRect(renderer->native, rect ? &r : nullptr));
}

// SDL2's present reports nothing, so this only fails on a bad renderer.
bool SDL_RenderPresent(SDL_Renderer* renderer)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    ::SDL_RenderPresent(renderer->native);
    return true;
}

// SDL2 only sends its queue to OpenGL; glFlush then sets the driver to work,
// so that one drawing on the processor (a software OpenGL) draws while the
// program goes on, instead of inside the present.
bool SDL_FlushRenderer(SDL_Renderer* renderer)
{
    if (!bridge::valid(renderer, "renderer")) return false;
    if (::SDL_RenderFlush(renderer->native) != 0) return false;
    if (::SDL_GL_GetCurrentContext()) {
        // Looked up once and kept for later calls; a failed lookup leaves it null and is tried
        // again on the next flush. Nothing is flushed when no OpenGL context is current.
        static void (*gl_flush)() = nullptr;
        if (!gl_flush) gl_flush = reinterpret_cast<void (*)()>(::SDL_GL_GetProcAddress("glFlush"));
        if (gl_flush) gl_flush();
    }
    return true;
}

// Works in output pixels: rect is taken relative to the viewport area and cut to it. Example: area
// {240,0,1440,1080} and rect {1400,0,100,10} ask for {1640,0,100,10}, of which {1640,0,40,10} lies
// inside.
SDL_Surface* SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    if (!bridge::valid(renderer, "renderer")) return nullptr;
    bridge::apply_presentation(renderer);
    ::SDL_Rect area = renderer->pixel_area;
    if (rect) {
        // Relative to the viewport, in pixels.
        const ::SDL_Rect wanted{area.x + rect->x, area.y + rect->y, rect->w, rect->h};
        if (!::SDL_IntersectRect(&wanted, &renderer->pixel_area, &area)) area = {0, 0, 0, 0};
    }
    if (area.w <= 0 || area.h <= 0) {
        SDL_SetError("Nothing to read: the area is empty");
        return nullptr;
    }
    ::SDL_Surface* native =
        ::SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, ::SDL_PIXELFORMAT_ARGB8888);
    if (!native) return nullptr;
    // Read in output pixels, with the scale and viewport out of the way.
    ::SDL_RenderSetScale(renderer->native, 1.0f, 1.0f);
    ::SDL_RenderSetViewport(renderer->native, nullptr);
    const bool read = bridge::ok(::SDL_RenderReadPixels(
        renderer->native, &area, ::SDL_PIXELFORMAT_ARGB8888, native->pixels, native->pitch));
    // Restored whether or not the read worked, so later drawing keeps its scale and viewport.
    bridge::apply_presentation(renderer);
    if (!read) {
        ::SDL_FreeSurface(native);
        return nullptr;
    }
    return wrap_surface(native);
}

// Registers the texture with its renderer, so that destroying the renderer destroys it too; only
// static and streaming access are accepted.
SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, SDL_PixelFormat format,
                               SDL_TextureAccess access, int w, int h)
{
    if (!bridge::valid(renderer, "renderer")) return nullptr;
    if (access != SDL_TEXTUREACCESS_STATIC && access != SDL_TEXTUREACCESS_STREAMING) {
        SDL_SetError("Unsupported texture access %d", int(access));
        return nullptr;
    }
    ::SDL_Texture* native = ::SDL_CreateTexture(
        renderer->native, Uint32(format),
        access == SDL_TEXTUREACCESS_STREAMING ? ::SDL_TEXTUREACCESS_STREAMING
                                              : ::SDL_TEXTUREACCESS_STATIC,
        w, h);
    if (!native) return nullptr;
    ::SDL_SetTextureScaleMode(native, ::SDL_ScaleModeLinear); // SDL3's default
    auto* texture = new texture_impl;
    texture->native = native;
    texture->renderer = renderer;
    texture->format = format;
    texture->w = w;
    texture->h = h;
    texture->refcount = 1;
    renderer->textures.push_back(texture);
    return texture;
}

// Leaves the renderer's list before the SDL2 texture goes, so SDL_DestroyRenderer never meets a
// freed texture.
void SDL_DestroyTexture(SDL_Texture* texture)
{
    if (!texture) return;
    texture_impl* t = impl(texture);
    auto& list = t->renderer->textures;
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
    ::SDL_DestroyTexture(t->native);
    delete t;
}

bool SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch)
{
    if (!bridge::valid(texture, "texture")) return false;
    ::SDL_Rect r;
    if (rect) r = {rect->x, rect->y, rect->w, rect->h};
    return bridge::ok(::SDL_UpdateTexture(impl(texture)->native, rect ? &r : nullptr, pixels, pitch));
}

bool SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode mode)
{
    if (!bridge::valid(texture, "texture")) return false;
    ::SDL_BlendMode native;
    if (!to_sdl2_blend(mode, &native)) return false;
    return bridge::ok(::SDL_SetTextureBlendMode(impl(texture)->native, native));
}

bool SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode)
{
    if (!bridge::valid(texture, "texture")) return false;
    // Any value other than nearest is taken as linear.
    const ::SDL_ScaleMode native =
        mode == SDL_SCALEMODE_NEAREST ? ::SDL_ScaleModeNearest : ::SDL_ScaleModeLinear;
    return bridge::ok(::SDL_SetTextureScaleMode(impl(texture)->native, native));
}

bool SDL_SetTextureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b)
{
    if (!bridge::valid(texture, "texture")) return false;
    return bridge::ok(::SDL_SetTextureColorMod(impl(texture)->native, r, g, b));
}

bool SDL_SetTextureAlphaMod(SDL_Texture* texture, Uint8 alpha)
{
    if (!bridge::valid(texture, "texture")) return false;
    return bridge::ok(::SDL_SetTextureAlphaMod(impl(texture)->native, alpha));
}

// The copy has its own native surface and pixels, and needs its own SDL_DestroySurface; a failed
// conversion returns null.
SDL_Surface* SDL_ConvertSurface(SDL_Surface* surface, SDL_PixelFormat format)
{
    if (!bridge::valid(surface, "surface")) return nullptr;
    return wrap_surface(
        ::SDL_ConvertSurfaceFormat(static_cast<surface_impl*>(surface)->native, Uint32(format), 0));
}

// Frees the native surface, which owns the pixels, before the wrapper that points at them.
void SDL_DestroySurface(SDL_Surface* surface)
{
    if (!surface) return;
    auto* s = static_cast<surface_impl*>(surface);
    ::SDL_FreeSurface(s->native);
    delete s;
}

} // namespace qn_sdl3
