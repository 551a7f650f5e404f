// One run of the sound board: the latch, the 68000, both sample players and
// the FM chip at their own rates, then a linear resample of both to 48 kHz.
#include "tkaudio.h"

#include "m68k.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double output_rate = 48000.0;
constexpr double cpu_clock = 1e7;
constexpr double fm_clock = 8e6;

// Takes whole samples of the rendered-ahead count and keeps the fraction.
int take_whole(double exact, double& carry) {
    // For example 2.3 with carry 0.8 gives 3 samples and leaves carry 0.1.
    const double total = exact + carry;
    const int n = int(total);
    carry = total - n;
    return n;
}

// The interpolated value at position p of a buffer; 0 when it is empty.
float sample_at(const std::vector<float>& buf, double p) {
    if (buf.empty()) return 0.0f;
    const size_t last = buf.size() - 1;
    const size_t i = size_t(p);
    const float f = float(p - double(i));
    // Positions past the end hold the last sample rather than reading out of range.
    const size_t i0 = std::min(i, last), i1 = std::min(i + 1, last);
    return buf[i0] + (buf[i1] - buf[i0]) * f;
}

// Drops what the output has consumed, always keeping the last sample for
// the next run's interpolation.
void consume(std::vector<float>& left, std::vector<float>& right, double& pos) {
    if (pos < 1.0) return;
    // The cap at size - 1 keeps the last sample even when pos runs past the end.
    const size_t k = left.empty() ? 0 : std::min(size_t(pos), left.size() - 1);
    left.erase(left.begin(), left.begin() + ptrdiff_t(k));
    right.erase(right.begin(), right.begin() + ptrdiff_t(k));
    pos -= double(k);
}

int16_t clip(float v) { return int16_t(std::clamp(v, -32768.0f, 32767.0f)); }

}  // namespace

void tkaudio::run(double us, std::vector<int16_t>& samples) {
    // Claims the global 68000 callbacks for this board before running it.
    current_sound_board = this;

    // At most one command byte is latched per run, and only once the 68000 has read the last one,
    // raising interrupt level 2.
    if (latch < 0 && !to_sound.empty()) {
        latch = to_sound.front();
        to_sound.pop_front();
        m68k_set_irq(2);
    }

    const double c = cpu_clock * us / 1e6 + cpu_carry;
    const int used = m68k_execute(int(c));
    // The 68000 may run past the asked count, so the carry can go negative and shortens the next
    // run.
    cpu_carry = c - used;

    const double r_pcm = double(multipcm1.rate);
    // For example a prescale of 6 gives 8,000,000 / 144 = 55,555 FM samples a second in integer
    // division.
    const uint32_t r_fm = uint32_t(fm_clock) / (ym->chip.clock_prescale() * 24);
    const int n_pcm = take_whole(r_pcm * us / 1e6, pcm_carry);
    const int n_fm = take_whole(double(r_fm) * us / 1e6, fm_carry);

    if (n_pcm > 0) {
        const size_t n = size_t(n_pcm);
        // One scratch buffer holds four runs of n samples: left and right of player 1, then of
        // player 2.
        pcm_scratch.resize(4 * n);
        int16_t* l1 = pcm_scratch.data();
        int16_t *r1 = l1 + n, *l2 = r1 + n, *r2 = l2 + n;
        multipcm1.generate(l1, r1, n_pcm);
        multipcm2.generate(l2, r2, n_pcm);
        for (size_t i = 0; i < size_t(n_pcm); i++) {
            // Player 1 is scaled by the music gain and player 2 by the effects gain, then halved.
            pcm_left.push_back((float(l1[i]) * music_gain + float(l2[i]) * effects_gain) * 0.5f);
            pcm_right.push_back((float(r1[i]) * music_gain + float(r2[i]) * effects_gain) * 0.5f);
        }
    }

    // At 55,555 Hz this is 144 chip clocks per FM sample, counted off each timer after every
    // sample.
    const int64_t clocks_per_sample = int64_t(fm_clock / r_fm);
    for (int s = 0; s < n_fm; s++) {
        ymfm::ym2612::output_data out{};
        ym->chip.generate(&out, 1);
        for (uint32_t t = 0; t < 2; t++) {
            if (ym->timer[t] < 0) continue;
            const int64_t left = ym->timer[t] - clocks_per_sample;
            // A timer expires once it has run below zero, and at most once per FM sample.
            if (left < 0) {
                ym->timer[t] = -1;
                ym->chip.engine_timer_expired(t);
            } else {
                ym->timer[t] = left;
            }
        }
        // FM output follows the music gain, at 0.3 of it.
        const float gain = music_gain * 0.3f;
        fm_left.push_back(float(out.data[0]) * gain);
        fm_right.push_back(float(out.data[1]) * gain);
    }

    const int n_out = take_whole(us * output_rate / 1e6, out_carry);
    // Source samples per output sample, for example 44,642.857 / 48,000, about 0.930 for the
    // players.
    const double step_pcm = r_pcm / output_rate;
    const double step_fm = double(r_fm) / output_rate;
    for (int k = 0; k < n_out; k++) {
        const double p = step_pcm * k + pcm_pos;
        const double q = step_fm * k + fm_pos;
        samples.push_back(clip(sample_at(pcm_left, p) + sample_at(fm_left, q)));
        samples.push_back(clip(sample_at(pcm_right, p) + sample_at(fm_right, q)));
    }
    // Positions keep their fraction across runs; consume then drops the samples already passed.
    pcm_pos += step_pcm * n_out;
    fm_pos += step_fm * n_out;
    consume(pcm_left, pcm_right, pcm_pos);
    consume(fm_left, fm_right, fm_pos);
}
