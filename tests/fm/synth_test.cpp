/*
 * Checks the FM chip through fm_rig against values worked out from its registers: pitch, level,
 * algorithm routing, envelope timing, SSG-EG, LFO, channel 3 special mode, DAC, panning and reset.
 * Each test builds a fresh rig, patches a channel, sets its frequency and keys it on. It then
 * either reads left or stereo samples or steps sample() and inspects operator state. Most tones
 * use algorithm 7 with operator 1 at total level 0 and the rest at 127, so only operator 1 sounds,
 * as a sine. Pitch comes from zero crossings through measured_frequency, and loudness from peak.
 */
#include "fm_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Largest absolute sample, or 0 for an empty vector; a result of 0 is how the tests recognise
// silence.
int peak(const std::vector<int32_t>& v) {
    int p = 0;
    for (int32_t s : v)
        p = std::max(p, std::abs(s));
    return p;
}

TEST(fm_synth, sine_frequency_follows_fnum_block_multiple_and_detune) {
    // Expected phase step per sample: (fnum << block) / 2, plus detune, times
    // the multiple (0 = half); frequency = step * rate / 2^20.
    struct {
        int fnum, block, mul, dt;
        // The detune rows start from a base step of 50 and move it up 2 for dt 3 and down 2 for dt
        // 7 before the multiple of 15; the multiple 0 row halves 19200 to 9600.
        double step;
    } cases[] = {
        {1000, 4, 1, 0, 8000},    {600, 3, 2, 0, 4800},     {1200, 5, 0, 0, 9600},
        {2047, 7, 1, 0, 131008},  {100, 0, 15, 3, 52 * 15}, {100, 0, 15, 7, 48 * 15},
        {1024, 2, 3, 0, 6144},
    };
    for (auto c : cases) {
        fm_rig rig;
        rig.patch(0, 7, {0, 127, 127, 127});
        // Detune goes in the upper nibble and the multiple in the lower, replacing the multiple 1
        // that patch wrote.
        rig.op_write(0, 0, 0x30, uint8_t(c.dt << 4 | c.mul));
        rig.frequency(0, c.fnum, c.block);
        rig.key(0, 0xF);
        // For the first case: 8000 * 55555.6 / 1048576 gives about 423.9 Hz.
        const double expected = c.step * fm_rig::sample_rate / (1 << 20);
        // 55556 samples is about one second at the sample rate, so several hundred cycles are
        // averaged.
        const double got = measured_frequency(rig.left(55556), fm_rig::sample_rate);
        EXPECT_NEAR(got, expected, expected * 0.005) << c.fnum << " " << c.block << " " << c.mul;
    }
}

TEST(fm_synth, full_level_sine_uses_the_documented_scale) {
    fm_rig rig;
    rig.patch(0, 7, {0, 127, 127, 127});
    rig.frequency(0, 1000, 4);
    rig.key(0, 0xF);
    const auto v = rig.left(4000);
    EXPECT_GT(peak(v), 8100);
    // A full-level sine peaks just under 8192.
    EXPECT_LE(peak(v), 8191);
    // Total level 8 is 6 dB down: half the swing.
    fm_rig quiet;
    quiet.patch(0, 7, {8, 127, 127, 127});
    quiet.frequency(0, 1000, 4);
    quiet.key(0, 0xF);
    EXPECT_NEAR(peak(quiet.left(4000)), peak(v) / 2, 60);
}

TEST(fm_synth, each_algorithm_hears_its_carriers_only) {
    // Bit n is set when operator n+1 is a carrier: 8 is operator 4 alone, 10 is operators 2 and 4,
    // 14 is operators 2 to 4, and 15 is all four.
    const int carriers[8] = {8, 8, 8, 8, 10, 14, 14, 15};
    for (int alg = 0; alg < 8; alg++) {
        for (int op = 0; op < 4; op++) {
            int tl[4] = {127, 127, 127, 127};
            // Only one operator is at full level, so sound means that operator reaches the output
            // directly.
            tl[op] = 0;
            fm_rig rig;
            rig.patch(0, alg, tl);
            rig.frequency(0, 1000, 4);
            rig.key(0, 0xF);
            const bool heard = peak(rig.left(500)) > 0;
            EXPECT_EQ(heard, (carriers[alg] >> op) & 1) << "algorithm " << alg << " operator " << op + 1;
        }
    }
}

