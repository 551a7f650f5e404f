// The golden scenes must match their PNG files exactly.
#include "golden_scenes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Uses libpng's simplified API. It returns false if the file cannot be opened or decoded.
// PNG_FORMAT_RGB asks for three bytes per pixel, and a stride of 0 packs the rows with no padding.
bool read_png(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    w = int(image.width);
    h = int(image.height);
    return true;
}

TEST(raster_golden, scenes_match_their_pictures) {
    for (const golden_scene& s : golden_scenes()) {
        SCOPED_TRACE(s.name);
        bitmap_rgb32 b;
        s.draw(b);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        // The path is relative to the working directory, so the test must run from the tree's
        // root.
        ASSERT_TRUE(read_png("tests/data/polygons/" + s.name + ".png", w, h, rgb));
        ASSERT_EQ(w, b.width);
        ASSERT_EQ(h, b.height);
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < b.pixels.size(); i++) {
            const uint32_t p = b.pixels[i];
            // The golden bytes are packed as 0xRRGGBB, the layout of the masked pixels.
            const uint32_t g = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
            // Counts every mismatch but records only the index of the first, which is reported as
            // x,y.
            if (p != g && differ++ == 0) first = i;
        }
        EXPECT_EQ(differ, 0u) << "first at " << first % size_t(w) << "," << first / size_t(w);
    }
}

}  // namespace
