/*
 * Tests multipcm_device through pcm_rig, which owns a 32 KB ROM, writes 12-byte sample headers
 * into it and drives the device through its write offsets. Calls run in a fixed order: header or
 * constant fills the ROM, play or reg programs a voice, and run renders stereo samples into left
 * and right. play keys the voice on last, after sample, pitch and level are set. The tests cover
 * the tables device_start builds, register decoding, pitch steps, and rendered output: looping,
 * 12-bit unpacking, pan, envelope stages, level ramps, LFOs, mixing, reset and reads past the ROM.
 * Each test builds its own rig, so no state carries between them.
 */
#include "multipcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Fields of one sample header; header() packs them into ROM bytes. The defaults describe an 8-bit
// sample at 0x1000, eight samples long, looping from 0, with attack, key rate scale and release
// all 15.
struct header_t {
    uint32_t start = 0x1000;
    bool twelve_bit = false;
    uint16_t loop = 0;
    uint16_t end = 8;
    uint8_t lfo_vib = 0;
    uint8_t attack = 15, decay1 = 0, decay_level = 0, decay2 = 0;
    uint8_t key_rate_scale = 15, release = 15;
    uint8_t am = 0;
};

struct pcm_rig {
    // 32 KB. Headers sit at the start of the ROM and sample data defaults to 0x1000.
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x8000);
    // The clock is 10 MHz. The reader returns 0 for any address past the ROM, which the last test
    // relies on. rom is declared before dev, so it exists when dev is built.
    multipcm_device dev{10000000, [this](uint32_t a) -> uint8_t { return a < rom.size() ? rom[a] : 0; }};

    // device_start runs before any test writes, so the tables and the 28 voices are ready.
    pcm_rig() { dev.device_start(); }
    pcm_rig(const pcm_rig&) = delete; // the reader points at this rig's ROM

    // Sample 0 as a constant, so the output follows level, pan and envelope.
    void constant(const header_t& h = header_t{}) {
        // Eight 0x40 bytes read as 8-bit samples give 0x4000 each, bytes times 256 as the looping
        // test shows. The sample is therefore constant, and the output changes only with level,
        // pan and envelope.
        header(0, h);
        for (int i = 0; i < 8; i++)
            rom[h.start + size_t(i)] = 0x40;
    }

    // Header n lives at 12 * n. Byte 0 holds start bits 16-21, with 0x40 marking 12-bit data. The
    // end is stored as 0x10000 minus the length, so end 8 becomes 0xFFF8. Bytes 8-10 each pack two
    // 4-bit values, the first in the high nibble.
    void header(uint32_t n, const header_t& h) {
        uint8_t* b = &rom[12 * n];
        b[0] = uint8_t((h.start >> 16) & 0x3F) | (h.twelve_bit ? 0x40 : 0);
        b[1] = uint8_t(h.start >> 8);
        b[2] = uint8_t(h.start);
        b[3] = uint8_t(h.loop >> 8);
        b[4] = uint8_t(h.loop);
        const uint16_t end = uint16_t(0x10000 - h.end);
        b[5] = uint8_t(end >> 8);
        b[6] = uint8_t(end);
        b[7] = h.lfo_vib;
        b[8] = uint8_t(h.attack << 4 | h.decay1);
        b[9] = uint8_t(h.decay_level << 4 | h.decay2);
        b[10] = uint8_t(h.key_rate_scale << 4 | h.release);
        b[11] = h.am;
    }

    // Each block of eight codes holds seven voices, and the eighth code selects none. Voice 13 is
    // code 1 * 8 + 6 = 14, and voice 14 is code 16.
    static uint8_t code(int voice) { return uint8_t((voice / 7) * 8 + voice % 7); }

    // Offset 1 picks the voice, offset 2 the register, and offset 0 carries the data.
    void reg(int voice, int r, uint8_t data) {
        dev.write(1, code(voice));
        dev.write(2, uint8_t(r));
        dev.write(0, data);
    }

    // Sample 0 at octave 1, F-number 0 (one sample per output sample), full
    // level, centre pan, keyed.
    void play(int voice, uint8_t pan = 0) {
        // Register 0's high nibble is the pan. Registers 1 and 2 choose sample 0 and F-number 0,
        // and register 3 = 0x10 gives octave 1. Register 5 = 0x01 sets level 0 at once. The key on
        // through register 4 bit 7 comes last, after sample, pitch and level are in place.
        reg(voice, 0, uint8_t(pan << 4));
        reg(voice, 1, 0);
        reg(voice, 2, 0);
        reg(voice, 3, 0x10);
        reg(voice, 5, 0x01);
        reg(voice, 4, 0x80);
    }

    std::vector<int16_t> left, right;
    void run(int n) {
        // Both buffers are resized and zeroed on every call, so they hold only the last n samples.
        left.assign(size_t(n), 0);
        right.assign(size_t(n), 0);
        dev.generate(left.data(), right.data(), n);
    }
};