TEST(fm_synth, modulation_and_feedback_change_the_wave) {
    // Algorithm 0 with operator 3 modulating 4: same pitch, but a different
    // wave than operator 4 alone; feedback on operator 1 of algorithm 7 too.
    auto wave = [](int alg, const int (&tl)[4], int fb) {
        fm_rig rig;
        rig.patch(0, alg, tl, fb);
        rig.frequency(0, 1000, 4);
        rig.key(0, 0xF);
        return rig.left(2000);
    };
    const auto plain = wave(0, {127, 127, 127, 0}, 0);
    const auto modulated = wave(0, {127, 127, 20, 0}, 0);
    // Vectors compare sample by sample, so any change to the wave shows.
    EXPECT_NE(plain, modulated);
    const auto sine = wave(7, {0, 127, 127, 127}, 0);
    const auto fed_back = wave(7, {0, 127, 127, 127}, 6);
    EXPECT_NE(sine, fed_back);
    // Feedback reshapes the wave but keeps it near full level.
    EXPECT_GT(peak(fed_back), 8000);
}

// Samples from key on until the attenuation of operator 1 reaches `target`
// (attack) or from key off until it reaches it (release).
int attack_samples(int ar, int ks, int block) {
    fm_rig rig;
    rig.patch(0, 7, {0, 127, 127, 127});
    rig.op_write(0, 0, 0x50, uint8_t(ks << 6 | ar));
    rig.frequency(0, 1000, block);
    rig.key(0, 0xF);
    int n = 0;
    // The cap of five million samples ends the test rather than hanging it if the envelope never
    // reaches 0.
    while (rig.chip.channel(0).op[0].attenuation > 0 && n < 5000000) {
        rig.sample();
        n++;
    }
    return n;
}

int release_samples(int rr) {
    fm_rig rig;
    rig.patch(0, 7, {0, 127, 127, 127});
    rig.op_write(0, 0, 0x80, uint8_t(rr));
    rig.frequency(0, 1000, 0);
    rig.key(0, 0xF);
    // One sample after key on lets the instant attack from patch reach full level, so the release
    // starts from the top.
    rig.sample();
    rig.key(0, 0);
    int n = 0;
    // 0x3FF is the highest attenuation, where the release ends.
    while (rig.chip.channel(0).op[0].attenuation < 0x3FF && n < 5000000) {
        rig.sample();
        n++;
    }
    return n;
}

TEST(fm_envelope, attack_and_release_halve_every_four_rates) {
    // Attack rate register r gives rate 2r (+ key scaling): two registers up
    // halves the time.
    for (int ar : {10, 12, 14, 16, 18, 20}) {
        // Doubles keep the ratio from being cut down by integer division.
        const double slow = attack_samples(ar, 0, 0), fast = attack_samples(ar + 2, 0, 0);
        EXPECT_NEAR(slow / fast, 2.0, 0.2) << ar;
    }
    // Key code 17 (F-number 1000, block 4) with key scale 3 adds 17 rates.
    EXPECT_NEAR(double(attack_samples(10, 0, 0)) / attack_samples(10, 3, 4), 19.0, 1.9);
    // With the fastest attack, the attenuation is already 0 straight after key on, so the loop
    // never runs.
    EXPECT_LE(attack_samples(31, 0, 0), 0) << "rate 62 and up are instant";
    // Release register r gives rate 4r + 2: one up halves the time.
    for (int rr : {4, 6, 8, 10, 12}) {
        const double slow = release_samples(rr), fast = release_samples(rr + 1);
        EXPECT_NEAR(slow / fast, 2.0, 0.2) << rr;
    }
}

TEST(fm_envelope, decay_stops_at_the_sustain_level) {
    fm_rig rig;
    rig.patch(0, 7, {0, 127, 127, 127});
    rig.op_write(0, 0, 0x60, 0x1A); // fast first decay
    // Sustain level 4 is attenuation 4 << 5 = 128, which the checks below allow to overshoot by up
    // to 8.
    rig.op_write(0, 0, 0x80, 0x4F); // sustain level 4: 12 dB
    rig.frequency(0, 1000, 4);
    rig.key(0, 0xF);
    for (int i = 0; i < 20000; i++)
        rig.sample();
    const auto& op = rig.chip.channel(0).op[0];
    EXPECT_EQ(op.state, ymfm::ym2612::eg_state::sustain);
    EXPECT_GE(op.attenuation, 4 << 5);
    EXPECT_LE(op.attenuation, (4 << 5) + 8);
}

