#pragma once
// The eight ROM regions the host loads and moves into the board, in order.
#include <cstdint>
#include <vector>

struct torvik_regions {
    std::vector<uint8_t> maincpu;
    std::vector<uint8_t> copro_tables;
    std::vector<uint8_t> polygons;
    std::vector<uint8_t> sndcpu;
    std::vector<uint8_t> pcm1;
    std::vector<uint8_t> pcm2;
    std::vector<uint8_t> tgp_program;
    std::vector<uint8_t> ioboard;
};
