// The LFO as a listener hears it: its speed from the rise and fall of a
// tremolo, and the vibrato's depth in cents from the pitch track of a tone.
#include "fm_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A value over time, one point per cycle of the tone.
struct track_t {
    std::vector<double> time; // in samples
    std::vector<double> value;
};

// Upward zero crossings, interpolated between the two samples around each.
std::vector<double> zero_crossings(const std::vector<int32_t>& v) {
    std::vector<double> at;
    for (size_t i = 1; i < v.size(); i++)
        if (v[i - 1] < 0 && v[i] >= 0)
            at.push_back(double(i - 1) + double(-v[i - 1]) / double(v[i] - v[i - 1]));
    return at;
}

// Loudness of each cycle: its largest sample.
track_t loudness_track(const std::vector<int32_t>& v) {
    const auto at = zero_crossings(v);
    track_t t;
    for (size_t c = 1; c < at.size(); c++) {
        int32_t peak = 0;
        for (size_t i = size_t(std::ceil(at[c - 1])); i <= size_t(at[c]); i++)
            peak = std::max(peak, std::abs(v[i]));
        t.time.push_back((at[c - 1] + at[c]) / 2);
        t.value.push_back(peak);
    }
    return t;
}

// Pitch in Hz over windows of `cycles` whole cycles, sliding a cycle at a time.
track_t pitch_track(const std::vector<int32_t>& v, size_t cycles) {
    const auto at = zero_crossings(v);
    track_t t;
    for (size_t c = cycles; c < at.size(); c++) {
        t.time.push_back((at[c - cycles] + at[c]) / 2);
        t.value.push_back(double(cycles) * fm_rig::sample_rate / (at[c] - at[c - cycles]));
    }
    return t;
}

// Frequency of a periodic track in Hz: whole periods between its first and
// last upward pass through the middle of its range (interpolated). A pass
// counts once the track has been down in its lowest quarter, so a wobble at
// the middle is not taken for a new period.
double track_frequency(const track_t& t) {
    const auto [lo, hi] = std::minmax_element(t.value.begin(), t.value.end());
    const double middle = (*lo + *hi) / 2, low = *lo + (*hi - *lo) / 4;
    double first = -1, last = -1;
    int periods = -1;
    bool armed = false;
    for (size_t i = 1; i < t.value.size(); i++) {
        const double a = t.value[i - 1], b = t.value[i];
        armed = armed || a < low;
        if (armed && a < middle && b >= middle) {
            last = t.time[i - 1] + (middle - a) / (b - a) * (t.time[i] - t.time[i - 1]);
            if (first < 0)
                first = last;
            periods++;
            armed = false;
        }
    }
    return periods > 0 ? periods * fm_rig::sample_rate / (last - first) : 0;
}

double cents(double ratio) { return 1200 * std::log2(ratio); }

// Operator 1 of channel 1 alone as a sine, with the LFO at `lfo` (-1 = off)
// and the channel's AMS and PMS.
fm_rig& lfo_tone(fm_rig& rig, int lfo, int ams, int pms, int fnum, int block) {
    rig.patch(0, 7, {0, 127, 127, 127});
    rig.op_write(0, 0, 0x60, ams ? 0x80 : 0x00);
    rig.reg(0, 0xB4, uint8_t(0xC0 | ams << 4 | pms));
    rig.reg(0, 0x22, lfo < 0 ? 0x00 : uint8_t(0x08 | lfo));
    rig.frequency(0, fnum, block);
    rig.key(0, 0xF);
    return rig;
}

TEST(fm_lfo, every_speed_setting_runs_at_its_documented_rate) {
    const double documented_hz[8] = {3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1, 72.2};
    for (int setting = 0; setting < 8; setting++) {
        // The deepest tremolo on a 1.7 kHz tone (33 samples a cycle), heard
        // for five periods and at least 0.9 s.
        fm_rig rig;
        lfo_tone(rig, setting, 3, 0, 1000, 6);
        const double hz_wanted = documented_hz[setting];
        const int samples = std::max(int(5 * fm_rig::sample_rate / hz_wanted), 50000);
        const double hz = track_frequency(loudness_track(rig.left(samples)));
        std::printf("LFO setting %d: %.3f Hz (documented %.2f, %+.2f %%)\n", setting, hz, hz_wanted,
                    (hz / hz_wanted - 1) * 100);
        EXPECT_NEAR(hz, hz_wanted, hz_wanted * 0.005) << "setting " << setting;
    }
}

TEST(fm_lfo, vibrato_swings_by_its_documented_depth_both_ways) {
    const double documented_cents[8] = {0, 3.4, 6.7, 10, 14, 20, 40, 80};
    // Two tones of 16 and 20 samples a cycle. The slowest LFO holds each
    // extreme for about 870 samples, so the pitch is taken over windows of 24
    // cycles (400-500 samples) that fit inside one.
    const struct {
        int fnum, block;
    } tones[] = {{1000, 7}, {1600, 6}};
    for (auto tone : tones) {
        fm_rig steady;
        lfo_tone(steady, -1, 0, 7, tone.fnum, tone.block);
        const double centre = measured_frequency(steady.left(30000), fm_rig::sample_rate);
        for (int pms = 1; pms < 8; pms++) {
            fm_rig rig;
            lfo_tone(rig, 0, 0, pms, tone.fnum, tone.block);
            const auto track = pitch_track(rig.left(14500), 24); // one LFO period and a bit
            const auto [lo, hi] = std::minmax_element(track.value.begin(), track.value.end());
            const double up = cents(*hi / centre), down = cents(*lo / centre);
            std::printf("F-number %d block %d PMS %d: %+.2f / %+.2f cents (documented +-%.1f)\n", tone.fnum,
                        tone.block, pms, up, down, documented_cents[pms]);
            EXPECT_NEAR(up, documented_cents[pms], 0.5) << "PMS " << pms << " F-number " << tone.fnum;
            EXPECT_NEAR(down, -documented_cents[pms], 0.5) << "PMS " << pms << " F-number " << tone.fnum;
        }
    }
}

} // namespace
