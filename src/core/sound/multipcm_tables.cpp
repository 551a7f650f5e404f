// The MultiPCM's fixed tables, built once at start.
#include "multipcm.h"

#include <cmath>

namespace {

// Envelope times in milliseconds per effective rate 0-63.
const double base_ms[64] = {
    0,       0,       0,       0,       6222.95, 4978.37, 4148.66, 3556.01, 3111.47, 2489.21, 2074.33,
    1778.00, 1555.74, 1244.63, 1037.19, 889.02,  777.87,  622.31,  518.59,  444.54,  388.93,  311.16,
    259.32,  222.27,  194.47,  155.60,  129.66,  111.16,  97.23,   77.82,   64.85,   55.60,   48.62,
    38.91,   32.43,   27.80,   24.31,   19.46,   16.24,   13.92,   12.15,   9.75,    8.12,    6.98,
    6.08,    4.90,    4.08,    3.49,    3.04,    2.49,    2.13,    1.90,    1.72,    1.41,    1.18,
    1.04,    0.91,    0.73,    0.59,    0.50,    0.45,    0.45,    0.45,    0.45,
};

const float vibrato_cents[8] = {0, 3.378f, 5.065f, 6.75f, 10.114f, 20.17f, 40.18f, 79.307f};
const float tremolo_db[8] = {0, 0.4f, 0.8f, 1.5f, 3.0f, 6.0f, 12.0f, 24.0f};

// Pan factors for (left, right): 3 dB a step towards one side, 7 right only,
// 8 silent, 9 left only.
void pan_factors(int p, float& left, float& right) {
    // Pan 0 leaves both sides at full gain.
    left = right = 1.0f;
    if (p >= 1 && p <= 6)
        left = float(std::pow(10.0, -3.0 * p / 20.0));
    else if (p == 7)
        left = 0.0f;
    else if (p == 8)
        left = right = 0.0f;
    else if (p == 9)
        right = 0.0f;
    else if (p >= 10)
        right = float(std::pow(10.0, -3.0 * (16 - p) / 20.0));
}

} // namespace

void multipcm_device::device_start() {
    rate = float(clock) / float(clock_divider);

    for (int i = 0; i < 1024; i++)
        freq_table[i] = uint32_t((float(i + 1024) * rate / 1024.0f) * 4096.0f);

    for (int tl = 0; tl < 128; tl++) {
        // Each level step is 0.375 dB, so level 127 is about 47.6 dB down, with a fixed
        // quarter-gain headroom.
        const float a = std::pow(10.0f, float(tl) * -0.375f / 20.0f) * 0.25f;
        for (int p = 0; p < 16; p++) {
            float l, r;
            pan_factors(p, l, r);
            left_table[tl | p << 7] = int32_t(l * a * 4096.0f);
            right_table[tl | p << 7] = int32_t(r * a * 4096.0f);
        }
    }

    for (int j = 0; j < 1024; j++)
        gain_table[j] = int32_t(std::pow(10.0f, -(96.0f - float(j) * 96.0f / 1024.0f) / 20.0f) * 4096.0f);

    for (int i = 0; i < 4; i++)
        attack_table[i] = decay_table[i] = 0;
    for (int i = 4; i < 64; i++) {
        // The per-sample increment that covers the 0x4000000 range in base_ms at 44,100 Hz; decays
        // use the same times stretched by 14.32833.
        attack_table[i] = int32_t(67108864.0f / float(base_ms[i] * 44100.0 / 1000.0));
        decay_table[i] = int32_t(67108864.0f / float(base_ms[i] * 14.32833 * 44100.0 / 1000.0));
    }
    // Entry 63 adds four times the gap in one step, overshooting the cap, so the attack ends on
    // its first sample.
    attack_table[63] = 0x4000000; // instant

    tl_steps = {-152, 76};

    for (int i = 0; i < 256; i++) {
        // A triangle centred on 128, running 128 up to 255, down to 1 and back to 127, so depth 0
        // of phase gives no pitch change.
        if (i < 64)
            pitch_lfo_wave[i] = 128 + 2 * i;
        else if (i < 128)
            pitch_lfo_wave[i] = 383 - 2 * i;
        else if (i < 192)
            pitch_lfo_wave[i] = 384 - 2 * i;
        else
            pitch_lfo_wave[i] = 2 * i - 383;
        // A triangle from 255 down to 0 at i = 128 and back up to 254, used as attenuation depth.
        am_lfo_wave[i] = i < 128 ? 255 - 2 * i : 2 * i - 256;
    }

    for (int k = 0; k < 8; k++) {
        for (int l = 0; l < 256; l++) {
            pitch_scale[k][l] =
                int32_t(std::pow(2.0f, float(l - 128) * vibrato_cents[k] / 128.0f / 1200.0f) * 256.0f);
            // Entry 0 is 256, unity, falling to the depth's full dB cut towards entry 255.
            am_scale[k][l] = int32_t(std::pow(10.0f, float(l) * -tremolo_db[k] / 256.0f / 20.0f) * 256.0f);
        }
    }

    // The voices exist only from here, which is why write checks the list's size.
    voices.assign(size_t(voice_count), voice_t{});
}