TEST(fm_envelope, ssg_eg_shapes) {
    // After several cycles of the decay: repeating shapes keep coming back
    // through loud levels; held ones stay silent (attenuation 0x3FF) or loud
    // (0x200 shown inverted as 0).
    struct {
        int ssg;
        int held; // attenuation when held, -1 when repeating
    } cases[] = {
        {0x8, -1}, {0xA, -1}, {0xC, -1}, {0xE, -1}, {0x9, 0x3FF}, {0xB, 0x200}, {0xD, 0x200}, {0xF, 0x3FF},
    };
    for (auto c : cases) {
        fm_rig rig;
        rig.patch(0, 7, {0, 127, 127, 127});
        rig.op_write(0, 0, 0x60, 0x14); // 768 samples a decay
        rig.op_write(0, 0, 0x70, 0x14);
        rig.op_write(0, 0, 0x90, uint8_t(c.ssg));
        rig.frequency(0, 1000, 4);
        rig.key(0, 0xF);
        // Lets several decays go by before counting.
        for (int i = 0; i < 5000; i++)
            rig.sample();
        int loud = 0;
        for (int i = 0; i < 5000; i++)
            loud += std::abs(rig.sample().data[0]) > 4000;
        const auto& op = rig.chip.channel(0).op[0];
        if (c.held < 0) {
            EXPECT_GT(loud, 100) << std::hex << c.ssg;
            EXPECT_LT(loud, 4000) << std::hex << c.ssg;
        } else {
            EXPECT_EQ(op.attenuation, c.held) << std::hex << c.ssg;
            if (c.held == 0x200)
                EXPECT_GT(loud, 2500) << std::hex << c.ssg;
            else
                EXPECT_EQ(loud, 0) << std::hex << c.ssg;
        }
    }
}

