// MultiPCM sound generation: sample fetch and interpolation, pitch and level
// LFOs, the envelope and the panned mix.
#include "multipcm.h"

#include <algorithm>

int32_t multipcm_device::fetch_sample(const voice_t& v, uint32_t index) const {
    const uint32_t start = v.sample.start;
    // 8-bit samples are signed bytes scaled by 256 onto the same 16-bit range as the 12-bit ones.
    if (!(v.sample.format & 4))
        return int32_t(int8_t(read_byte(start + index))) * 256;
    // 12-bit: two samples in three bytes, the middle byte holding the low
    // nibbles (high nibble for the odd sample, low nibble for the even one).
    const uint32_t m = start + 3 * (index >> 1);
    uint32_t word;
    if (index & 1)
        word = uint32_t(read_byte(m + 2)) << 8 | (read_byte(m + 1) & 0xF0u);
    else
        word = uint32_t(read_byte(m)) << 8 | ((uint32_t(read_byte(m + 1)) << 4) & 0xF0u);
    // The 12 bits sit at the top of 16 with the low nibble zero, so the cast gives the sign; index
    // 5 reads bytes start + 6, 7 and 8, taking byte 8 as high bits and the high nibble of byte 7.
    return int16_t(uint16_t(word));
}

int32_t multipcm_device::envelope_step(voice_t& v) {
    envelope_t& e = v.env;
    switch (e.state) {
    case eg_state::attack:
        // Each step closes a fraction ar / 2^24 of the gap to 0x40B8000, a target above the
        // 0x3FF0000 cap, so the curve reaches the cap in a finite number of steps.
        e.volume += int32_t((int64_t(0x40B8000 - e.volume) * e.ar) >> 24);
        if (e.volume <= 0x3FEFFFF)
            return gain_table[size_t(e.volume >> 16)];
        e.volume = 0x3FF0000;
        // A decay-1 rate above 0x3FFFFFF skips decay 1 and goes straight to decay 2.
        e.state = e.d1r > 0x3FFFFFF ? eg_state::decay2 : eg_state::decay1;
        return gain_table[1023];
    case eg_state::decay1:
        e.volume = std::max(e.volume - e.d1r, 0);
        // volume >> 22 runs 0-15: decay level 3 gives dl 12, so decay 1 ends once volume falls
        // below 13 << 22.
        if ((e.volume >> 22) <= e.dl)
            e.state = eg_state::decay2;
        break;
    case eg_state::decay2:
        e.volume -= e.d2r;
        if (e.volume <= 0)
            e.volume = 0;
        break;
    case eg_state::release:
        e.volume -= e.rr;
        if (e.volume <= 0) {
            e.volume = 0;
            v.playing = false;
        }
        break;
    }
    return gain_table[size_t(e.volume >> 16) & 1023];
}

void multipcm_device::generate(int16_t* left, int16_t* right, int n) {
    for (int i = 0; i < n; i++) {
        int32_t sum_l = 0, sum_r = 0;
        for (voice_t& v : voices) {
            if (!v.playing)
                continue;
            const uint32_t tl = v.tl, pan = v.pan;
            const uint32_t h = v.offset >> 12;
            // The integer part indexes the ROM sample, the low 12 bits weigh the blend with the
            // previous one.
            const int32_t frac = int32_t(v.offset & 0xFFF);

            const int32_t sample = fetch_sample(v, h);
            // Frac 0 gives prev alone and frac 0x800 the midpoint of prev and sample.
            int32_t u = (sample * frac + v.prev * (4096 - frac)) >> 12;

            uint32_t step = v.step;
            if (v.pitch_lfo.depth != 0) {
                v.pitch_lfo.phase = uint16_t(v.pitch_lfo.phase + v.pitch_lfo.phase_step);
                const int32_t wave = pitch_lfo_wave[v.pitch_lfo.phase >> 8];
                // In 64 bits: at octave 8 the product passes 32.
                step = uint32_t((uint64_t(uint32_t(pitch_scale[v.pitch_lfo.scale & 7][size_t(wave & 0xFF)])) * 16u * step) >> 12);
            }
            v.offset += step;
            if ((v.offset >> 12) != h)
                v.prev = sample;
            if (v.offset >= (v.sample.end << 12))
                v.offset -= (v.sample.end - v.sample.loop) << 12;

            if ((v.tl >> 12) != v.dest_tl)
                v.tl += uint32_t(v.tl_step);

            if (v.am_lfo.depth != 0) {
                v.am_lfo.phase = uint16_t(v.am_lfo.phase + v.am_lfo.phase_step);
                const int32_t wave = am_lfo_wave[v.am_lfo.phase >> 8];
                // am_scale is 256 at no attenuation, so again the product is scaled by table value
                // over 256.
                u = (am_scale[v.am_lfo.scale & 7][size_t(wave & 0xFF)] * 16 * u) >> 12;
            }

            const int32_t g = envelope_step(v);
            // gain_table peaks near 4096, so out keeps u's scale times 4.
            const int32_t out = (u * g) >> 10;
            // The left and right tables are indexed by the 7-bit level with pan above it, as they
            // were built.
            const size_t index = ((tl >> 12) | pan << 7) & 0x7FF;
            sum_l += (left_table[index] * out) >> 12;
            sum_r += (out * right_table[index]) >> 12;
        }
        // All voices are summed in 32 bits and clipped once per output sample.
        left[i] = int16_t(std::clamp(sum_l, -32768, 32767));
        right[i] = int16_t(std::clamp(sum_r, -32768, 32767));
    }
}
