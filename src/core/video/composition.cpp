// The renderer's output picture: its size from the render factor and the
// wide-screen margin, and the composition of one picture from the backdrop
// colour, the eight tile layers, the replacement art and the polygons.
#include "band_queue.h"
#include "invariant.h"
#include "raster_state.h"
#include "row_pool.h"
#include "scope_exit.h"
#include "tile_drawing.h"
#include "tile_layers.h"
#include "torvik.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

bool factor_above_one = false;
bool own_raster_rules = false;
int touched_min = 0x40000000;
int touched_max = -1;

namespace {

constexpr int W = torvik::native_width;
constexpr int H = torvik::native_height;
constexpr float narrowest = 1.3333334f;
constexpr float widest = 3.5555556f;

bool switch_set(const char* name) { return std::getenv(name) != nullptr; }

rectangle inside(const bitmap_rgb32& dst, const rectangle& clip) {
    return {std::max(clip.min_x, 0), std::min(clip.max_x, dst.width - 1), std::max(clip.min_y, 0),
            std::min(clip.max_y, dst.height - 1)};
}

// Full-picture sweeps are split over the row pool like the tile copies.
// `width` is the pixels each row touches, so that a small picture is not
// handed to threads that cost more to wake than the sweep itself.
template <typename F>
void for_rows(int first, int last, int width, F&& row) {
    if (last < first) return;
    row_pool::run(last - first + 1, [&](int a, int b) {
        for (int y = first + a; y < first + b; y++) row(y);
    }, width);
}

uint32_t work_ram_u32(const torvik& b, uint32_t offset) {
    return uint32_t(b.work_ram[offset]) | uint32_t(b.work_ram[offset + 1]) << 8 |
           uint32_t(b.work_ram[offset + 2]) << 16 | uint32_t(b.work_ram[offset + 3]) << 24;
}

constexpr uint32_t wide_word = 0x17F0;  // work RAM 0x5017F0: the game's screen-shape word

// Polygon pass 1 may only draw into near-black areas: everything brighter is
// remembered before it and put back afterwards.
void keep_storage(torvik& b) {
    const size_t size = size_t(b.saved_pitch) * size_t(b.screen.height);
    if (!b.keep_mask) {
        b.keep_mask = std::make_unique<uint8_t[]>(size);
        b.saved_pixels = std::make_unique<uint32_t[]>(size);
    }
}

// Rows [y0, y1) of clip c, held to the saved area.
void save_rows(torvik& b, const bitmap_rgb32& dst, const rectangle& c, int y0, int y1) {
    const int x1 = std::min(c.max_x, b.saved_pitch - 1);
    y0 = std::max(y0, c.min_y);
    y1 = std::min({y1, c.max_y + 1, b.screen.height});
    for (int y = y0; y < y1; y++) {
        const uint32_t* p = dst.row(y);
        uint8_t* keep = b.keep_mask.get() + size_t(y) * size_t(b.saved_pitch);
        uint32_t* saved = b.saved_pixels.get() + size_t(y) * size_t(b.saved_pitch);
        for (int x = c.min_x; x <= x1; x++) {
            const uint32_t v = p[x];
            keep[x] = ((v >> 16 & 0xFF) > 8 || (v >> 8 & 0xFF) > 8 || (v & 0xFF) > 8) ? 1 : 0;
            saved[x] = v;
        }
    }
}

void merge_rows(torvik& b, bitmap_rgb32& dst, const rectangle& c, int y0, int y1) {
    const int x1 = std::min(c.max_x, b.saved_pitch - 1);
    y0 = std::max(y0, c.min_y);
    y1 = std::min({y1, c.max_y + 1, b.screen.height});
    for (int y = y0; y < y1; y++) {
        uint32_t* p = dst.row(y);
        const uint8_t* keep = b.keep_mask.get() + size_t(y) * size_t(b.saved_pitch);
        const uint32_t* saved = b.saved_pixels.get() + size_t(y) * size_t(b.saved_pitch);
        for (int x = c.min_x; x <= x1; x++)
            if (keep[x]) p[x] = saved[x];
    }
}

void clear_tag_rows(bitmap_rgb32& dst, const rectangle& c, int y0, int y1) {
    for (int y = y0; y <= y1; y++) {
        uint32_t* p = dst.row(y);
        for (int x = c.min_x; x <= c.max_x; x++) p[x] &= 0x00FFFFFF;
    }
}

// Black side bars over the margins of the 4:3 picture.
struct side_bars {
    int left_end = 0, right_start = 0;
    void rows(bitmap_rgb32& dst, int y0, int y1) const {
        for (int y = y0; y < y1; y++) {
            uint32_t* p = dst.row(y);
            std::fill(p, p + left_end, 0u);
            std::fill(p + right_start, p + dst.width, 0u);
        }
    }
};

// What the steps of a banded composition need: the board and the clip. It
// lives on screen_update's stack, which empties the queue before leaving.
struct band_context {
    torvik* board;
    rectangle c;
    side_bars bars;
};

void save_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    auto& k = *static_cast<band_context*>(context);
    save_rows(*k.board, dst, k.c, y0, y1);
}