TEST(fm_lfo, tremolo_depth_and_vibrato_spread) {
    // AMS 3 swings the level by 11.8 dB (a factor of 3.9); LFO speed 7 has a
    // 768-sample period.
    fm_rig rig;
    rig.patch(0, 7, {0, 127, 127, 127});
    // Bit 7 of the decay register turns on amplitude modulation for operator 1.
    rig.op_write(0, 0, 0x60, 0x80);
    // 0xC0 sends the channel to both sides, and 0x30 sets AMS 3.
    rig.reg(0, 0xB4, 0xF0);
    // 0x08 turns the LFO on, and 7 picks the fastest speed.
    rig.reg(0, 0x22, 0x0F);
    rig.frequency(0, 1000, 6); // about 1.7 kHz: 33 samples a cycle
    rig.key(0, 0xF);
    int lo = 1 << 20, hi = 0;
    // Forty windows of one cycle each cover 1320 samples, more than one 768-sample LFO period.
    for (int w = 0; w < 40; w++) {
        const int p = peak(rig.left(33));
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_NEAR(double(hi) / lo, 3.9, 0.4);

    // PMS 7 moves the pitch +-80 cents: the fastest and slowest stretches
    // differ by about 2^(160 / 1200) = 1.097.
    fm_rig vib;
    vib.patch(0, 7, {0, 127, 127, 127});
    // Both sides, with PMS 7 and no AMS.
    vib.reg(0, 0xB4, 0xC7);
    vib.reg(0, 0x22, 0x0F);
    vib.frequency(0, 1000, 7); // about 3.4 kHz
    vib.key(0, 0xF);
    double slow = 1e9, fast = 0;
    for (int w = 0; w < 32; w++) {
        // Thirty-two windows of 40 samples span 1280 samples, again more than one LFO period.
        const double f = measured_frequency(vib.left(40), fm_rig::sample_rate);
        slow = std::min(slow, f);
        fast = std::max(fast, f);
    }
    EXPECT_NEAR(fast / slow, 1.097, 0.03);

    // With the LFO off neither moves.
    fm_rig off;
    off.patch(0, 7, {0, 127, 127, 127});
    off.op_write(0, 0, 0x60, 0x80);
    // AMS 3 and PMS 7 are set, but register 0x22 is never written, so the LFO stays off.
    off.reg(0, 0xB4, 0xF7);
    off.frequency(0, 1000, 7);
    off.key(0, 0xF);
    off.left(100);
    // The two windows follow each other straight after the first 100 samples.
    const auto a = off.left(640), b = off.left(640);
    EXPECT_EQ(peak(a), peak(b));
    EXPECT_NEAR(measured_frequency(a, fm_rig::sample_rate), measured_frequency(b, fm_rig::sample_rate), 1.0);
}

TEST(fm_synth, channel_3_special_mode_gives_operators_their_own_pitch) {
    for (bool special : {false, true}) {
        fm_rig rig;
        rig.patch(2, 7, {0, 127, 127, 127});
        rig.frequency(2, 1000, 4);
        // The high byte is written before the low, in the same order as frequency().
        rig.reg(0, 0xAD, 0x04 << 3 | 0x02); // operator 1: F-number 0x200, block 4
        rig.reg(0, 0xA9, 0x00);
        // 0x40 turns on channel 3 special mode; 0x00 leaves all of channel 3 on the channel
        // frequency.
        rig.reg(0, 0x27, special ? 0x40 : 0x00);
        rig.key(2, 0xF);
        const double f = measured_frequency(rig.left(55556), fm_rig::sample_rate);
        // Special mode gives (0x200 << 4) / 2 = 4096 a sample, about 217 Hz; normal mode gives
        // 8000, about 423.9 Hz.
        const double expected = (special ? (0x200 << 4) / 2 : 8000) * fm_rig::sample_rate / (1 << 20);
        EXPECT_NEAR(f, expected, expected * 0.005) << special;
    }
}

TEST(fm_synth, dac_replaces_channel_6_with_a_constant) {
    fm_rig rig;
    rig.patch(5, 7, {0, 127, 127, 127});
    rig.frequency(5, 1000, 4);
    rig.key(5, 0xF);
    // Bit 7 turns the DAC on in place of channel 6.
    rig.reg(0, 0x2B, 0x80);
    for (int data : {0x80, 0xC0, 0x00, 0xFF}) {
        rig.reg(0, 0x2A, uint8_t(data));
        for (int i = 0; i < 50; i++) {
            const auto out = rig.sample();
            // The byte is centred on 128 and scaled by 64: 0xC0 gives 4096, 0x00 gives -8192 and
            // 0xFF gives 8128.
            ASSERT_EQ(out.data[0], (data - 128) * 64) << data;
            ASSERT_EQ(out.data[1], (data - 128) * 64) << data;
        }
    }
    rig.reg(0, 0x2B, 0x00);
    // With the DAC off, the keyed channel 6 tone comes back at full level.
    EXPECT_GT(peak(rig.left(200)), 8000);
}

TEST(fm_synth, pan_routes_to_one_side) {
    struct {
        uint8_t pan;
        bool left, right;
    } cases[] = {{0xC0, true, true}, {0x80, true, false}, {0x40, false, true}, {0x00, false, false}};
    for (auto c : cases) {
        fm_rig rig;
        rig.patch(4, 7, {0, 127, 127, 127});
        // Written after patch, so it replaces the 0xC0 that patch set for channel 5.
        rig.reg(1, 0xB5, c.pan);
        rig.frequency(4, 1000, 4);
        rig.key(4, 0xF);
        int l = 0, r = 0;
        for (int i = 0; i < 500; i++) {
            const auto out = rig.sample();
            l = std::max(l, std::abs(out.data[0]));
            r = std::max(r, std::abs(out.data[1]));
        }
        EXPECT_EQ(l > 0, c.left) << int(c.pan);
        EXPECT_EQ(r > 0, c.right) << int(c.pan);
    }
}

TEST(fm_synth, six_channels_sum_and_reset_silences) {
    fm_rig rig;
    for (int ch = 0; ch < 6; ch++) {
        rig.patch(ch, 7, {0, 127, 127, 127});
        rig.frequency(ch, 1000, 4);
        rig.key(ch, 0xF);
    }
    const auto v = rig.left(200);
    // All six channels are keyed before any sample, so they run in step and their peaks add up.
    EXPECT_GT(peak(v), 6 * 8100);
    EXPECT_LE(peak(v), 6 * 8191);
    // Reset silences the output and clears the key-on state of every channel.
    rig.chip.reset();
    EXPECT_EQ(peak(rig.left(200)), 0);
    for (int ch = 0; ch < 6; ch++)
        EXPECT_FALSE(rig.chip.channel(ch).op[0].keyed);
}

} // namespace