TEST(multipcm_tables, spot_values) {
    pcm_rig rig;
    const auto& d = rig.dev;
    // The clock divided by 224: 10 MHz gives about 44643 Hz.
    EXPECT_FLOAT_EQ(d.rate, 10000000.0f / 224);
    EXPECT_EQ(d.freq_table[0], 182857136u); // the rate in 20.12, octave 1
    EXPECT_EQ(d.freq_table[512], 274285696u);
    EXPECT_EQ(d.freq_table[1023], 365535712u);

    struct {
        int tl, pan, left, right;
    } pans[] = {
        {0, 0, 1024, 1024}, {0, 1, 724, 1024}, {0, 6, 128, 1024}, {0, 7, 0, 1024},  {0, 8, 0, 0},
        {0, 9, 1024, 0},    {0, 15, 1024, 724}, {0, 10, 1024, 128}, {16, 0, 513, 513}, {127, 0, 4, 4},
    };
    // Index = total level in bits 0-6 plus pan from bit 7 up. Pans 1-7 cut the left, 9-15 the
    // right, and 8 mutes both. Level 16 roughly halves both sides (1024 to 513).
    for (auto p : pans) {
        EXPECT_EQ(d.left_table[size_t(p.tl | p.pan << 7)], p.left) << p.tl << " " << p.pan;
        EXPECT_EQ(d.right_table[size_t(p.tl | p.pan << 7)], p.right) << p.tl << " " << p.pan;
    }

    EXPECT_EQ(d.gain_table[0], 0);
    EXPECT_EQ(d.gain_table[512], 16);
    EXPECT_EQ(d.gain_table[1023], 4052);

    // Rates 0-3 leave the envelope unmoved.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(d.attack_table[size_t(i)], 0);
        EXPECT_EQ(d.decay_table[size_t(i)], 0);
    }
    EXPECT_EQ(d.attack_table[4], 244);
    EXPECT_EQ(d.decay_table[4], 17);
    EXPECT_EQ(d.attack_table[32], 31298);
    EXPECT_EQ(d.decay_table[32], 2184);
    EXPECT_EQ(d.attack_table[62], 3381651);
    EXPECT_EQ(d.decay_table[62], 236011);
    EXPECT_EQ(d.attack_table[63], 0x4000000);
    // Per-sample level ramp steps: 152 down and 76 up, as level_ramps uses.
    EXPECT_EQ(d.tl_steps[0], -152);
    EXPECT_EQ(d.tl_steps[1], 76);

    const int pitch_wave[][2] = {{0, 128}, {63, 254}, {64, 255}, {127, 129}, {128, 128}, {191, 2}, {192, 1}, {255, 127}};
    for (auto w : pitch_wave)
        EXPECT_EQ(d.pitch_lfo_wave[size_t(w[0])], w[1]) << w[0];
    const int am_wave[][2] = {{0, 255}, {127, 1}, {128, 0}, {255, 254}};
    for (auto w : am_wave)
        EXPECT_EQ(d.am_lfo_wave[size_t(w[0])], w[1]) << w[0];

    // At wave value 128 the pitch scale is 256 (unity) for every depth, and so is the AM scale at
    // 0. Depth 7 spans 244 to 267 in pitch and falls to 16 in AM, the values the LFO test relies
    // on.
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(d.pitch_scale[size_t(k)][128], 256) << k;
        EXPECT_EQ(d.am_scale[size_t(k)][0], 256) << k;
    }
    EXPECT_EQ(d.pitch_scale[0][0], 256);
    EXPECT_EQ(d.pitch_scale[7][255], 267);
    EXPECT_EQ(d.pitch_scale[7][0], 244);
    EXPECT_EQ(d.am_scale[7][255], 16);

    ASSERT_EQ(d.voices.size(), 28u);
    for (const auto& v : d.voices)
        EXPECT_FALSE(v.playing);
}

