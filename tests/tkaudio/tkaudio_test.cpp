/*
 * Tests of the sound board: its memory map and bank registers, the command latch between the
 * boards, how many output samples a run yields, FM timer stepping and resampling, and the echo
 * driver program driven directly and through the main board. sound_rig loads the driver from
 * TKAUDIO_PROGRAM_DIR with a one-sample ROM and resets the board. Each of its line steps runs the
 * board for 41 µs, appending two values per frame to out, and energy sums squared values so tests
 * can compare loudness across gains.
 */
#include "tkaudio.h"
#include "torvik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::vector<uint8_t> load_program(const char* name) {
    // A missing file reads as no bytes; the EXPECT below reports it and the padding still gives a
    // full-size image.
    std::ifstream f(std::string(TKAUDIO_PROGRAM_DIR) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    // Padded to the full 0x40000 bytes with 0xFF, the value the short-program test expects of
    // erased ROM.
    bytes.resize(0x40000, 0xFF);
    return bytes;
}

// Sample 0 of the first player: eight constant 8-bit samples at 0x1000.
std::vector<uint8_t> sample_rom() {
    std::vector<uint8_t> rom(0x8000);
    const uint8_t header[12] = {0x00, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xF8, 0x00, 0xF0, 0x00, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), rom.begin());
    // The sample data the header points at: eight bytes of 0x40 at 0x1000.
    std::fill(rom.begin() + 0x1000, rom.begin() + 0x1008, 0x40);
    return rom;
}

struct sound_rig {
    std::vector<uint8_t> program = load_program("echo_driver.bin");
    std::vector<uint8_t> pcm1 = sample_rom();
    std::vector<uint8_t> pcm2 = std::vector<uint8_t>(0x1000);
    // Declared after the three regions, so they are filled before the board is built from them.
    std::unique_ptr<tkaudio> board = std::make_unique<tkaudio>(program, pcm1, pcm2);
    std::vector<int16_t> out;

    sound_rig() { board->reset(); }
    void lines(int n) {
        // One call per 41 µs line, the line length the main-board test also assumes.
        for (int i = 0; i < n; i++) board->run(41.0, out);
    }
    double energy(size_t from = 0) const {
        double e = 0;
        for (size_t i = from; i < out.size(); i++) e += double(out[i]) * out[i];
        return e;
    }
};

}  // namespace

TEST(tkaudio_memory, map_table) {
    std::vector<uint8_t> program(0x40000);
    // A pattern that changes with both low and high address bits, so a mirror or a wrong offset
    // reads a different byte.
    for (size_t i = 0; i < program.size(); i++) program[i] = uint8_t(i * 13 + (i >> 8));
    std::vector<uint8_t> pcm1(0x400000), pcm2(0x10);
    for (size_t i = 0; i < pcm1.size(); i++) pcm1[i] = uint8_t(i ^ (i >> 16));
    tkaudio b(program, pcm1, pcm2);
    b.reset();

    EXPECT_EQ(b.read8(0x02ABCD), program[0x2ABCD]);
    // 0x080000-0x0BFFFF mirrors the upper half of ROM: 0x08ABCD reads 0x2ABCD.
    EXPECT_EQ(b.read8(0x08ABCD), program[0x2ABCD]) << "the mirror of ROM 0x20000-0x3FFFF";
    EXPECT_EQ(b.read16(0x000010), program[0x10] << 8 | program[0x11]) << "big-endian words";
    EXPECT_EQ(b.read16(0x080000), program[0x20000] << 8 | program[0x20001]);
    b.write16(0xF00010, 0xBEEF);
    EXPECT_EQ(b.read8(0xF00010), 0xBE);
    EXPECT_EQ(b.read16(0xF00010), 0xBEEF);
    b.write8(0xF0FFFF, 0x12);
    EXPECT_EQ(b.read8(0xF0FFFF), 0x12);
    b.write8(0x000010, 0x00);  // ROM ignores writes
    EXPECT_EQ(b.read8(0x10), program[0x10]);
    // Unmapped addresses read 0xFF in both bytes.
    EXPECT_EQ(b.read8(0x100000), 0xFF);
    EXPECT_EQ(b.read8(0x100001), 0xFF);
    EXPECT_EQ(b.read16(0x100000), 0xFFFF);
    EXPECT_EQ(b.read8(0xC40001), 0);
    EXPECT_EQ(b.read8(0xC60007), 0);

    b.write8(0xC50001, 0x07);
    EXPECT_EQ(b.bank1, 3u);
    // Addresses from 0x100000 up take bank1 in place of bits 20 and above: with bank 3, 0x123456
    // reads 3 × 0x100000 + 0x23456 = 0x323456, while 0x012345 is read directly.
    EXPECT_EQ(b.sample_read_pcm1(0x123456), pcm1[0x323456]);
    EXPECT_EQ(b.sample_read_pcm1(0x012345), pcm1[0x012345]);
    b.write16(0xC70000, 0x0102);
    EXPECT_EQ(b.bank2, 2u);
    EXPECT_EQ(b.sample_read_pcm2(0x5), pcm2[5]);
    // pcm2 has only 16 bytes, so 0x100 lies past its end and reads 0.
    EXPECT_EQ(b.sample_read_pcm2(0x100), 0) << "beyond the region";
    b.write8(0xC50000, 0x01);  // even: nothing
    EXPECT_EQ(b.bank1, 3u);
}