void merge_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    auto& k = *static_cast<band_context*>(context);
    merge_rows(*k.board, dst, k.c, y0, y1);
}

// The tags of the rows this thread's batches touched in the band.
void clear_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    const auto& k = *static_cast<const band_context*>(context);
    band_tags_t& tags = band_tags();
    clear_tag_rows(dst, k.c, std::max({y0, tags.min, k.c.min_y}), std::min({y1 - 1, tags.max, k.c.max_y}));
    tags = band_tags_t{};
}

// Nothing to clear unless a batch on this thread tagged rows of the band.
bool clear_writes(void*, int, int) {
    const band_tags_t& tags = band_tags();
    return tags.min <= tags.max;
}

void bars_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    const auto& k = *static_cast<const band_context*>(context);
    k.bars.rows(dst, std::max(y0, k.c.min_y), std::min(y1, k.c.max_y + 1));
}

void sink_step(void* context, bitmap_rgb32& dst, int y0, int y1) {
    const torvik& b = *static_cast<const torvik*>(context);
    b.band_sink.rows(b.band_sink.context, dst, y0, y1);
}

}  // namespace

void clear_tags(bitmap_rgb32& dst, const rectangle& clip) {
    const rectangle c = inside(dst, clip);
    for_rows(std::max(c.min_y, touched_min), std::min(c.max_y, touched_max), c.max_x - c.min_x + 1,
             [&](int y) { clear_tag_rows(dst, c, y, y); });
    touched_min = 0x40000000;
    touched_max = -1;
}

void torvik::set_render_factor(int f) {
    render_factor = std::clamp(f, 1, 12);
    factor_above_one = f > 1;
    own_raster_rules = f >= 2 && !switch_set("QN_CLASSIC_RASTER");
    resize_output();
}

void torvik::set_aspect_ratio(float a) {
    // NaN takes the narrowest shape rather than reaching lround.
    aspect = a > widest ? widest : (a >= narrowest ? a : narrowest);
    const float m = (aspect * 384.0f * 496.0f * 0.001953125f - 496.0f) * 0.5f;
    margin = int(std::max(0L, std::lround(m)));
    resize_output();
}

void torvik::resize_output() {
    screen.resize(render_factor * (W + 2 * margin), render_factor * H);
    layer_buffer.resize(W + 2 * margin, H);
    tiles.x_offset = 0;
    refit_viewport();
    saved_pitch = screen.width;
    keep_mask.reset();
    saved_pixels.reset();
    composed_at = -1;
    band_sink_fed = false;
}

void torvik::redraw() { screen_update(screen, rectangle{0, screen.width - 1, 0, screen.height - 1}); }

uint32_t torvik::backdrop_fingerprint() const {
    uint32_t h = 0x811C9DC5u;
    for (int i = 0x2000; i < 0x3000; i++) {
        h ^= tiles.tile_ram[size_t(i)];
        h *= 16777619u;
    }
    return h;
}

