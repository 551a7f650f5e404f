/*
 * Renders tile layers one pixel at a time as a reference for the optimised layer code. texel reads
 * one map pixel straight from tile RAM and character RAM. reference_layer walks the native 496 x
 * 384 picture and picks the map and column per pixel from the column masks or the split mode. It
 * then keeps pixels by priority and writes a colour and, optionally, an id. The random_* helpers
 * fill RAMs, registers and palette for the comparison tests.
 */
#include "tile_reference.h"

namespace {

// The colour index and priority byte of map t at (column, row), read
// directly from the two RAMs.
struct texel_t {
    int colour;
    // 0 for pen 0, otherwise 0x10 | bit 15 of the tile word. As a result, pen 0 never matches a
    // half unless the opaque flag is set.
    int priority;
};

texel_t texel(const torvik::tile_state& t, int map, int column, int row) {
    const uint16_t w = t.tile_ram[size_t(map * 0x1000 + (row >> 3) * 64 + (column >> 3))];
    const int p = column & 7;
    // The character is the low 14 bits of the tile word and takes 16 words, two per pixel row with
    // four pixels each; p >> 2 picks the word.
    const uint16_t word = t.char_ram[size_t(w & 0x3FFF) * 16 + size_t(2 * (row & 7) + (p >> 2))];
    const int n = (word >> (12 - 4 * (p & 3))) & 0xF;
    // Tile-word bits 7 to 14 land above the nibble. For example, w = 0x0405 gives (0x0405 >> 3) &
    // 0xFF0 = 0x80.
    return {n | ((w >> 3) & 0xFF0), n ? (0x10 | (w >> 15)) : 0};
}

}  // namespace

void reference_layer(const torvik::tile_state& t, const uint32_t* palette, bitmap_rgb32& dst, const rectangle& clip,
                     int layer, int flags, int x_offset, uint32_t* ids) {
    const int m = layer >> 1, half = layer & 1;
    const int X = t.tile_ram[size_t(0x5000 + m)];
    const int Y = t.tile_ram[size_t(0x5004 + m)];
    if (Y & 0x8000) return;
    // The split mode sits in the y register of the pair's even map and governs both maps of the
    // pair.
    const int mode = t.tile_ram[size_t(0x5004 + (m & 2))] & 0x6000;
    for (int y = 0; y < 384 && y < dst.height; y++) {
        const int rs = t.tile_ram[size_t(0x4000 + m * 0x200 + y)];
        const int R = (X & 0x8000) ? rs : X;  // the x scroll in force on this row
        for (int x = 0; x < 496 && x + x_offset < dst.width; x++) {
            int map, column;
            const int row = (y + Y) & 0x1FF;
            if (mode == 0) {
                // Maps 0 and 1 use the masks at 0x6000, and maps 2 and 3 use those at 0x6800. Each
                // row has four words, one bit per 8 columns, high bit first. Column 17 reads bit
                // 0x2000 of word 0.
                const bool bit = t.tile_ram[size_t((m < 2 ? 0x6000 : 0x6800) + y * 4 + x / 128)] &
                                 (0x8000 >> ((x % 128) / 8));
                // A set bit shows the odd map, and a clear bit shows the even map.
                if (bit != bool(m & 1)) continue;
                map = m;
                column = (x - R) & 0x1FF;
            } else {
                if (m & 1) continue;
                // The clip is honoured only in the split modes.
                if (x < clip.min_x || x > clip.max_x || y < clip.min_y || y > clip.max_y) continue;
                if (mode == 0x2000) {
                    const int h = (-Y) & 0x1FF;
                    const int first = ((-Y) & 0x200) ? m : m ^ 1;
                    map = y < h ? first : first ^ 1;
                    column = (x - (R & 0x1FF)) & 0x1FF;
                } else if (mode == 0x4000) {
                    const int split = R & 0x1FF, bit9 = (R >> 9) & 1;
                    // With R = 0x200, split is 0 and bit9 is 1, so map m ^ 1 fills the whole row.
                    map = x < split ? (bit9 ? m : m ^ 1) : (m ^ bit9);
                    column = (x - split) & 0x1FF;
                } else {
                    continue;
                }
            }
            const texel_t tx = texel(t, map, column, row);
            // Flag 0x10000 draws every pen regardless of priority.
            if ((flags & 0x10000) || tx.priority == (0x10 | half)) {
                dst.row(y)[x + x_offset] = palette[tx.colour & 0x1FFF];
                if (ids) ids[size_t(y) * size_t(dst.width) + size_t(x + x_offset)] = uint32_t(row * 512 + column) | uint32_t(map) << 18;
            }
        }
    }
}

void random_tile_ram(torvik::tile_state& t, std::mt19937& rng) {
    t.char_ram.assign(0x40000, 0);
    // Only the first 0x4000 words, the four maps, are randomised. The registers, scroll tables and
    // masks stay zero.
    t.tile_ram.assign(0x8000, 0);
    for (auto& w : t.char_ram) {
        uint16_t v = 0;
        for (int k = 0; k < 4; k++) {
            const int n = rng() % 3 == 0 ? 0 : int(rng() % 15) + 1;
            v = uint16_t(v << 4 | n);
        }
        w = v;
    }
    for (int i = 0; i < 0x4000; i++) t.tile_ram[size_t(i)] = uint16_t(rng());
    t.dirty = true;
}

void random_registers(torvik::tile_state& t, std::mt19937& rng) {
    for (int m = 0; m < 4; m++) {
        uint16_t x = uint16_t(rng() & 0x3FF);
        if (rng() % 3 == 0) x |= 0x8000;
        uint16_t y = uint16_t(rng() & 0x3FF);
        if (rng() % 12 == 0) y |= 0x8000;
        // Only even maps get split modes 0x2000, 0x4000 or 0x6000.
        if (!(m & 1) && rng() % 3 == 0) y |= uint16_t((1 + rng() % 3) << 13);  // split modes
        t.tile_ram[size_t(0x5000 + m)] = x;
        t.tile_ram[size_t(0x5004 + m)] = y;
    }
    for (int i = 0x4000; i < 0x4800; i++) t.tile_ram[size_t(i)] = uint16_t(rng());
    // One time in four, every mask is clear, so the even maps show everywhere.
    const bool no_masks = rng() % 4 == 0;
    for (int i = 0x6000; i < 0x7000; i++) t.tile_ram[size_t(i)] = no_masks ? 0 : uint16_t(rng());
}

void random_palette(uint32_t* palette, std::mt19937& rng) {
    for (int i = 0; i < 8192; i++) palette[i] = rng() & 0xFFFFFF;
}
