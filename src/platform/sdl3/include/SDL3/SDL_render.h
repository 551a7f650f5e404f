// The 2D renderer and its textures.
#pragma once

#include "SDL3/SDL_video.h"

namespace qn_sdl3 {

struct SDL_Renderer;

// What the renderer draws into; w and h are its size in pixels.
struct SDL_Texture {
    SDL_PixelFormat format;
    int w, h;
    int refcount;
};

enum SDL_TextureAccess {
    SDL_TEXTUREACCESS_STATIC = 0,
    SDL_TEXTUREACCESS_STREAMING = 1,
};

enum SDL_ScaleMode {
    SDL_SCALEMODE_NEAREST = 0,
    SDL_SCALEMODE_LINEAR = 1,
};

typedef Uint32 SDL_BlendMode;
inline constexpr SDL_BlendMode SDL_BLENDMODE_NONE = 0x0;
inline constexpr SDL_BlendMode SDL_BLENDMODE_BLEND = 0x1;
inline constexpr SDL_BlendMode SDL_BLENDMODE_ADD = 0x2;
inline constexpr SDL_BlendMode SDL_BLENDMODE_MOD = 0x4;
inline constexpr SDL_BlendMode SDL_BLENDMODE_MUL = 0x8;
inline constexpr SDL_BlendMode SDL_BLENDMODE_BLEND_PREMULTIPLIED = 0x10;

enum SDL_RendererLogicalPresentation {
    SDL_LOGICAL_PRESENTATION_DISABLED = 0,
    SDL_LOGICAL_PRESENTATION_LETTERBOX = 2, // whole logical area shown, bars around it
};

// name: a driver name, or null for the default.
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, const char* name);
void SDL_DestroyRenderer(SDL_Renderer* renderer);
SDL_Renderer* SDL_GetRenderer(SDL_Window* window);
const char* SDL_GetRendererName(SDL_Renderer* renderer);
bool SDL_SetRenderVSync(SDL_Renderer* renderer, int vsync);

// While a presentation is set, drawing coordinates are logical units and the
// logical area is scaled into the output; mouse events stay in window coordinates.
bool SDL_SetRenderLogicalPresentation(SDL_Renderer* renderer, int w, int h,
                                      SDL_RendererLogicalPresentation mode);
bool SDL_GetRenderLogicalPresentation(SDL_Renderer* renderer, int* w, int* h,
                                      SDL_RendererLogicalPresentation* mode);
bool SDL_GetRenderOutputSize(SDL_Renderer* renderer, int* w, int* h);
bool SDL_GetCurrentRenderOutputSize(SDL_Renderer* renderer, int* w, int* h);
// rect: in drawing coordinates; null for the whole target.
bool SDL_SetRenderViewport(SDL_Renderer* renderer, const SDL_Rect* rect);

bool SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
bool SDL_SetRenderDrawBlendMode(SDL_Renderer* renderer, SDL_BlendMode mode);
// Clears the whole target, bars included.
bool SDL_RenderClear(SDL_Renderer* renderer);
// src, dst: null for the whole texture and the whole viewport.
bool SDL_RenderTexture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* src,
                       const SDL_FRect* dst);
// rect: null for the whole viewport; drawn with the draw colour and blend mode.
bool SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_FRect* rect);
// Drawing outside rect (viewport-relative) is dropped; null switches clipping off.
bool SDL_SetRenderClipRect(SDL_Renderer* renderer, const SDL_Rect* rect);
bool SDL_RenderPresent(SDL_Renderer* renderer);
// Hands the drawing queued so far to the driver, which may start on it
// before the present.
bool SDL_FlushRenderer(SDL_Renderer* renderer);
// The pixels of rect (null: the viewport) as a new surface; destroy it with SDL_DestroySurface.
SDL_Surface* SDL_RenderReadPixels(SDL_Renderer* renderer, const SDL_Rect* rect);

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, SDL_PixelFormat format,
                               SDL_TextureAccess access, int w, int h);
void SDL_DestroyTexture(SDL_Texture* texture);
bool SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
bool SDL_SetTextureBlendMode(SDL_Texture* texture, SDL_BlendMode mode);
bool SDL_SetTextureScaleMode(SDL_Texture* texture, SDL_ScaleMode mode);
// Each texel's colour and alpha are multiplied by these (divided by 255) when drawn.
bool SDL_SetTextureColorMod(SDL_Texture* texture, Uint8 r, Uint8 g, Uint8 b);
bool SDL_SetTextureAlphaMod(SDL_Texture* texture, Uint8 alpha);

} // namespace qn_sdl3
