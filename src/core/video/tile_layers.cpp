// The tile generator's four 512 x 512 tilemaps: decoding into per-map colour
// and priority caches, and one layer pass with scrolling, row scroll, the
// two split modes and the column masks.
#include "tile_layers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int map_size = 512;
constexpr int char_ram_words = 0x40000;
constexpr int tile_ram_words = 0x8000;
constexpr int scroll_x_reg = 0x5000;
constexpr int scroll_y_reg = 0x5004;
constexpr int row_scroll_table = 0x4000;
constexpr int opaque_mode = 0x10000;

// The visible part of a pass: native columns and rows, limited to the
// picture and to what fits in dst at the pass's column offset.
struct span_t {
    int x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
};

span_t visible(const bitmap_rgb32& dst, int x_offset, int x0, int x1, int y0, int y1) {
    return {std::max(x0, 0), std::min({x1, torvik::native_width - 1, dst.width - 1 - x_offset}),
            std::max(y0, 0), std::min({y1, torvik::native_height - 1, dst.height - 1})};
}

// Reads of one map: its colour indices, priorities and the palette.
struct map_view {
    const uint16_t* pixels;
    const uint8_t* priority;
    const uint32_t* palette;
    uint32_t tag;  // the map number as it appears in position ids
    uint8_t want;  // the priority byte of the layer's half
    bool all;      // opaque mode: every pixel regardless of priority

    map_view(const torvik::tile_state& t, int tm, int half, int flags)
        : pixels(t.pixels[size_t(tm)].data()), priority(t.priority[size_t(tm)].data()), palette(t.palette),
          tag(uint32_t(tm) << 18), want(uint8_t(0x10 | half)), all(flags & opaque_mode) {}

    // put() without ids, and without a branch on the pixel's priority.
    void blend(int pos, uint32_t* out) const {
        const uint32_t colour = palette[pixels[pos] & 0x1FFF];
        const uint32_t take = 0u - uint32_t(all | (priority[pos] == want));  // masks, not a branch
        *out = (colour & take) | (*out & ~take);
    }

    void put(int pos, uint32_t* out, uint32_t* id) const {
        if (all || priority[pos] == want) {
            *out = palette[pixels[pos] & 0x1FFF];
            if (id) *id = uint32_t(pos) | tag;
        }
    }
};

uint32_t* id_row(const torvik::tile_state& t, const bitmap_rgb32& dst, int y) {
    return t.ids ? t.ids + size_t(y) * size_t(dst.width) + size_t(t.x_offset) : nullptr;
}

// A rectangle of one map with fixed shifts: map column (x + x_shift) & 511,
// map row (y + y_shift) & 511. The split modes draw through this.
void draw_layer_span(const torvik::tile_state& t, bitmap_rgb32& dst, const span_t& r, int tm,
                     int x_shift, int y_shift, int half, int flags) {
    const map_view map(t, tm, half, flags);
    for (int y = r.y0; y <= r.y1; y++) {
        const int map_row = ((y + y_shift) & (map_size - 1)) * map_size;
        uint32_t* out = dst.row(y) + t.x_offset;
        uint32_t* ids = id_row(t, dst, y);
        for (int x = r.x0; x <= r.x1; x++)
            map.put(map_row + ((x + x_shift) & (map_size - 1)), out + x, ids ? ids + x : nullptr);
    }
}

// One row run [x_first, x_end) read linearly from map column map_x on, with
// the column masks: mask bit set shows the odd maps, clear the even ones.
void draw_layer_span_masked(const torvik::tile_state& t, int tm, bitmap_rgb32& dst, const uint16_t* masks,
                            int half, int flags, bool invert, int map_x, int map_y, int x_first, int x_end,
                            int y) {
    const map_view map(t, tm, half, flags);
    const int base = map_y * map_size + map_x - x_first;
    uint32_t* out = dst.row(y) + t.x_offset;
    uint32_t* ids = id_row(t, dst, y);
    for (int x = x_first; x < x_end;) {
        const int group_end = std::min(x_end, (x | 7) + 1);  // the 8 columns one mask bit covers
        const bool set = masks[x >> 7] & (0x8000 >> ((x & 127) >> 3));
        if (set == invert) {
            if (ids)
                for (; x < group_end; x++) map.put(base + x, out + x, ids + x);
            else
                for (; x < group_end; x++) map.blend(base + x, out + x);
        }
        x = group_end;
    }
}

