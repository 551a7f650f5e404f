// One tile layer into the output bitmap: straight at factor 1 without
// margins, else drawn once at native size into the layer buffer and copied
// out at the render factor (stretched over the margins for the opaque
// background layers in the wide state, or shifted by the predicted scroll).
// The copies are steps of the band queue: while composition defers, they
// wait there and run band by band with the picture's other passes.
#include "tile_drawing.h"

#include "band_queue.h"
#include "row_copies.h"
#include "row_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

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

// Source column of output column j when a native row is stretched over the
// whole output width.
float stretched(int j, int width) { return (float(j) + 0.5f) * float(W) / float(width); }

// Whether the layer buffer is opaque over the native picture, when the
// drawing found out already.
enum class opaque_t { unknown, no, yes };

// Whether a copy writes every output pixel: the layer opaque over the whole
// native picture (looked at here when not known), spread over the whole
// width. Steps queued before such a copy would only be overwritten, so the
// queue drops them; with none waiting there is nothing to look at.
bool covers_output(const torvik& b, const bitmap_rgb32& dst, int first_column, int end_column, opaque_t known) {
    if (!steps_waiting(b)) return false;
    if (first_column > 0 || end_column < dst.width || dst.height != b.render_factor * H) return false;
    const bitmap_rgb32& lb = b.layer_buffer;
    if (lb.width < b.margin + W || lb.height < H) return false;
    if (known != opaque_t::unknown) return known == opaque_t::yes;
    for (int y = 0; y < H; y++) {
        const uint32_t* row = lb.row(y) + b.margin;
        for (int x = 0; x < W; x++)
            if (row[x] == torvik::empty_pixel) return false;
    }
    return true;
}

void copy_layer(torvik& b, bitmap_rgb32& dst, bool stretch, opaque_t known) {
    const int f = b.render_factor, margin = b.margin;
    const int width = dst.width;
    const int cols = std::min(b.layer_buffer.width, width / f);
    // Without stretching the layer reaches the edges only without margins.
    const bool covers = covers_output(b, dst, stretch ? 0 : f * margin, stretch ? width : cols * f, known);
    band_step& s = queue_layer_copy(b, band_step::block, stretch, covers);
    if (stretch) {
        s.spans.clear();
        for (int j = 0; j < width; j++) {
            const int column = margin + std::min(int(stretched(j, width)), W - 1);
            if (s.spans.empty() || s.spans.back().column != column) s.spans.push_back({column, j + 1});
            else s.spans.back().end = j + 1;
        }
    }
    s.side = margin > 0 && b.wide;
    s.cols = cols;
    run_unless_deferring(b, dst);
}

void copy_layer_shifted(torvik& b, bitmap_rgb32& dst, bool stretch, float dx, float dy, opaque_t known) {
    const int f = b.render_factor, margin = b.margin;
    const int width = dst.width;
    const int start = stretch ? 0 : std::min(width, f * margin);
    const int end = stretch ? width : std::min(width, f * (margin + W));
    band_step& s = queue_layer_copy(b, band_step::shifted, stretch, covers_output(b, dst, start, end, known));
    s.start = start;
    s.end = end;
    s.columns.resize(size_t(width));
    const long shift_x = std::lround(float(f) * dx);
    for (int j = s.start; j < s.end; j++) {
        const int c = stretch ? margin + int(std::floor(stretched(j, width) + dx)) : floor_div(j + shift_x, f);
        s.columns[size_t(j)] = std::clamp(c, margin, margin + W - 1);
    }
    s.shift_y = std::lround(dy * float(f));
    run_unless_deferring(b, dst);
}

