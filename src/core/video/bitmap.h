#pragma once
// The renderer's picture types: a 32-bit pixel bitmap (0x00RRGGBB, the top
// byte a per-pixel mark the polygon pass uses) and an inclusive clip rectangle.
#include <cstddef>
#include <cstdint>
#include <vector>

struct bitmap_rgb32 {
    int width = 0;   // also the row pitch in pixels
    int height = 0;
    std::vector<uint32_t> pixels;

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), 0);
    }
    uint32_t* row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const uint32_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
};

struct rectangle {
    int min_x = 0, max_x = -1, min_y = 0, max_y = -1;
};
