/*
 * Writes a bitmap as an 8-bit RGB PNG under build/test-out, and compares two bitmaps pixel by
 * pixel. When any pixels differ, it writes the actual picture, the expected picture and an
 * amplified difference picture. A failure to open the file or inside libpng makes write_png return
 * without writing anything, so a dump can never throw.
 */
#include "png_dump.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

void write_png(const bitmap_rgb32& b, const std::string& name) {
    const std::filesystem::path dir = "build/test-out";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here through setjmp when a write call fails. Both structs are then
    // destroyed and the file closed before returning, so nothing leaks on either error path.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(b.width), png_uint_32(b.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(b.width) * 3);
    for (int y = 0; y < b.height; y++) {
        const uint32_t* p = b.row(y);
        for (int x = 0; x < b.width; x++) {
            // Each 0x00RRGGBB pixel is split into three bytes and the top byte is dropped. For
            // example, 0x00FF8000 becomes FF, 80, 00.
            row[size_t(x) * 3] = png_byte(p[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::fprintf(stderr, "wrote %s\n", path.c_str());
}

long compare_or_dump(const bitmap_rgb32& actual, const bitmap_rgb32& expected, const std::string& name) {
    // A size mismatch returns -1 and writes no pictures, because the pixel indices would not line
    // up.
    if (actual.width != expected.width || actual.height != expected.height) return -1;
    long differing = 0;
    bitmap_rgb32 diff;
    diff.resize(actual.width, actual.height);
    for (size_t i = 0; i < actual.pixels.size(); i++) {
        const uint32_t a = actual.pixels[i], e = expected.pixels[i];
        if (a == e) continue;
        differing++;
        uint32_t d = 0;
        for (int shift : {16, 8, 0}) {
            const int delta = std::abs(int(a >> shift & 0xFF) - int(e >> shift & 0xFF));
            // Each channel's difference is multiplied by eight and clamped to 64..255. A delta of
            // 1 shows as 64 instead of 8, and a delta of 32 or more saturates at 255.
            d |= uint32_t(std::clamp(delta * 8, 64, 255)) << shift;  // any difference shows
        }
        diff.pixels[i] = d;
    }
    if (differing) {
        write_png(actual, name + "_actual");
        write_png(expected, name + "_expected");
        write_png(diff, name + "_diff");
    }
    return differing;
}
