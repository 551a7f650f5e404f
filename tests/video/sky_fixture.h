#pragma once
// A board whose program ROM describes synthetic stage skies, and helpers that
// show a sky's columns in tilemap 2 the way the game streams them in.
#include "torvik.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Sky indices in the board's table.
constexpr int beach = 0;   // every column unique
constexpr int night = 2;   // only columns 0 and 1 unique; the rest repeat every 16
constexpr int lake = 3;    // repeats every 32 columns
constexpr int sky_rows = 4;

// word(row, column) for the 4 x 256 tiles of a sky.
using sky_words = std::function<uint16_t(int, int)>;

inline uint16_t beach_word(int r, int j) { return uint16_t((0x20 + r + 4 * (j >> 7)) << 7 | (j & 0x7F)); }
inline uint16_t night_word(int r, int j) { return uint16_t((1 + r) << 7 | (j < 2 ? 100 + j : 2 + (j & 15))); }
inline uint16_t lake_word(int r, int j) { return uint16_t((0x40 + r) << 7 | (j & 31)); }
// A tile no sky has.
inline uint16_t stray_word(int c) { return uint16_t(0x50 << 7 | (c & 0x7F)); }

// Writes a sky descriptor at `descriptor` whose eight blocks of `rows` rows
// (row stride `stride` words) start at 0x1100000 + g0 + k * 0x1000.
void write_sky(std::vector<uint8_t>& maincpu, uint32_t descriptor, uint32_t g0, uint32_t rows, uint32_t stride,
               const sky_words& word);

struct sky_board {
    std::unique_ptr<torvik> b;

    // Factor 1 at 21:9, the game in its wide state; beach, night and lake in
    // the ROM, every character they use drawn with all pens.
    sky_board();

    torvik::sky_art& sky(int i) {
        b->load_sky_table();
        return b->skies.at(size_t(i));
    }

    // Tilemap-2 column c holds the sky's column (c + base) & 255 in tile rows
    // 6 on, scrolled so that map column s is at native column 0.
    void show(const sky_words& word, int base, int s);
    void stray(int c);  // tilemap-2 column c shows tiles no sky has
    void scroll(int s);
    void compose() { b->redraw(); }
};