void draw_split(const torvik::tile_state& t, bitmap_rgb32& dst, const span_t& r, int m, int mode, int half,
                int flags) {
    const int X = t.tile_ram[size_t(scroll_x_reg + m)];
    const int Y = t.tile_ram[size_t(scroll_y_reg + m)];
    const bool row_scroll = X & 0x8000;
    const uint16_t* rows = &t.tile_ram[size_t(row_scroll_table + m * 0x200)];
    const int y_shift = Y & 0x1FF;
    auto part = [&](int x0, int x1, int y0, int y1) { return span_t{x0, x1, y0, y1}; };

    if (mode == 0x2000) {  // stacked: the pair one above the other
        const int h = (-Y) & 0x1FF;
        const int top = ((-Y) & 0x200) ? m : m ^ 1;
        if (!row_scroll) {
            const int x_shift = -(X & 0x1FF);
            draw_layer_span(t, dst, part(r.x0, r.x1, r.y0, std::min(r.y1, h - 1)), top, x_shift, y_shift, half, flags);
            draw_layer_span(t, dst, part(r.x0, r.x1, std::max(r.y0, h), r.y1), top ^ 1, x_shift, y_shift, half,
                            flags);
            return;
        }
        for (int y = r.y0; y <= r.y1; y++)
            draw_layer_span(t, dst, part(r.x0, r.x1, y, y), top ^ int(y >= h), -(rows[y] & 0x1FF), y_shift, half,
                            flags);
        return;
    }
    if (mode == 0x4000) {  // side by side
        auto band = [&](int y0, int y1, int reg) {
            const int split = reg & 0x1FF;
            const int bit9 = (reg >> 9) & 1;
            draw_layer_span(t, dst, part(r.x0, std::min(r.x1, split - 1), y0, y1), bit9 ? m : m ^ 1, -split,
                            y_shift, half, flags);
            draw_layer_span(t, dst, part(std::max(r.x0, split), r.x1, y0, y1), m ^ bit9, -split, y_shift, half,
                            flags);
        };
        if (!row_scroll) band(r.y0, r.y1, X);
        else
            for (int y = r.y0; y <= r.y1; y++) band(y, y, rows[y]);
    }
    // Mode 0x6000 names no arrangement of the pair: nothing is drawn.
}

}  // namespace

namespace {

void decode_tile(torvik::tile_state& t, int m, int ty, int tx) {
    const uint16_t w = t.tile_ram[size_t(m * 0x1000 + ty * 64 + tx)];
    const uint16_t* chr = &t.char_ram[size_t(w & 0x3FFF) * 16];
    const uint16_t colour = uint16_t((w >> 3) & 0xFF0);
    const uint8_t pri = uint8_t(0x10 | (w >> 15));
    uint16_t* pixels = t.pixels[size_t(m)].data();
    uint8_t* priority = t.priority[size_t(m)].data();
    for (int r = 0; r < 8; r++) {
        const uint32_t bits = uint32_t(chr[2 * r]) << 16 | chr[2 * r + 1];
        const size_t at = size_t(ty * 8 + r) * map_size + size_t(tx * 8);
        for (int p = 0; p < 8; p++) {
            const uint16_t n = uint16_t((bits >> (28 - 4 * p)) & 0xF);
            pixels[at + size_t(p)] = uint16_t(n | colour);
            priority[at + size_t(p)] = n ? pri : 0;
        }
    }
}

constexpr int map_words = 4 * 0x1000;  // the four tilemaps' tile words
constexpr int char_count = char_ram_words / 16;

void note_priorities(torvik::tile_state& t, int m) {
    const std::vector<uint8_t>& p = t.priority[size_t(m)];
    for (int half = 0; half < 2; half++)
        t.has_priority[size_t(m)][size_t(half)] = std::memchr(p.data(), 0x10 | half, p.size()) != nullptr;
}

}  // namespace

