// The OPN2's sound path: LFO, phase generators, operators, the eight
// algorithms with feedback, the DAC and the stereo mix.
#include "tables.h"
#include "ym2612.h"

#include <algorithm>

namespace ymfm {

namespace {

// For operators 2-4 of each algorithm, the operators whose outputs modulate
// it (bit 0 = operator 1); operator 1 takes only its own feedback.
constexpr uint8_t modulators[8][4] = {
    {0, 1, 2, 4}, // 1 > 2 > 3 > 4
    {0, 0, 3, 4}, // (1 + 2) > 3 > 4
    {0, 0, 2, 5}, // (1 + (2 > 3)) > 4
    {0, 1, 0, 6}, // ((1 > 2) + 3) > 4
    {0, 1, 0, 4}, // (1 > 2) + (3 > 4)
    {0, 1, 1, 1}, // 1 > (2 + 3 + 4)
    {0, 1, 0, 0}, // (1 > 2) + 3 + 4
    {0, 0, 0, 0}, // 1 + 2 + 3 + 4
};
// The operators heard, per algorithm (bit 0 = operator 1).
constexpr uint8_t carriers[8] = {8, 8, 8, 8, 10, 14, 14, 15};

} // namespace

uint32_t ym2612::key_code(uint16_t fnum, uint8_t block) const {
    // Block and the top F-number bits: bit 10, and a rounding of bits 7-9.
    const uint32_t b10 = (fnum >> 10) & 1;
    const uint32_t b9 = (fnum >> 9) & 1, b8 = (fnum >> 8) & 1, b7 = (fnum >> 7) & 1;
    const uint32_t n3 = b10 ? (b9 | b8 | b7) : (b9 & b8 & b7);
    return (uint32_t(block) << 2) | (b10 << 1) | n3;
}

void ym2612::operator_frequency(uint32_t ch, uint32_t op, uint16_t& fnum, uint8_t& block) const {
    if (ch == 2 && op < 3 && (m_mode & 0xC0) != 0) {
        // Registers 0xA9, 0xAA and 0xA8 set operators 1, 2 and 3.
        static const uint8_t special_slot[3] = {1, 2, 0};
        fnum = m_special_fnum[special_slot[op]];
        block = m_special_block[special_slot[op]];
        return;
    }
    fnum = m_channel[ch].fnum;
    block = m_channel[ch].block;
}

uint32_t ym2612::operator_key_code(uint32_t ch, uint32_t op) const {
    uint16_t fnum;
    uint8_t block;
    operator_frequency(ch, op, fnum, block);
    return key_code(fnum, block);
}

void ym2612::advance_lfo() {
    if (!m_lfo_enable)
        return;
    if (++m_lfo_count >= opn2::lfo_samples_per_step[m_lfo_rate]) {
        m_lfo_count = 0;
        m_lfo_step = (m_lfo_step + 1) & 0x7F;
    }
}

void ym2612::advance_phase(operator_t& op, const channel_t& ch, uint16_t fnum, uint8_t block) {
    uint32_t inc = (uint32_t(fnum) << block) >> 1;
    const uint32_t kc = key_code(fnum, block);
    const uint32_t dt = opn2::detune_table[op.detune & 3][kc];
    inc = ((op.detune & 4) ? inc - dt : inc + dt) & 0x1FFFF;
    inc = op.multiple == 0 ? inc >> 1 : inc * op.multiple;

    uint32_t step = inc << phase_fraction_bits;
    if (ch.pms != 0) {
        // 32 positions: up to level 7, back, and the same below. The whole step
        // is scaled, keeping the fraction, so even the smallest depth is heard
        // in full at any pitch.
        const uint32_t pm = m_lfo_step >> 2;
        int32_t level = int32_t(pm & 7);
        if (pm & 8)
            level = 7 - level;
        if (pm & 16)
            level = -level;
        const uint64_t ratio = opn2::pm_ratio[ch.pms][size_t(level + 7)];
        constexpr uint32_t shift = 28 - phase_fraction_bits;
        step = uint32_t((uint64_t(inc) * ratio + (1u << (shift - 1))) >> shift);
    }
    op.phase += step; // the step wraps as the phase does
}

int32_t ym2612::operator_output(const operator_t& op, const channel_t& ch, int32_t modulation) const {
    const uint32_t phase = uint32_t(int32_t(op.phase >> (10 + phase_fraction_bits)) + modulation) & 0x3FF;
    uint32_t index = phase & 0xFF;
    if (phase & 0x100)
        index = 0xFF - index; // second quarter runs the table backwards
    const uint32_t att = opn2::wave_tables().log_sin[index] + (output_attenuation(op, ch) << 2);
    return opn2::attenuation_to_output(att, (phase & 0x200) != 0);
}

int32_t ym2612::channel_output(uint32_t index) {
    channel_t& ch = m_channel[index];
    int32_t out[operator_count];

    const int32_t fb =
        ch.feedback ? (ch.feedback_out[0] + ch.feedback_out[1]) >> (10 - ch.feedback) : 0;
    out[0] = operator_output(ch.op[0], ch, fb);
    ch.feedback_out[1] = ch.feedback_out[0];
    ch.feedback_out[0] = out[0];

    const uint8_t* mods = modulators[ch.algorithm & 7];
    for (uint32_t i = 1; i < operator_count; i++) {
        int32_t mod = 0;
        for (uint32_t j = 0; j < i; j++)
            if (mods[i] & (1u << j))
                mod += out[j];
        out[i] = operator_output(ch.op[i], ch, mod >> 1);
    }

    for (uint32_t i = 0; i < operator_count; i++) {
        uint16_t fnum;
        uint8_t block;
        operator_frequency(index, i, fnum, block);
        advance_phase(ch.op[i], ch, fnum, block);
    }

    // The DAC replaces channel 6's FM output (the operators keep running).
    if (index == 5 && m_dac_enable)
        return (int32_t(m_dac_data) - 128) << 6;

    int32_t sum = 0;
    const uint8_t heard = carriers[ch.algorithm & 7];
    for (uint32_t i = 0; i < operator_count; i++)
        if (heard & (1u << i))
            sum += out[i];
    return std::clamp(sum, -8192, 8191);
}

void ym2612::generate(output_data* output, uint32_t numsamples) {
    for (uint32_t n = 0; n < numsamples; n++) {
        advance_lfo();
        int32_t left = 0, right = 0;
        for (uint32_t c = 0; c < channel_count; c++) {
            const int32_t out = channel_output(c);
            if (m_channel[c].left)
                left += out;
            if (m_channel[c].right)
                right += out;
        }
        if (++m_eg_divider == 3) {
            m_eg_divider = 0;
            clock_envelopes();
        }
        // A CSM key lasts one sample.
        for (uint32_t i = 0; i < operator_count; i++) {
            operator_t& op = m_channel[2].op[i];
            if (op.csm_key) {
                op.csm_key = false;
                key_change(op, operator_key_code(2, i));
            }
        }
        output[n].data[0] = left;
        output[n].data[1] = right;
    }
}

} // namespace ymfm
