// One tile layer into the output bitmap: straight at factor 1 without
// margins, else drawn once at native size into the layer buffer and copied
// out at the render factor (stretched over the margins for the opaque
// background layers in the wide state, or shifted by the predicted scroll).
#include "tile_copy.h"

#include "row_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int opaque_mode = 0x10000;
constexpr int W = torvik::native_width;
constexpr int H = torvik::native_height;

unsigned tile_skip() {
    static const unsigned skip = [] {
        const char* s = std::getenv("QN_TILE_SKIP");
        return s ? unsigned(std::strtoul(s, nullptr, 16)) : 0u;
    }();
    return skip;
}

int floor_div(long a, int b) {
    long q = a / b;
    if ((a % b != 0) && (a < 0)) q--;
    return int(q);
}

// Source column of output column j when a native row is stretched over the
// whole output width.
float stretched(int j, int width) { return (float(j) + 0.5f) * float(W) / float(width); }

// p where it is opaque, else what is already there; written with masks so
// that neither a branch nor a conditional store is made of it.
inline uint32_t over(uint32_t p, uint32_t under) {
    const uint32_t keep = 0u - uint32_t(p == torvik::empty_pixel);
    return (p & ~keep) | (under & keep);
}

// Rows whose edges are opaque and which are at least 90 % opaque extend
// their edge colours into the side margins.
void side_fill(bitmap_rgb32& dst, const uint32_t* src, int margin, int f, int out_row, int rows) {
    const uint32_t left = src[margin], right = src[margin + W - 1];
    if (left == torvik::empty_pixel || right == torvik::empty_pixel) return;
    int opaque = 0;
    for (int x = 0; x < W; x++) opaque += src[margin + x] != torvik::empty_pixel;
    if (opaque * 10 <= 4463) return;
    const int left_end = std::min(dst.width, f * margin);
    const int right_start = std::min(dst.width, f * (margin + W));
    for (int r = 0; r < rows; r++) {
        uint32_t* out = dst.row(out_row + r);
        std::fill(out, out + left_end, left);
        std::fill(out + right_start, out + dst.width, right);
    }
}

}  // namespace

void copy_layer(torvik& b, bitmap_rgb32& dst, bool stretch) {
    const int f = b.render_factor, margin = b.margin;
    const bitmap_rgb32& lb = b.layer_buffer;
    const int width = dst.width;
    if (stretch) {
        b.column_map.resize(size_t(width));
        for (int j = 0; j < width; j++)
            b.column_map[size_t(j)] = margin + std::min(int(stretched(j, width)), W - 1);
    }
    const int* columns = b.column_map.data();
    const bool side = margin > 0 && b.wide;
    const int cols = std::min(lb.width, width / f);  // whole blocks that fit
    row_pool::run(H, [&](int first, int last) {
        // One native row widened to the factor, and its runs of opaque
        // pixels, copied whole into each of the row's output rows.
        thread_local std::vector<uint32_t> wide_row;
        thread_local std::vector<std::pair<int, int>> runs;
        wide_row.resize(size_t(cols) * size_t(f));
        for (int i = first; i < last; i++) {
            const int out_row = i * f;
            const int rows = std::min(f, dst.height - out_row);
            if (rows <= 0) return;
            const uint32_t* src = lb.row(i);
            if (stretch) {
                uint32_t* out = dst.row(out_row);
                for (int j = 0, n = width; j < n; j++) out[j] = over(src[columns[j]], out[j]);
                for (int r = 1; r < rows; r++) std::copy(out, out + width, dst.row(out_row + r));
                continue;
            }
            if (f == 1) {  // one output row: a plain select per pixel
                uint32_t* out = dst.row(out_row);
                for (int j = 0, n = cols; j < n; j++) out[j] = over(src[j], out[j]);
            } else {
                runs.clear();
                for (int j = 0; j < cols;) {
                    while (j < cols && src[j] == torvik::empty_pixel) j++;
                    const int a = j;
                    while (j < cols && src[j] != torvik::empty_pixel) j++;
                    if (j > a) runs.emplace_back(a, j);
                }
                uint32_t* e = wide_row.data();
                for (const auto& [a, z] : runs)
                    for (int j = a; j < z; j++) std::fill_n(e + size_t(j) * size_t(f), f, src[j]);
                for (int r = 0; r < rows; r++) {
                    uint32_t* out = dst.row(out_row + r);
                    for (const auto& [a, z] : runs) std::copy(e + a * f, e + z * f, out + a * f);
                }
            }
            if (side) side_fill(dst, src, margin, f, out_row, rows);
        }
    }, long(width) * f);
}

void copy_layer_shifted(torvik& b, bitmap_rgb32& dst, bool stretch, float dx, float dy) {
    const int f = b.render_factor, margin = b.margin;
    const bitmap_rgb32& lb = b.layer_buffer;
    const int width = dst.width;
    const int start = stretch ? 0 : std::min(width, f * margin);
    const int end = stretch ? width : std::min(width, f * (margin + W));
    b.column_map.resize(size_t(width));
    const long shift_x = std::lround(float(f) * dx);
    for (int j = start; j < end; j++) {
        const int s = stretch ? margin + int(std::floor(stretched(j, width) + dx)) : floor_div(j + shift_x, f);
        b.column_map[size_t(j)] = std::clamp(s, margin, margin + W - 1);
    }
    const int* columns = b.column_map.data();
    const long shift_y = std::lround(dy * float(f));
    row_pool::run(std::min(f * H, dst.height), [&](int first, int last) {
        for (int i = first; i < last; i++) {
            const uint32_t* src = lb.row(std::clamp(floor_div(i + shift_y, f), 0, H - 1));
            uint32_t* out = dst.row(i);
            for (int j = start; j < end; j++) {
                const uint32_t p = src[columns[j]];
                if (p != torvik::empty_pixel) out[j] = p;
            }
        }
    }, end - start);
}

void torvik::draw_tiles(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags) {
    if ((tile_skip() >> (layer & 31)) & 1) return;
    if (render_factor == 1 && margin == 0) {
        tiles.x_offset = 0;
        tiles.draw_layer(dst, clip, layer, flags);
        return;
    }

    if (layer_buffer.width != W + 2 * margin || layer_buffer.height != H) layer_buffer.resize(W + 2 * margin, H);
    std::fill(layer_buffer.pixels.begin(), layer_buffer.pixels.end(), empty_pixel);
    tiles.x_offset = margin;
    const rectangle whole{0, layer_buffer.width - 1, 0, layer_buffer.height - 1};
    const bool background = flags & opaque_mode;
    bool sky_path = false;
    if (layer == 4 && background && wide) {
        if (skies.empty()) load_sky_table();
        sky_path = !skies.empty();
    }
    if (sky_path) {
        layer_ids.assign(layer_buffer.pixels.size(), 0xFFFFFFFF);
        tiles.ids = layer_ids.data();
        tiles.draw_layer(layer_buffer, whole, 4, flags);
        tiles.ids = nullptr;
        tiles.x_offset = 0;
        find_stage_backdrop();
    } else {
        tiles.draw_layer(layer_buffer, whole, layer, flags);
        tiles.x_offset = 0;
    }

    const bool stretch = margin > 0 && background && wide;
    if (layer == 4 && background) {
        float dx = 0, dy = 0;
        predict_scroll(dx, dy);
        if (sky_path && current_sky_art) {
            draw_sky(dst, dx, dy);
            return;
        }
        if (dx != 0 || dy != 0) {
            copy_layer_shifted(*this, dst, stretch, dx, dy);
            return;
        }
    }
    copy_layer(*this, dst, stretch);
}