TEST(multipcm_registers, voice_select_codes) {
    struct {
        uint8_t code;
        int voice;
    } cases[] = {{0, 0},   {6, 6},   {7, -1},  {8, 7},   {14, 13},  {15, -1},
                 {16, 14}, {22, 20}, {23, -1}, {24, 21}, {30, 27},  {31, -1},
                 {0x21, 1}};
    // A fresh rig for each code, then 0x50 goes to register 0. Only the selected voice may take
    // it; codes 7, 15, 23 and 31 select -1, so no voice does. 0x21 selecting voice 1 shows the
    // upper code bits are masked off.
    for (auto c : cases) {
        pcm_rig rig;
        rig.dev.write(1, c.code);
        EXPECT_EQ(rig.dev.cur_slot, c.voice) << int(c.code);
        rig.dev.write(2, 0);
        rig.dev.write(0, 0x50);
        for (int v = 0; v < 28; v++)
            EXPECT_EQ(rig.dev.voices[size_t(v)].regs[0], v == c.voice ? 0x50 : 0) << int(c.code) << " " << v;
    }
    // Register numbers above 10 are ignored; offset 3 does nothing; reads are 0.
    pcm_rig rig;
    // Writes to register 11 and to offset 3 must leave all of voice 0's registers zero.
    rig.dev.write(1, 0);
    rig.dev.write(2, 11);
    rig.dev.write(0, 0xFF);
    rig.dev.write(3, 0xFF);
    for (uint8_t r : rig.dev.voices[0].regs)
        EXPECT_EQ(r, 0);
    for (int offset = 0; offset < 4; offset++)
        EXPECT_EQ(rig.dev.read(offset), 0);
}

