// The document layer's platform and renderer backends on our SDL layer.
#pragma once

#include "SDL3/SDL.h"
#include "ui/rml.h"

#include <vector>

class SystemInterface_SDL : public Rml::SystemInterface {
public:
    explicit SystemInterface_SDL(SDL_Window* window);
    double GetElapsedTime() override;
    SDL_Window* window() const { return m_window; }

private:
    SDL_Window* m_window;
};

class RenderInterface_SDL : public Rml::RenderInterface {
public:
    explicit RenderInterface_SDL(SDL_Renderer* renderer);
    ~RenderInterface_SDL() override;

    // The whole target, our blend mode, cleared.
    void BeginFrame();
    // As BeginFrame, but drawing over what the target already holds.
    void BeginOverlayFrame();
    void EndFrame();

    void FillRectangle(const Rml::Rectanglef& area, Rml::Colourb colour) override;
    TextureHandle GenerateTexture(const std::uint8_t* rgba, Rml::Vector2i size) override;
    void ReleaseTexture(TextureHandle texture) override;
    void RenderQuads(TextureHandle texture, const quad_t* quads, int count, Rml::Colourb colour) override;
    void EnableScissorRegion(bool enable) override;
    void SetScissorRegion(Rml::Rectanglei region) override;

private:
    SDL_Renderer* m_renderer;
    bool m_scissor = false;
    Rml::Rectanglei m_region;
    std::vector<SDL_Texture*> m_textures;
    // What the layer's own drawing blends with.
    static constexpr SDL_BlendMode blend_mode = SDL_BLENDMODE_BLEND;
};