TEST(tkaudio_memory, short_program_reads_as_erased_rom) {
    std::vector<uint8_t> program = {0x12, 0x34}, pcm1, pcm2;
    tkaudio b(program, pcm1, pcm2);
    EXPECT_EQ(b.read16(0), 0x1234);
    // Beyond the two given bytes the ROM reads as erased, also through the mirror: 0x09FFFF is
    // 0x3FFFF.
    EXPECT_EQ(b.read16(0x3FFFE), 0xFFFF);
    EXPECT_EQ(b.read8(0x09FFFF), 0xFF);
}

TEST(tkaudio_latch, one_byte_a_run_held_until_read) {
    std::vector<uint8_t> program(0x40000, 0xFF), pcm1, pcm2;
    // Reset vectors pointing at a STOP loop, so the 68000 never reads the latch itself.
    const uint8_t vectors[] = {0x00, 0xF1, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
    // The second long of the vectors is the start address, 0x100, where the stop loop is copied.
    std::copy(std::begin(vectors), std::end(vectors), program.begin());
    const uint8_t stop[] = {0x4E, 0x72, 0x27, 0x00, 0x60, 0xFA};  // stop #0x2700; bra.s stop
    std::copy(std::begin(stop), std::end(stop), program.begin() + 0x100);
    tkaudio b(program, pcm1, pcm2);
    b.reset();
    std::vector<int16_t> out;
    b.to_sound = {0x11, 0x22};
    // Each run moves at most one queued byte into the latch.
    b.run(41.0, out);
    EXPECT_EQ(b.latch, 0x11);
    // Status bit 1 (0x87 here, 0x85 after the read) is set while a byte waits in the latch.
    EXPECT_EQ(b.read8(0xC20003), 0x87);
    EXPECT_EQ(b.read8(0xC20000), 0xFF) << "the even byte leaves the latch alone";
    b.run(41.0, out);
    EXPECT_EQ(b.latch, 0x11) << "the second byte waits for the read";
    EXPECT_EQ(b.read16(0xC20000), 0xFF11) << "a word read takes the latch byte";
    EXPECT_EQ(b.read8(0xC20003), 0x85);
    // After the read the latch reads 0 until the next run delivers 0x22.
    EXPECT_EQ(b.read8(0xC20001), 0);
    b.run(41.0, out);
    EXPECT_EQ(b.read8(0xC20001), 0x22);
    b.write8(0xC20001, 0x99);
    // A write to the odd latch byte lands in from_sound for the main board.
    EXPECT_EQ(b.from_sound.back(), 0x99);
}

TEST(tkaudio_run, sample_counts_follow_the_formula) {
    sound_rig rig;
    for (int i = 0; i < 1000; i++) rig.board->run(41.0, rig.out);
    // The carried fraction of 41 µs × 48 kHz = 1.968 frames a run, summed
    // in double precision as the board does, over 1000 runs.
    double carry = 0;
    size_t frames = 0;
    for (int i = 0; i < 1000; i++) {
        // Each run adds 1.968 frames to the carried fraction and emits its whole part, matching
        // the board's sum.
        const double total = 41.0 * 48000.0 / 1e6 + carry;
        frames += size_t(total);
        carry = total - double(size_t(total));
    }
    // Two values per frame in out.
    EXPECT_EQ(rig.out.size(), 2 * frames);
    // 41 ms at 48 kHz would be 1968 frames; the carried double sum ends just
    // below the last whole frame, and the formula's count is what comes out.
    EXPECT_EQ(frames, 1967u);
}

TEST(tkaudio_run, fm_timer_expires_on_the_third_sample) {
    sound_rig rig;
    rig.board->ym->timer[0] = 288;
    const double one_sample_us = 1e6 / 55555.0 + 0.001;
    // Clearing the carry makes each run of slightly more than one sample period step the FM chip
    // exactly once.
    rig.board->fm_carry = 0;
    rig.board->run(one_sample_us, rig.out);
    EXPECT_EQ(rig.board->ym->timer[0], 144);
    rig.board->run(one_sample_us, rig.out);
    EXPECT_EQ(rig.board->ym->timer[0], 0);
    rig.board->run(one_sample_us, rig.out);
    // Each sample takes 144 off the counter: 288, 144, 0, then past zero to -1 on the third.
    EXPECT_EQ(rig.board->ym->timer[0], -1);
}

TEST(tkaudio_run, constant_input_resamples_to_a_constant) {
    sound_rig rig;
    rig.board->ym->chip.write(0, 0x2B);  // DAC on
    rig.board->ym->chip.write(1, 0x80);
    rig.board->ym->chip.write(0, 0x2A);
    rig.board->ym->chip.write(1, 0xC0);  // (0xC0 - 128) × 64 = 4096
    rig.lines(50);
    // The DAC level of 4096 times the 0.3 the test expects the output to apply.
    const int16_t expected = int16_t(4096.0f * 0.3f);
    // Only the last 100 values (50 frames) are checked, after the resampler has settled on the
    // constant.
    const size_t from = rig.out.size() - 100;
    for (size_t i = from; i < rig.out.size(); i++) ASSERT_EQ(rig.out[i], expected) << i;
}

TEST(tkaudio_driver, echoes_commands_and_plays_with_the_gains) {
    sound_rig rig;
    rig.lines(4);
    EXPECT_EQ(rig.energy(), 0.0) << "silent before any command";

    rig.board->to_sound = {0x01};
    // Two lines are enough for the driver to take the command and echo it.
    rig.lines(2);
    ASSERT_EQ(rig.board->from_sound.size(), 1u);
    EXPECT_EQ(rig.board->from_sound.front(), 0x01) << "echoed";
    // out is cleared before each measurement so every energy covers the same number of lines.
    rig.out.clear();
    rig.lines(200);
    const double fm_full = rig.energy();
    EXPECT_GT(fm_full, 0.0) << "the keyed FM channel sounds";

    rig.board->music_gain = 0.5f;
    rig.out.clear();
    rig.lines(200);
    // Energy goes with the square of the gain: 0.5² = 0.25.
    EXPECT_NEAR(rig.energy() / fm_full, 0.25, 0.05) << "half the music gain, a quarter of the energy";

    rig.board->music_gain = 0.0f;
    rig.board->effects_gain = 0.0f;
    rig.out.clear();
    rig.lines(50);
    EXPECT_EQ(rig.energy(), 0.0) << "both gains 0: silence";

    // The sample voice plays on the first player, which the music gain scales.
    rig.board->ym->chip.write(0, 0x28);
    rig.board->ym->chip.write(1, 0x00);  // FM key off
    rig.board->to_sound = {0x02};
    rig.board->music_gain = 1.0f;
    rig.lines(2);
    EXPECT_EQ(rig.board->from_sound.back(), 0x02);
    rig.board->effects_gain = 1.0f;
    rig.lines(400);  // FM release
    rig.board->music_gain = 0.0f;
    rig.out.clear();
    rig.lines(50);
    const double effects_only = rig.energy();
    rig.board->music_gain = 1.0f;
    rig.out.clear();
    rig.lines(50);
    EXPECT_GT(rig.energy(), 0.0) << "the sample voice sounds";
    // The +1.0 keeps the bound meaningful when the sample voice's energy is zero.
    EXPECT_LT(effects_only, 1e-3 * rig.energy() + 1.0) << "the first player follows the music gain only";
}

TEST(tkaudio_board, commands_round_trip_through_the_main_board_latch) {
    torvik::regions r;
    r.sndcpu = load_program("echo_driver.bin");
    r.pcm1 = sample_rom();
    torvik b(std::move(r));
    b.create_sound_board();
    b.reset();
    // Interrupts are masked so native_run polls the latch status directly.
    b.irq_mask = 0x00;
    int sent_line = -1, echoed_line = -1, line_no = 0;
    // Records the current line so native_run knows when to send and when the echo came.
    b.line_hook = [&](int line) { line_no = line; };
    b.native_run = [&](int) {
        if (sent_line < 0 && line_no == 10) {
            b.write8(0xC40000, 0x01);
            sent_line = line_no;
        }
        // Bit 1 of the status word means a reply waits; the reply reads as 0xFF in the upper byte
        // with the echoed 0x01 below.
        if (echoed_line < 0 && (b.read16(0xC40002) & 0x02)) {
            EXPECT_EQ(b.read16(0xC40000), 0xFF01);
            echoed_line = line_no;
        }
    };
    b.run_frame();
    ASSERT_GE(sent_line, 0);
    ASSERT_GE(echoed_line, 0) << "the echo came back within the frame";
    // 5120 cycles to reach the sound board, then it is taken at once.
    EXPECT_GE(echoed_line - sent_line, 7);
    EXPECT_LE(echoed_line - sent_line, 10);
    // 424 lines × 41 µs at 48 kHz is 834.6 frames, 834 whole, two values each.
    EXPECT_EQ(b.samples.size(), 2u * 834) << "424 lines of 41 µs at 48 kHz";
    double e = 0;
    for (int16_t s : b.samples) e += double(s) * s;
    EXPECT_GT(e, 0.0) << "the tone reached the board's sample vector";
}