TEST(multipcm_registers, sample_header_and_high_sample_numbers) {
    pcm_rig rig;
    header_t h256;
    h256.start = 0x2ABCDE;
    h256.twelve_bit = true;
    h256.loop = 0x1234;
    h256.end = 0x2000;
    h256.lfo_vib = 0x3A;
    h256.attack = 12, h256.decay1 = 3, h256.decay_level = 5, h256.decay2 = 6;
    h256.key_rate_scale = 2, h256.release = 9, h256.am = 4;
    // Sample 256 needs bit 0 of register 2 as the sample number's ninth bit.
    rig.header(256, h256);
    header_t h0;
    h0.start = 0x111;
    rig.header(0, h0);

    rig.reg(3, 1, 0); // bit 0 of register 2 clear: sample 0
    EXPECT_EQ(rig.dev.voices[3].sample.start, 0x111u);
    // Register 2 sets that bit but changes only the pitch. The header loads at the next register 1
    // write.
    rig.reg(3, 2, 0x01);
    EXPECT_EQ(rig.dev.voices[3].sample.start, 0x111u) << "register 2 alone changes only the pitch";
    EXPECT_EQ(rig.dev.voices[3].fnum, 0);
    rig.reg(3, 1, 0);
    const auto& v = rig.dev.voices[3];
    EXPECT_EQ(v.sample.start, 0x2ABCDEu);
    // Format bit 4 marks 12-bit data.
    EXPECT_EQ(v.sample.format & 4, 4);
    EXPECT_EQ(v.sample.loop, 0x1234);
    EXPECT_EQ(v.sample.end, 0x2000u);
    // Header bytes 8-10 land in regs 7-9: 0xC3 is attack 12 with decay1 3, 0x56 is decay level 5
    // with decay2 6, and 0x29 is key rate scale 2 with release 9. Bytes 7 and 11 go to regs 6 and
    // 10.
    EXPECT_EQ(v.regs[7], 0xC3);
    EXPECT_EQ(v.regs[8], 0x56);
    EXPECT_EQ(v.regs[9], 0x29);
    EXPECT_EQ(v.regs[6], 0x3A);
    EXPECT_EQ(v.regs[10], 4);
    // lfo_vib 0x3A splits into LFO frequency 0x3A >> 3 = 7 and pitch depth 0x3A & 7 = 2. The AM
    // depth comes from byte 11.
    EXPECT_EQ(v.pitch_lfo.depth, 2);
    EXPECT_EQ(v.am_lfo.depth, 4);
    EXPECT_EQ(v.lfo_freq, 7);
    EXPECT_EQ(v.pitch_lfo.phase_step, 10); // 7.066 Hz
    // The envelope rates follow the header at the next key on.
    EXPECT_EQ(v.env.dl, 0);
    rig.reg(3, 4, 0x80);
    // Decay level 5 shows up as dl 10 only once register 4 keys the voice on.
    EXPECT_EQ(v.env.dl, 10);
    // Key scaling c = 2 * (octave 0 + scale 2) = 4, plus 4 per rate step.
    EXPECT_EQ(v.env.ar, rig.dev.attack_table[52]);
    EXPECT_EQ(v.env.d1r, rig.dev.decay_table[16]);
    EXPECT_EQ(v.env.rr, rig.dev.decay_table[40]);
}

// Register 3's high nibble is a signed octave (0xF0 is -1, 0x90 is -7) and its low nibble the
// F-number's top four bits. Register 2's top six bits are the rest, so 0xFC with 0x7F is octave 7,
// F-number 15 << 6 | 63 = 1023. The step has 12 fractional bits, so 4096 advances one sample per
// output.
TEST(multipcm_registers, pitch_steps) {
    struct {
        uint8_t r2, r3;
        uint32_t step;
    } cases[] = {
        {0x00, 0x10, 4096},    // octave 1, F-number 0: one sample each
        {0x00, 0x18, 6144},    // F-number 512: a fifth up
        {0x00, 0x20, 8192},    // octave 2
        {0x00, 0x00, 2048},    // octave 0 halves octave 1
        {0x00, 0xF0, 1024},    // octave -1
        {0x00, 0x80, 524288},  // octave 8 (2^7)
        {0x00, 0x90, 15},      // octave -7: 16, less the truncation of s / rate
        {0xFC, 0x7F, 524032},  // octave 7, F-number 1023: past 32 bits, not wrapped
    };
    for (auto c : cases) {
        pcm_rig rig;
        rig.reg(0, 2, c.r2);
        rig.reg(0, 3, c.r3);
        EXPECT_EQ(rig.dev.voices[0].step, c.step) << std::hex << int(c.r3);
    }
}

