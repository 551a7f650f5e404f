// The row primitives of the tile copies: stretch, widen, expand and the
// side fill of the margins.
#include "row_copies.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// W native columns sit between the margins of each source row.
constexpr int W = torvik::native_width;

// The opaque pixels of a native row as blocks of F output pixels.
template <int F>
void widen_by(uint32_t* out, const uint32_t* src, int cols) {
    // Empty pixels leave the output as it was, so what lies below shows through.
    for (int j = 0; j < cols; j++) {
        const uint32_t p = src[j];
        if (p != torvik::empty_pixel)
            for (int t = 0; t < F; t++) out[size_t(j) * F + size_t(t)] = p;
    }
}

// Builds widen_by<1> through widen_by<12> at compile time, so each factor's inner loop has a fixed
// count; f=3 selects table[2].
template <int... F>
constexpr std::array<void (*)(uint32_t*, const uint32_t*, int), sizeof...(F)> widen_table(
    std::integer_sequence<int, F...>) {
    return {&widen_by<F + 1>...};
}

}  // namespace

void stretch_row(const std::vector<stretch_span>& spans, const uint32_t* src, uint32_t* out) {
    int j = 0;
    // Spans tile the output from column 0: each fills [previous end, run.end) with its column's
    // pixel, unless that pixel is empty.
    for (const stretch_span& run : spans) {
        const uint32_t p = src[run.column];
        if (p != torvik::empty_pixel) std::fill(out + j, out + run.end, p);
        j = run.end;
    }
}

void widen(int f, uint32_t* out, const uint32_t* src, int cols) {
    static constexpr auto table = widen_table(std::make_integer_sequence<int, 12>{});
    table[size_t(std::clamp(f, 1, 12) - 1)](out, src, cols);
}

void expand_row(bitmap_rgb32& dst, const uint32_t* src, int cols, int f, int out_row, int rows) {
    // Scratch of the calling thread; nothing in it outlives the call.
    thread_local std::vector<uint32_t> wide_row;
    thread_local std::vector<std::pair<int, int>> runs;
    // The scratch row grows to cols times f and never shrinks.
    if (wide_row.size() < size_t(cols) * size_t(f)) wide_row.resize(size_t(cols) * size_t(f));
    runs.clear();
    // Runs of opaque columns are found once, then widened once into the scratch row.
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
        // Only the opaque runs are copied, so transparent columns leave every output row
        // untouched.
        for (const auto& [a, z] : runs) std::copy(e + a * f, e + z * f, out + a * f);
    }
}

bool side_colours(const uint32_t* src, int margin, uint32_t& left, uint32_t& right) {
    left = src[margin];
    right = src[margin + W - 1];
    if (left == torvik::empty_pixel || right == torvik::empty_pixel) return false;
    int opaque = 0;
    for (int x = 0; x < W; x++) opaque += src[margin + x] != torvik::empty_pixel;
    // Both edge pixels must be opaque, and the opaque count times ten must exceed the threshold
    // here.
    return opaque * 10 > 4463;
}

void side_fill(bitmap_rgb32& dst, const uint32_t* src, int margin, int f, int out_row, int rows) {
    uint32_t left, right;
    if (!side_colours(src, margin, left, right)) return;
    // The left margin is output columns [0, f*margin) and the right starts at f*(margin+W); both
    // are held to the width.
    const int left_end = std::min(dst.width, f * margin);
    const int right_start = std::min(dst.width, f * (margin + W));
    for (int r = 0; r < rows; r++) {
        uint32_t* out = dst.row(out_row + r);
        std::fill(out, out + left_end, left);
        std::fill(out + right_start, out + dst.width, right);
    }
}
