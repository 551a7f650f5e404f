#pragma once
// Decoding the program's PNG dumps for the end-to-end tests.
#include <cstdint>
#include <string>
#include <vector>

struct picture_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // three bytes a pixel, rows back to back

    uint32_t at(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool decode_png(const std::string& path, picture_t& out);