TEST(multipcm_play, looping_samples_at_pitch_one_to_one) {
    // Output k holds sample k - 1 (whole steps never interpolate), looping
    // from sample 2 after sample 7, scaled by the full envelope gain.
    const int16_t twelve[8] = {0x1240, 0x5630, -0x7FF0, 0x0010, -0x0010, 0x7FF0, 0x2340, -0x1230};
    for (bool is_twelve : {true, false}) {
        pcm_rig rig;
        header_t h;
        h.twelve_bit = is_twelve;
        h.loop = 2;
        h.end = 8;
        rig.header(0, h);
        std::vector<int> samples;
        if (is_twelve) {
            // Three bytes hold two 12-bit samples. The first byte is a's top eight bits. The
            // middle byte has a's bits 4-7 in its low nibble and b's bits 4-7 in its high nibble.
            // The last byte is b's top eight bits.
            for (int i = 0; i < 8; i += 2) {
                const uint16_t a = uint16_t(twelve[i]), b = uint16_t(twelve[i + 1]);
                rig.rom[h.start + 3 * (i / 2)] = uint8_t(a >> 8);
                rig.rom[h.start + 3 * (i / 2) + 1] = uint8_t(((a >> 4) & 0x0F) | (b & 0xF0));
                rig.rom[h.start + 3 * (i / 2) + 2] = uint8_t(b >> 8);
                samples.push_back(twelve[i]);
                samples.push_back(twelve[i + 1]);
            }
        } else {
            const int8_t bytes[8] = {10, -20, 127, -128, 0, 55, -1, 64};
            for (int i = 0; i < 8; i++) {
                rig.rom[h.start + size_t(i)] = uint8_t(bytes[i]);
                // 8-bit samples scale by 256.
                samples.push_back(bytes[i] * 256);
            }
        }
        rig.play(0);
        rig.run(40);
        // The full envelope's gain, gain_table[1023] / 4096 = 4052 / 4096.
        const double gain = rig.dev.gain_table[1023] / 4096.0;
        EXPECT_EQ(rig.left[0], 0);
        for (int k = 1; k < 40; k++) {
            // Output 0 is silent. Output k plays sample k - 1 for the first eight, then loops over
            // samples 2-7: k = 9 plays 2, and k = 15 plays 2 again.
            const int index = k - 1 < 8 ? k - 1 : 2 + (k - 1 - 8) % 6;
            EXPECT_NEAR(rig.left[size_t(k)], samples[size_t(index)] * gain, 2) << is_twelve << " " << k;
            // Centre pan puts equal values on both sides.
            EXPECT_EQ(rig.left[size_t(k)], rig.right[size_t(k)]);
        }
    }
}

TEST(multipcm_play, twelve_bit_pair_decodes_from_three_bytes) {
    pcm_rig rig;
    header_t h;
    h.twelve_bit = true;
    h.end = 2;
    rig.header(0, h);
    rig.rom[h.start] = 0x12;
    rig.rom[h.start + 1] = 0x34;
    rig.rom[h.start + 2] = 0x56;
    rig.play(0);
    rig.run(3);
    const double gain = rig.dev.gain_table[1023] / 4096.0;
    // 0x12 << 8 | (0x34 & 0x0F) << 4 = 0x1240, and 0x56 << 8 | (0x34 & 0xF0) = 0x5630.
    EXPECT_NEAR(rig.left[1], 0x1240 * gain, 2);
    EXPECT_NEAR(rig.left[2], 0x5630 * gain, 2);
}


TEST(multipcm_play, pan_sides) {
    struct {
        uint8_t pan;
        bool left, right;
    } cases[] = {{0, true, true}, {7, false, true}, {8, false, false}, {9, true, false}, {3, true, true}};
    for (auto c : cases) {
        pcm_rig rig;
        rig.constant();
        rig.play(0, c.pan);
        rig.run(10);
        EXPECT_EQ(rig.left[9] != 0, c.left) << int(c.pan);
        EXPECT_EQ(rig.right[9] != 0, c.right) << int(c.pan);
    }
}