// One layer pass at native size into the cleared layer buffer, its rows
// shared out over the pool: each slice clears and draws its own rows (and
// their ids, when asked). With `look`, whether the native picture came out
// opaque, each slice looking at its rows while they are in cache.
opaque_t draw_layer_buffer(torvik& b, const rectangle& whole, int layer, int flags, bool look, uint32_t* ids) {
    bitmap_rgb32& lb = b.layer_buffer;
    const size_t width = size_t(lb.width);
    std::atomic<bool> gap{false};
    row_pool::run(lb.height, [&](int first, int last) {
        const size_t n = size_t(last - first) * width;
        std::fill(lb.row(first), lb.row(first) + n, torvik::empty_pixel);
        if (ids) std::fill(ids + size_t(first) * width, ids + size_t(first) * width + n, 0xFFFFFFFFu);
        b.tiles.draw_layer_rows(lb, whole, layer, flags, first, last);
        if (!look || lb.width < b.margin + W) return;
        for (int y = first; y < std::min(last, H) && !gap.load(std::memory_order_relaxed); y++) {
            const uint32_t* row = lb.row(y) + b.margin;
            bool opaque = true;
            for (int x = 0; x < W; x++) opaque &= row[x] != torvik::empty_pixel;
            if (!opaque) gap.store(true, std::memory_order_relaxed);
        }
    }, long(width) + W);
    b.composition.layer_in_buffer = layer;
    if (!look) return opaque_t::unknown;
    return gap.load() ? opaque_t::no : opaque_t::yes;
}

}  // namespace

void copy_layer(torvik& b, bitmap_rgb32& dst, bool stretch) { copy_layer(b, dst, stretch, opaque_t::unknown); }

void copy_layer_shifted(torvik& b, bitmap_rgb32& dst, bool stretch, float dx, float dy) {
    copy_layer_shifted(b, dst, stretch, dx, dy, opaque_t::unknown);
}

bool tile_layer_skipped(int layer) { return (tile_skip() >> (layer & 31)) & 1; }

void torvik::draw_tiles(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags) {
    if (tile_layer_skipped(layer)) return;
    // A pass that would draw nothing leaves the output as it is: no pass and
    // no copy. The opaque backgrounds always run, since the side art and the
    // sky matching read layer 4 from the layer buffer.
    if (!(flags & opaque_mode) && !tiles.layer_draws(layer, flags)) return;
    if (render_factor == 1 && margin == 0) {
        flush_band_steps(*this, dst);  // queued steps come first
        tiles.x_offset = 0;
        // Rows are drawn independently, so the pool shares them out; each
        // pixel costs about two writes (a palette read and a select).
        row_pool::run(dst.height, [&](int first, int last) {
            tiles.draw_layer_rows(dst, clip, layer, flags, first, last);
        }, 2L * W);
        return;
    }

    if (layer_buffer.width != W + 2 * margin || layer_buffer.height != H) layer_buffer.resize(W + 2 * margin, H);
    tiles.x_offset = margin;
    const rectangle whole{0, layer_buffer.width - 1, 0, layer_buffer.height - 1};
    const bool background = flags & opaque_mode;
    bool sky_path = false;
    if (layer == 4 && background && wide) {
        if (skies.empty()) load_sky_table();
        sky_path = !skies.empty();
    }
    if (sky_path) {
        layer_ids.resize(layer_buffer.pixels.size());  // cleared with the rows
        tiles.ids = layer_ids.data();
    }
    const bool stretch = margin > 0 && background && wide;
    // Only a copy over the whole width can cover the output.
    const opaque_t opaque = draw_layer_buffer(*this, whole, layer, flags, stretch || margin == 0, sky_path ? tiles.ids : nullptr);
    tiles.ids = nullptr;
    tiles.x_offset = 0;
    if (sky_path) find_stage_backdrop();

    if (layer == 4 && background) {
        float dx = 0, dy = 0;
        predict_scroll(dx, dy);
        if (sky_path && current_sky_art) {
            flush_band_steps(*this, dst);
            draw_sky(dst, dx, dy);
            return;
        }
        if (dx != 0 || dy != 0) {
            copy_layer_shifted(*this, dst, stretch, dx, dy, opaque);
            return;
        }
    }
    copy_layer(*this, dst, stretch, opaque);
}
