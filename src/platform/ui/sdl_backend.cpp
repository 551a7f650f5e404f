// Drawing the document layer with our SDL layer's renderer: filled rectangles,
// glyph quads from RGBA textures tinted by colour and alpha mods, and the clip rectangle.
#include "ui/sdl_backend.h"

#include "internal.h"

#include <algorithm>

SystemInterface_SDL::SystemInterface_SDL(SDL_Window* window) : m_window(window) {}

// SDL_GetTicks counts milliseconds, so dividing by 1000 gives seconds.
double SystemInterface_SDL::GetElapsedTime() { return double(SDL_GetTicks()) / 1000.0; }

RenderInterface_SDL::RenderInterface_SDL(SDL_Renderer* renderer) : m_renderer(renderer) {}

// Textures still listed in m_textures after the font cache is released are destroyed here.
RenderInterface_SDL::~RenderInterface_SDL()
{
    // Glyph pages made here must not outlive us in the font cache.
    Rml::detail::fonts_release_textures(*this);
    for (SDL_Texture* t : m_textures) SDL_DestroyTexture(t);
}

// Resets the viewport, blend mode and clip through BeginOverlayFrame, then clears the whole target
// to opaque black. To draw over existing content, call BeginOverlayFrame alone.
void RenderInterface_SDL::BeginFrame()
{
    BeginOverlayFrame();
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
}

void RenderInterface_SDL::BeginOverlayFrame()
{
    // A null viewport means the whole render target.
    SDL_SetRenderViewport(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, blend_mode);
    EnableScissorRegion(false);
}

// Clipping is switched off so that drawing after this frame is not clipped to the last scissor
// region.
void RenderInterface_SDL::EndFrame() { EnableScissorRegion(false); }

void RenderInterface_SDL::FillRectangle(const Rml::Rectanglef& area, Rml::Colourb colour)
{
    // The blend mode is set again on every fill, so blending does not depend on what other drawing
    // changed in between.
    SDL_SetRenderDrawBlendMode(m_renderer, blend_mode);
    SDL_SetRenderDrawColor(m_renderer, colour.red, colour.green, colour.blue, colour.alpha);
    const SDL_FRect r{area.x, area.y, area.w, area.h};
    SDL_RenderFillRect(m_renderer, &r);
}

// Takes tightly packed RGBA rows, so the pitch is width * 4 bytes. Returns 0 when the texture
// cannot be created. The handle is the texture pointer itself, and it is listed in m_textures so
// that later calls can check it.
Rml::RenderInterface::TextureHandle RenderInterface_SDL::GenerateTexture(const std::uint8_t* rgba, Rml::Vector2i size)
{
    // ABGR8888 is R, G, B, A in memory on little-endian hosts.
    SDL_Texture* t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size.x, size.y);
    if (!t) return 0;
    SDL_UpdateTexture(t, nullptr, rgba, size.x * 4);
    SDL_SetTextureBlendMode(t, blend_mode);
    m_textures.push_back(t);
    return reinterpret_cast<TextureHandle>(t);
}

// Handles not in m_textures are ignored, so releasing the same handle twice does nothing the
// second time.
void RenderInterface_SDL::ReleaseTexture(TextureHandle texture)
{
    auto* t = reinterpret_cast<SDL_Texture*>(texture);
    const auto it = std::find(m_textures.begin(), m_textures.end(), t);
    if (it == m_textures.end()) return;
    m_textures.erase(it);
    SDL_DestroyTexture(t);
}

// Handles this renderer does not know are ignored. The colour and alpha mods multiply the texture,
// so white glyph pixels take the given colour and partly transparent pixels scale its alpha.
void RenderInterface_SDL::RenderQuads(TextureHandle texture, const quad_t* quads, int count, Rml::Colourb colour)
{
    auto* t = reinterpret_cast<SDL_Texture*>(texture);
    if (std::find(m_textures.begin(), m_textures.end(), t) == m_textures.end()) return;
    SDL_SetTextureColorMod(t, colour.red, colour.green, colour.blue);
    SDL_SetTextureAlphaMod(t, colour.alpha);
    for (int i = 0; i < count; ++i) {
        const SDL_FRect src{quads[i].source.x, quads[i].source.y, quads[i].source.w, quads[i].source.h};
        const SDL_FRect dst{quads[i].destination.x, quads[i].destination.y, quads[i].destination.w,
                            quads[i].destination.h};
        SDL_RenderTexture(m_renderer, t, &src, &dst);
    }
}

// Disabling removes the clip but keeps m_region, so enabling again restores the last region that
// was set.
void RenderInterface_SDL::EnableScissorRegion(bool enable)
{
    m_scissor = enable;
    if (!enable) SDL_SetRenderClipRect(m_renderer, nullptr);
    else SetScissorRegion(m_region);
}

// The region is stored even while clipping is off, and it is applied only while clipping is on.
// Negative sizes are clamped to 0, which clips everything.
void RenderInterface_SDL::SetScissorRegion(Rml::Rectanglei region)
{
    m_region = region;
    if (!m_scissor) return;
    const SDL_Rect r{region.x, region.y, std::max(0, region.w), std::max(0, region.h)};
    SDL_SetRenderClipRect(m_renderer, &r);
}