TEST(multipcm_play, key_off_stops_or_fades) {
    for (uint8_t release : {15, 8}) {
        header_t h;
        h.release = release;
        pcm_rig rig;
        rig.constant(h);
        rig.play(0);
        rig.run(10);
        rig.reg(0, 4, 0x00);
        // Release 15 stops the voice at key off, so the next run is silent from its first sample.
        // Release 8 keeps it playing and audible ten samples on.
        EXPECT_EQ(rig.dev.voices[0].playing, release != 15);
        rig.run(10);
        if (release == 15)
            EXPECT_EQ(rig.left[0], 0);
        else
            EXPECT_NE(rig.left[9], 0);
    }
}

TEST(multipcm_play, release_lasts_the_table_time) {
    // Key rate scale 15 and release 8 take entry 32 (48.62 ms at 44.1 kHz,
    // times 14.32833): the level falls from 0x3FF0000 by 2184 a sample.
    header_t h;
    h.release = 8;
    pcm_rig rig;
    rig.constant(h);
    rig.play(0);
    rig.run(4);
    rig.reg(0, 4, 0x00);
    int n = 0;
    while (rig.dev.voices[0].playing && n < 100000) {
        rig.run(1);
        n++;
    }
    // The ceiling of 0x3FF0000 / 2184 is 30698 samples. The next check ties this to the table
    // time, about 30722 samples, within 0.2%.
    EXPECT_EQ(n, (0x3FF0000 + 2183) / 2184);
    EXPECT_NEAR(n, 48.62 * 14.32833 * 44.1, 48.62 * 14.32833 * 44.1 * 0.002);
    EXPECT_EQ(rig.left[0], 0);
}

TEST(multipcm_play, decay_stages_follow_the_decay_level) {
    // First decay until the level's top 4 bits reach 15 - decay level, then
    // the second decay rate takes over.
    header_t h;
    h.decay1 = 10;
    h.decay_level = 4;
    h.decay2 = 1;
    pcm_rig rig;
    rig.constant(h);
    rig.play(0);
    rig.run(1);
    EXPECT_EQ(rig.dev.voices[0].env.state, gew_pcm_device::eg_state::decay1);
    int n = 0;
    while (rig.dev.voices[0].env.state == gew_pcm_device::eg_state::decay1 && n < 1000000) {
        rig.run(1);
        n++;
    }
    EXPECT_EQ(rig.dev.voices[0].env.state, gew_pcm_device::eg_state::decay2);
    EXPECT_EQ(rig.dev.voices[0].env.volume >> 22, 11);
    const int32_t d1r = rig.dev.decay_table[40];
    // Steps from 0x3FF0000 until the level falls below 12 << 22, where its top bits read 11 = 15 -
    // 4. Entry 40 is 4 * decay1 10 at key rate scale 15.
    EXPECT_EQ(n, (0x3FF0000 - (12 << 22) + d1r) / d1r);
}

TEST(multipcm_play, level_ramps) {
    pcm_rig rig;
    rig.constant();
    rig.play(0);
    // tl holds the level with 12 fractional bits.
    EXPECT_EQ(rig.dev.voices[0].tl, 0u);
    // 0xFE: target 0xFE >> 1 = 127 with bit 0 clear, so the level ramps instead of jumping.
    rig.reg(0, 5, 0xFE); // towards 127 at 76 a sample
    int n = 0;
    while ((rig.dev.voices[0].tl >> 12) != 127 && n < 100000) {
        rig.run(1);
        n++;
    }
    // 127 * 4096 / 76 = 6844.6, so 6845 samples.
    EXPECT_EQ(n, 6845);
    rig.run(100);
    EXPECT_EQ(rig.dev.voices[0].tl >> 12, 127u);
    rig.reg(0, 5, 0x00); // back down at 152 a sample
    EXPECT_EQ(rig.dev.voices[0].tl_step, -152);
    n = 0;
    while ((rig.dev.voices[0].tl >> 12) != 0 && n < 100000) {
        rig.run(1);
        n++;
    }
    // 127 * 4096 / 152 is about 3422 samples.
    EXPECT_NEAR(n, 127 * 4096 / 152, 30);
    rig.reg(0, 5, 0x81); // immediate
    // 0x81 >> 1 = 64 with bit 0 set, so the level is placed without a ramp.
    EXPECT_EQ(rig.dev.voices[0].tl, 64u << 12);
}