void torvik::screen_update(bitmap_rgb32& dst, const rectangle& clip) {
    static const bool log_scroll = switch_set("QN_LOG_SCROLL");
    static const bool log_wide = switch_set("QN_LOG_WIDE");
    static const bool log_backdrop = switch_set("QN_LOG_BACKDROP");
    static const bool no_polys = switch_set("QN_NO_POLYS");
    static uint32_t logged_backdrop = 0;  // only keeps the log from repeating itself
    const auto frame = (unsigned long long)frame_count;
    const auto& tr = tiles.tile_ram;

    decode_tilemaps(tiles, rgb_palette);
    const rectangle c = inside(dst, clip);
    const uint32_t backdrop = rgb_palette[0];
    band_sink_fed = false;
    // The backdrop and the tile layers under the polygons are written row by
    // row in one sweep where the output allows it; on the board's own output
    // every later pass joins that sweep too, so each band of rows is composed
    // whole while it is in cache.
    const bool deferred = defer_band_steps(*this, dst);
    const bool banded = deferred && composition.banded && &dst == &screen && c.min_x == 0 && c.min_y == 0 &&
                        c.max_x == dst.width - 1 && c.max_y == dst.height - 1 &&
                        polygon_batches_deferrable(*this, dst);
    band_context steps{this, c, {}};
    // The queued steps point at `steps` and at this picture's batches.
    // However the picture ends, a throwing step included (the pool passes a
    // job's exception on), none of them stays queued, nothing is left
    // deferred and the layer pass lets go of the id buffer.
    const scope_exit picture_end([this] {
        abandon_band_steps(*this);
        defer_polygon_batches(*this, false);
        tiles.ids = nullptr;
    });
    if (deferred) queue_fill(*this, dst, c, backdrop);
    else
        for_rows(c.min_y, c.max_y, c.max_x - c.min_x + 1,
                 [&](int y) { std::fill(dst.row(y) + c.min_x, dst.row(y) + c.max_x + 1, backdrop); });

    if (log_scroll)
        std::fprintf(stderr, "frame %llu tm2 h %04x v %04x tm3 h %04x v %04x ctrl %04x %04x\n", frame,
                     unsigned(tr[0x5002]), unsigned(tr[0x5006]), unsigned(tr[0x5003]), unsigned(tr[0x5007]),
                     unsigned(tr[0x5004]), unsigned(tr[0x5006]));

    if (margin > 0) {
        const uint32_t v = work_ram_u32(*this, wide_word);
        const bool now = v ? v == 0x5020F0 : wide;
        if (log_wide && now != wide) std::fprintf(stderr, "frame %llu: %s\n", frame, now ? "wide" : "4:3");
        wide = now;
    }

    if (log_backdrop) {
        const uint32_t h = backdrop_fingerprint();
        if (h != logged_backdrop) {
            std::fprintf(stderr, "frame %llu backdrop %08x scroll %04x %04x cam %02x%02x%02x%02x\n", frame, h,
                         unsigned(tr[0x5002]), unsigned(tr[0x5006]), unsigned(work_ram[wide_word + 3]),
                         unsigned(work_ram[wide_word + 2]), unsigned(work_ram[wide_word + 1]),
                         unsigned(work_ram[wide_word]));
            logged_backdrop = h;
        }
    }

    current_backdrop = nullptr;
    if (margin > 0 && !wide && !backdrops.empty()) {
        const uint32_t h = backdrop_fingerprint();
        for (const auto& art : backdrops)
            if (art.fingerprint == h) current_backdrop = &art;
    }

    draw_tiles(dst, c, 6, 0x10000);
    draw_tiles(dst, c, 4, 0x10000);
    if (current_backdrop) {
        // The side art matches its colours to layer 4's edges, which it
        // reads from the layer buffer: the flush gives the buffer back from
        // the queue, holding the last layer queued, layer 4.
        flush_band_steps(*this, dst);
        invariant(composition.layer_in_buffer == 4 || tile_layer_skipped(4),
                  "the layer buffer holds layer 4 when the side art reads it");
        draw_screen_sides(dst);
    }
    draw_tiles(dst, c, 2, 0);
    draw_tiles(dst, c, 0, 0);
    if (!banded) end_band_steps(*this, dst);

    // The tag byte never leaves composition, whatever the factor.
    // Banded, the batches note their tagged rows per band; rows noted here
    // before hold no tag a band could miss, since only the batches tag.
    auto tags_cleared = [&] {
        if (!banded) return clear_tags(dst, c);
        queue_rows(*this, dst, clear_step, &steps, clear_writes);
        touched_min = 0x40000000;
        touched_max = -1;
    };
    defer_polygon_batches(*this, banded);
    pass1_seen = false;
    quads_counted = 0;
    if (!no_polys) draw_display_list(dst, c, 0);
    tags_cleared();

    if (!banded) defer_band_steps(*this, dst);
    for (int layer : {7, 5, 3, 1}) draw_tiles(dst, c, layer, 0);
    if (!banded) end_band_steps(*this, dst);

    if (pass1_seen && !no_polys) {
        keep_storage(*this);
        const int y1 = std::min(c.max_y, screen.height - 1);
        const int width = std::min(c.max_x, saved_pitch - 1) - c.min_x + 1;
        if (banded) queue_rows(*this, dst, save_step, &steps);
        else for_rows(c.min_y, y1, width, [&](int y) { save_rows(*this, dst, c, y, y + 1); });
        draw_display_list(dst, c, 1);
        if (banded) queue_rows(*this, dst, merge_step, &steps);
        else for_rows(c.min_y, y1, width, [&](int y) { merge_rows(*this, dst, c, y, y + 1); });
    }
    tags_cleared();
    defer_polygon_batches(*this, false);
    quads_drawn = quads_counted;

    if (margin > 0 && !wide && !current_backdrop) {
        steps.bars.left_end = std::min(dst.width, render_factor * margin);
        steps.bars.right_start = std::min(dst.width, render_factor * (margin + W));
        if (banded) queue_rows(*this, dst, bars_step, &steps);
        else
            for_rows(c.min_y, c.max_y, steps.bars.left_end + dst.width - steps.bars.right_start,
                     [&](int y) { steps.bars.rows(dst, y, y + 1); });
    }
    // Fed only when the sink took every row of this picture.
    if (banded) band_sink_fed = end_band_steps(*this, dst, band_sink.rows ? sink_step : nullptr, this);
    invariant(composition.queue.count == 0 && !composition.queue.deferring,
              "a composed picture leaves nothing queued or deferred");
}
