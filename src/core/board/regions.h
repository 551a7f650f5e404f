#pragma once
// The eight ROM regions the board is built from. The host fills them (from
// the zip set or from loose files) and moves the whole record into the board.

#include <cstdint>
#include <vector>

struct torvik_regions {
    std::vector<std::uint8_t> maincpu;       // V60 address-space image plus the eight 1 MB banks
    std::vector<std::uint8_t> copro_tables;  // geometry processor lookup tables
    std::vector<std::uint8_t> polygons;
    std::vector<std::uint8_t> sndcpu;
    std::vector<std::uint8_t> pcm1;
    std::vector<std::uint8_t> pcm2;
    std::vector<std::uint8_t> tgp_program;   // empty: the board uses its high-level geometry functions
    std::vector<std::uint8_t> ioboard;       // empty: the board uses its built-in I/O replacement
};
