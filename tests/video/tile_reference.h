#pragma once
// A naive tile-layer renderer that works out every output pixel on its own,
// straight from tile RAM and character RAM, and a random scene maker.
#include "torvik.h"

#include <random>

// One layer pass into dst as the board's hardware rules describe it: native
// pixel (x, y) lands at dst column x + x_offset; ids as in tile_state.
void reference_layer(const torvik::tile_state& t, const uint32_t* palette, bitmap_rgb32& dst, const rectangle& clip,
                     int layer, int flags, int x_offset, uint32_t* ids);

// Random character RAM (a third of the nibbles transparent) and tilemaps.
void random_tile_ram(torvik::tile_state& t, std::mt19937& rng);

// Random scroll registers, row-scroll tables and column masks; split modes
// and disabled layers now and then.
void random_registers(torvik::tile_state& t, std::mt19937& rng);

void random_palette(uint32_t* palette, std::mt19937& rng);