TEST(multipcm_play, tremolo_and_vibrato) {
    // Tremolo depth 7 (24 dB) on a constant sample; vibrato depth 7 (+-79
    // cents) on the play position. LFO speed 7: 6554 samples a cycle.
    header_t h;
    h.lfo_vib = 0x38 | 7;
    h.am = 7;
    h.loop = 0;
    pcm_rig rig;
    rig.constant(h);
    rig.play(0);
    int lo = 1 << 20, hi = 0;
    // 70 windows of 100 samples cover 7000 samples, more than one 6554-sample cycle, so both
    // extremes are reached.
    for (int w = 0; w < 70; w++) {
        rig.run(100);
        lo = std::min<int>(lo, rig.left[99]);
        hi = std::max<int>(hi, rig.left[99]);
    }
    // The AM scale at depth 7 runs from 256 down to 16, about a 16:1 swing.
    EXPECT_NEAR(double(hi) / lo, 256.0 / 16.3, 1.5);

    // Vibrato alone, on a long sample so the position never loops.
    header_t v;
    v.lfo_vib = 0x38 | 7;
    // end 0xF000 keeps the play position from reaching the end within 7000 samples.
    v.end = 0xF000;
    pcm_rig vib;
    vib.constant(v);
    vib.play(0);
    uint32_t slow = ~0u, fast = 0;
    for (int w = 0; w < 70; w++) {
        const uint32_t before = vib.dev.voices[0].offset;
        vib.run(100);
        const uint32_t moved = vib.dev.voices[0].offset - before;
        slow = std::min(slow, moved);
        fast = std::max(fast, moved);
    }
    // Each 100-sample advance lies between the pitch_scale[7] extremes, 244 and 267 out of 256.
    EXPECT_NEAR(double(fast) / (100 * 4096), 267.0 / 256, 0.01);
    EXPECT_NEAR(double(slow) / (100 * 4096), 244.0 / 256, 0.01);
}

TEST(multipcm_play, all_voices_mix_and_clip) {
    pcm_rig rig;
    rig.constant();
    for (int v = 0; v < 28; v++)
        rig.play(v);
    rig.run(4);
    EXPECT_EQ(rig.left[3], 32767); // 28 x ~4050 clips
    pcm_rig one;
    one.constant();
    one.play(0);
    one.run(4);
    // One voice gives 0x4000 * 4052 / 4096, about 16208.
    EXPECT_NEAR(one.left[3], 0x4000 * one.dev.gain_table[1023] / 4096.0, 2);
}

TEST(multipcm_play, reset_stops_voices_and_keeps_the_sample) {
    pcm_rig rig;
    rig.constant();
    rig.play(5);
    rig.run(4);
    ASSERT_NE(rig.left[3], 0);
    rig.dev.reset();
    rig.run(4);
    for (int16_t s : rig.left)
        EXPECT_EQ(s, 0);
    // Keying register 4 alone restarts the voice, since reset keeps the loaded sample header.
    rig.reg(5, 4, 0x80);
    rig.run(4);
    EXPECT_NE(rig.left[3], 0);
    EXPECT_EQ(rig.dev.voices[5].sample.start, 0x1000u);
}

TEST(multipcm_play, reads_beyond_the_rom_give_silence) {
    pcm_rig rig;
    header_t h;
    h.start = 0x3FFFF0; // past the 32 KB test ROM
    h.end = 0x100;
    rig.header(0, h);
    rig.play(0);
    // The reader gives 0 past 32 KB. 64 outputs don't reach the 0x100 end, so the voice is still
    // playing.
    rig.run(64);
    for (int16_t s : rig.left)
        EXPECT_EQ(s, 0);
    EXPECT_TRUE(rig.dev.voices[0].playing);
}

} // namespace
