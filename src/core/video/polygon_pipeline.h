#pragma once
// The polygon pipeline's helpers shared between its files: the view's
// projection and clip planes, the clipper and the quad rasteriser's entry.
#include "torvik.h"

#include <cstring>

void set_viewport(torvik::view_t& view, float cx, float cy, float x0, float x1, float y0, float y1);
void update_clip_planes(torvik::view_t& view);
// The view follows a new render factor and margin (the output was resized).
void refit_view(torvik::view_t& view, int factor, int margin);
void transform_point(const torvik::view_t& view, const float in[3], torvik::point_t& out);
void rotate_normal(const torvik::view_t& view, const float in[3], float out[3]);
void project_point(const torvik::view_t& view, torvik::point_t& p);

// Clips the quad against planes k..3 and appends what is left to the batch.
void clip_quad(torvik& board, torvik::point_t* const corners[4], int k, float depth, uint32_t colour,
               uint32_t object);

inline float float_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Display-list words wrap around their 0x8000-word buffer.
struct list_words {
    const uint16_t* w;
    uint16_t u16(uint32_t i) const { return w[i & 0x7FFF]; }
    int16_t s16(uint32_t i) const { return int16_t(u16(i)); }
    uint32_t u32(uint32_t i) const { return uint32_t(u16(i)) | uint32_t(u16(i + 1)) << 16; }
    float f32(uint32_t i) const { return float_of(u32(i)); }
};
