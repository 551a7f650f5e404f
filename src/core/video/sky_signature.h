#pragma once
// Tile-column signatures the sky recognition compares: 64-bit FNV-1a over the
// 16-bit tile words of one column, top row first.
#include "torvik.h"

#include <cstdint>
#include <vector>

constexpr uint64_t sky_hash_basis = 0x14650FB0739D0383ull;
constexpr uint64_t sky_hash_prime = 0x100000001B3ull;
constexpr int sky_columns = 256;  // tile columns of a sky, 2048 pixels

inline uint64_t sky_hash_step(uint64_t h, uint64_t value) { return (h ^ value) * sky_hash_prime; }

// Column col of a sky's own tiles.
inline uint64_t sky_column_signature(const torvik::sky_art& sky, int col) {
    uint64_t h = sky_hash_basis;
    const size_t c = size_t(col & (sky_columns - 1));
    for (int k = 0; k < sky.tile_rows; k++) h = sky_hash_step(h, sky.tiles[size_t(k) * sky_columns + c]);
    return h;
}

// Tile column c of tilemap 2 (tile-RAM words from 0x2000), tile rows from 6
// downwards, as deep as the sky compared with it.
inline uint64_t screen_column_signature(const std::vector<uint16_t>& tile_ram, int c, int tile_rows) {
    uint64_t h = sky_hash_basis;
    for (int k = 0; k < tile_rows; k++) h = sky_hash_step(h, tile_ram[size_t(0x2000 + (c & 63) + 64 * ((6 + k) & 63))]);
    return h;
}
