// Fixed tables of the OPN2 synthesis path: log-sine and exponent lookups,
// detune offsets, envelope increment patterns and the LFO's speeds and depths.
#pragma once

#include <array>
#include <cstdint>

namespace ymfm::opn2 {

// Operator output is computed in the log domain: a quarter sine wave in units
// of 1/256 of a power of two, then turned back into a 13-bit magnitude.
struct wave_tables_t {
    std::array<uint16_t, 256> log_sin; // -log2(sin) * 256 over a quarter wave
    std::array<uint16_t, 256> exp;     // 4096 * 2^-((i + 1) / 256)
};
const wave_tables_t& wave_tables();

// Attenuation (4.8 log units: sine plus envelope << 2) to a signed output.
inline int32_t attenuation_to_output(uint32_t attenuation, bool negative) {
    const uint32_t shift = attenuation >> 8;
    if (shift >= 13)
        return 0;
    const int32_t magnitude = int32_t((wave_tables().exp[attenuation & 0xFF] << 1) >> shift);
    return negative ? -magnitude : magnitude;
}

// Detune offsets added to the phase step, per detune 1-3 and key code 0-31.
extern const uint8_t detune_table[4][32];

// Envelope increment for an effective rate 0-63 on one of the 8 cycles of its
// pattern.
uint32_t envelope_increment(uint32_t rate, uint32_t cycle);

// Samples per step of the 128-step LFO, per frequency setting 0-7.
extern const uint8_t lfo_samples_per_step[8];

// Vibrato as a factor on the phase step in units of 2^-28, per PMS setting
// and level -7..7 (index level + 7); level 7 is the full depth.
extern const std::array<std::array<uint32_t, 15>, 8> pm_ratio;

} // namespace ymfm::opn2
