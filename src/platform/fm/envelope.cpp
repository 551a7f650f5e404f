// The OPN2 envelope generator: attack, decay, sustain and release on a 10-bit
// attenuation (0 loudest, 0x3FF silent, 0.09375 dB a step), with key scaling
// and the SSG-EG repeat, alternate and hold shapes.
#include "tables.h"
#include "ym2612.h"

#include <algorithm>

namespace ymfm {

uint32_t ym2612::envelope_rate(const operator_t& op, uint32_t key_code) const {
    uint32_t r = 0;
    switch (op.state) {
    case eg_state::attack: r = op.attack_rate; break;
    case eg_state::decay: r = op.decay_rate; break;
    case eg_state::sustain: r = op.sustain_rate; break;
    case eg_state::release: r = op.release_rate * 2u + 1; break; // 4-bit register
    }
    if (r == 0)
        return 0;
    return std::min<uint32_t>(63, 2 * r + (key_code >> (3 - op.key_scale)));
}

void ym2612::clock_envelopes() {
    m_eg_counter++;
    for (uint32_t c = 0; c < channel_count; c++)
        for (uint32_t i = 0; i < operator_count; i++)
            clock_envelope(m_channel[c].op[i], operator_key_code(c, i));
}

void ym2612::clock_envelope(operator_t& op, uint32_t key_code) {
    const bool ssg = (op.ssg_eg & 8) != 0;

    // SSG-EG acts when the level crosses half way (0x200) outside the attack.
    if (ssg && op.state != eg_state::attack && op.attenuation >= 0x200) {
        if (!op.keyed) {
            op.attenuation = 0x3FF;
        } else if (op.ssg_eg & 1) {
            // Hold: alternate flips once, then the shown level stays at its end.
            if ((op.ssg_eg & 2) && !op.ssg_held)
                op.ssg_invert = !op.ssg_invert;
            op.ssg_held = true;
            op.attenuation = (op.ssg_invert != bool(op.ssg_eg & 4)) ? 0x200 : 0x3FF;
            return;
        } else {
            // Repeat restarts the wave from the top; alternate runs it back.
            if (op.ssg_eg & 2)
                op.ssg_invert = !op.ssg_invert;
            else
                op.phase = 0;
            op.state = eg_state::attack;
            if (envelope_rate(op, key_code) >= 62)
                op.attenuation = 0;
        }
    }

    if (op.state == eg_state::attack && op.attenuation == 0)
        op.state = eg_state::decay;
    const uint32_t sustain = op.sustain_level == 15 ? 0x3E0 : uint32_t(op.sustain_level) << 5;
    if (op.state == eg_state::decay && op.attenuation >= sustain)
        op.state = eg_state::sustain;

    const uint32_t rate = envelope_rate(op, key_code);
    const uint32_t shift = rate >= 44 ? 0 : 11 - (rate >> 2);
    if (m_eg_counter & ((1u << shift) - 1))
        return;
    const uint32_t inc = opn2::envelope_increment(rate, m_eg_counter >> shift);
    if (inc == 0)
        return;

    if (op.state == eg_state::attack) {
        if (rate >= 62) {
            op.attenuation = 0;
            return;
        }
        // Exponential approach to 0: each step takes inc/16 of the distance.
        int32_t a = op.attenuation;
        a += (~a * int32_t(inc)) >> 4;
        op.attenuation = uint16_t(std::max(a, 0));
        return;
    }

    if (ssg) {
        // SSG-EG runs four times as fast and stops at the half-way mark.
        if (op.attenuation < 0x200)
            op.attenuation = uint16_t(std::min<uint32_t>(op.attenuation + 4 * inc, 0x3FF));
        return;
    }
    op.attenuation = uint16_t(std::min<uint32_t>(op.attenuation + inc, 0x3FF));
}

uint32_t ym2612::output_attenuation(const operator_t& op, const channel_t& ch) const {
    uint32_t att = op.attenuation;
    if ((op.ssg_eg & 8) && op.keyed && (op.ssg_invert != bool(op.ssg_eg & 4)))
        att = (0x200 - att) & 0x3FF;
    att += uint32_t(op.total_level) << 3;
    if (op.am_enable && ch.ams != 0) {
        // Triangle of 0..126 steps (11.8 dB) scaled by the AMS depth.
        static const uint8_t am_shift[4] = {0, 3, 1, 0};
        const uint32_t tri = (m_lfo_step & 0x40) ? (0x7Fu - m_lfo_step) : m_lfo_step;
        att += (tri * 2) >> am_shift[ch.ams];
    }
    return std::min<uint32_t>(att, 0x3FF);
}

} // namespace ymfm
