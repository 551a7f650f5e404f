#include "tables.h"

#include <cmath>

namespace ymfm::opn2 {

const wave_tables_t& wave_tables() {
    static const wave_tables_t tables = [] {
        wave_tables_t t{};
        for (int i = 0; i < 256; i++) {
            const double s = std::sin((i + 0.5) * M_PI / 512.0);
            t.log_sin[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
            t.exp[i] = uint16_t(std::lround(4096.0 * std::exp2(-(i + 1) / 256.0)));
        }
        return t;
    }();
    return tables;
}

// Detune 0 adds nothing; rows are detune 1, 2 and 3 (4-7 subtract the same).
const uint8_t detune_table[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
     2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,
     5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7,
     8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

uint32_t envelope_increment(uint32_t rate, uint32_t cycle) {
    // Below rate 48 a step of 1 happens on some cycles; from 48 up every cycle
    // steps and the size doubles every four rates, up to 8.
    static const uint8_t slow[4][8] = {
        {0, 1, 0, 1, 0, 1, 0, 1},
        {0, 1, 0, 1, 1, 1, 0, 1},
        {0, 1, 1, 1, 0, 1, 1, 1},
        {0, 1, 1, 1, 1, 1, 1, 1},
    };
    static const uint8_t fast[4][8] = {
        {1, 1, 1, 1, 1, 1, 1, 1},
        {1, 1, 1, 2, 1, 1, 1, 2},
        {1, 2, 1, 2, 1, 2, 1, 2},
        {1, 2, 2, 2, 1, 2, 2, 2},
    };
    cycle &= 7;
    if (rate < 2)
        return 0;
    if (rate < 48)
        return slow[rate & 3][cycle];
    if (rate >= 60)
        return 8;
    return uint32_t(fast[rate & 3][cycle]) << ((rate >> 2) - 12);
}

// 128 steps a period: 55,555 / (128 * N) gives 3.98, 5.56, 6.02, 6.37, 6.88,
// 9.63, 48.1 and 72.2 Hz.
const uint8_t lfo_samples_per_step[8] = {109, 78, 72, 68, 63, 45, 9, 6};

// Full vibrato depths in cents: 0, 3.4, 6.7, 10, 14, 20, 40, 80. Each level
// is an equal share of them, so the pitch moves as far down as up.
const std::array<std::array<uint32_t, 15>, 8> pm_ratio = [] {
    static const double cents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
    std::array<std::array<uint32_t, 15>, 8> r{};
    for (int pms = 0; pms < 8; pms++)
        for (int level = -7; level <= 7; level++)
            r[pms][level + 7] = uint32_t(std::lround(std::exp2(cents[pms] * level / (7 * 1200.0)) * (1 << 28)));
    return r;
}();

} // namespace ymfm::opn2