void decode_tilemaps(torvik::tile_state& t, const uint32_t* palette) {
    t.palette = palette;
    if (!t.dirty && !t.pixels[0].empty()) return;
    if (t.char_ram.size() < size_t(char_ram_words)) t.char_ram.resize(size_t(char_ram_words), 0);
    if (t.tile_ram.size() < size_t(tile_ram_words)) t.tile_ram.resize(size_t(tile_ram_words), 0);
    const bool whole = t.pixels[0].empty() || t.decoded_chars.size() != size_t(char_ram_words) ||
                       t.decoded_tiles.size() != size_t(map_words);
    if (whole) {
        for (int m = 0; m < 4; m++) {
            t.pixels[size_t(m)].resize(size_t(map_size) * map_size);
            t.priority[size_t(m)].resize(size_t(map_size) * map_size);
            for (int ty = 0; ty < 64; ty++)
                for (int tx = 0; tx < 64; tx++) decode_tile(t, m, ty, tx);
            note_priorities(t, m);
        }
        t.decoded_chars.assign(t.char_ram.begin(), t.char_ram.begin() + char_ram_words);
        t.decoded_tiles.assign(t.tile_ram.begin(), t.tile_ram.begin() + map_words);
        t.dirty = false;
        return;
    }
    // Only what changed since the last decode: characters compared 16 words
    // at a time, then every tile whose word or character differs.
    std::vector<uint8_t>& changed_char = t.changed_chars;
    changed_char.resize(size_t(char_count));
    bool any_char = false;
    for (int c = 0; c < char_count; c++) {
        const size_t at = size_t(c) * 16;
        const bool changed =
            std::memcmp(&t.char_ram[at], &t.decoded_chars[at], 16 * sizeof(uint16_t)) != 0;
        changed_char[size_t(c)] = changed;
        if (changed) {
            std::memcpy(&t.decoded_chars[at], &t.char_ram[at], 16 * sizeof(uint16_t));
            any_char = true;
        }
    }
    unsigned touched = 0;
    for (int i = 0; i < map_words; i++) {
        const uint16_t w = t.tile_ram[size_t(i)];
        if (w == t.decoded_tiles[size_t(i)] && !(any_char && changed_char[w & 0x3FFF])) continue;
        t.decoded_tiles[size_t(i)] = w;
        decode_tile(t, i >> 12, (i >> 6) & 63, i & 63);
        touched |= 1u << (i >> 12);
    }
    for (int m = 0; m < 4; m++)
        if (touched & (1u << m)) note_priorities(t, m);
    t.dirty = false;
}

bool torvik::tile_state::layer_draws(int layer, int flags) const {
    if (pixels[0].empty() || !palette) return false;
    layer &= 7;
    const int m = layer >> 1;
    const int half = layer & 1;
    if (tile_ram[size_t(scroll_y_reg + m)] & 0x8000) return false;
    const int mode = tile_ram[size_t(scroll_y_reg + (m & 2))] & 0x6000;
    if (mode && ((m & 1) || mode == 0x6000)) return false;  // as draw_layer_rows and draw_split
    if (flags & opaque_mode) return true;
    return has_priority[size_t(m)][size_t(half)] || (mode && has_priority[size_t(m ^ 1)][size_t(half)]);
}

void torvik::tile_state::draw_layer(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags) {
    draw_layer_rows(dst, clip, layer, flags, 0, dst.height);
}

void torvik::tile_state::draw_layer_rows(bitmap_rgb32& dst, const rectangle& clip, int layer, int flags,
                                         int y_first, int y_end) {
    auto rows_of = [&](span_t r) {
        r.y0 = std::max(r.y0, y_first);
        r.y1 = std::min(r.y1, y_end - 1);
        return r;
    };
    if (pixels[0].empty() || !palette) return;  // nothing decoded yet
    layer &= 7;
    const int m = layer >> 1;
    const int half = layer & 1;
    const int X = tile_ram[size_t(scroll_x_reg + m)];
    const int Y = tile_ram[size_t(scroll_y_reg + m)];
    if (Y & 0x8000) return;

    const int mode = tile_ram[size_t(scroll_y_reg + (m & 2))] & 0x6000;
    if (mode) {
        if (m & 1) return;  // the partner map is drawn by its even twin
        draw_split(*this, dst, rows_of(visible(dst, x_offset, clip.min_x, clip.max_x, clip.min_y, clip.max_y)), m,
                   mode, half, flags);
        return;
    }

    // Plain mode ignores the clip: the whole native picture, column masks on.
    const span_t r = rows_of(visible(dst, x_offset, 0, native_width - 1, 0, native_height - 1));
    if (r.x0 > r.x1) return;
    const uint16_t* masks = &tile_ram[m < 2 ? 0x6000 : 0x6800];
    const uint16_t* rows = &tile_ram[size_t(row_scroll_table + m * 0x200)];
    const bool invert = m & 1;
    for (int y = r.y0; y <= r.y1; y++) {
        const int scroll = (X & 0x8000) ? rows[y] : X;
        const int map_y = (y + Y) & 0x1FF;
        const int map_x = (r.x0 - scroll) & 0x1FF;
        // Split the row where the map column wraps from 511 to 0.
        const int wrap = std::min(r.x1 + 1, r.x0 + map_size - map_x);
        const uint16_t* row_masks = masks + y * 4;
        draw_layer_span_masked(*this, m, dst, row_masks, half, flags, invert, map_x, map_y, r.x0, wrap, y);
        if (wrap <= r.x1) draw_layer_span_masked(*this, m, dst, row_masks, half, flags, invert, 0, map_y, wrap, r.x1 + 1, y);
    }
}
