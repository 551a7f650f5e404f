#pragma once
// A board built from synthetic regions in which every ROM halfword encodes
// its own offset, so each read shows where it landed.
#include "torvik.h"

#include <cstdint>
#include <memory>

inline uint16_t rom_word(uint32_t offset) {
    return uint16_t((offset >> 1) * 0x9E37u ^ (offset >> 16));
}

inline torvik::regions synthetic_regions() {
    torvik::regions r;
    r.maincpu.resize(torvik::maincpu_size);
    for (uint32_t o = 0; o < r.maincpu.size(); o += 2) {
        const uint16_t w = rom_word(o);
        r.maincpu[o] = uint8_t(w);
        r.maincpu[o + 1] = uint8_t(w >> 8);
    }
    r.copro_tables.resize(torvik::copro_tables_size);
    return r;
}

inline std::unique_ptr<torvik> make_board() { return std::make_unique<torvik>(synthetic_regions()); }

// A board with empty regions (padded by the board itself): quick to make.
inline std::unique_ptr<torvik> make_plain_board() { return std::make_unique<torvik>(torvik::regions{}); }
