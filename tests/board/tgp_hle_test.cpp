// The high-level geometry path driven through the board's ports exactly as
// the V60 drives it: each FIFO word as a low then a high halfword write.
#include "board_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// Results are compared as raw bit patterns, so 0 versus -0 and NaN payloads both count.
uint32_t f2w(float f) { return std::bit_cast<uint32_t>(f); }
// The function number occupies bit 23 and up; for example, cmd(0x0a) is 0x05000000.
uint32_t cmd(unsigned n) { return uint32_t(n) << 23; }
const float nan_f = std::numeric_limits<float>::quiet_NaN();

// Each driver owns a freshly reset plain board. push writes the low half at 0xD80000 and then the
// high half at 0xD80002; the high write is what queues the word.
struct tgp_driver {
    std::unique_ptr<torvik> b = make_plain_board();
    tgp_driver() { b->reset(); }

    void push(uint32_t w) {
        b->write16(0xD80000, uint16_t(w));
        b->write16(0xD80002, uint16_t(w >> 16));
    }
    void send(std::initializer_list<uint32_t> words) {
        for (uint32_t w : words) push(w);
    }
    // Reads the low half first and then the high half, the same order push uses.
    uint32_t pop() {
        const uint32_t lo = b->read16(0xD80000);
        return lo | uint32_t(b->read16(0xD80002)) << 16;
    }
    // Each pop removes one word from tgp_out, so the loop ends once the queue is empty.
    std::vector<uint32_t> drain() {
        std::vector<uint32_t> out;
        while (!b->tgp_out.words.empty()) out.push_back(pop());
        return out;
    }
};

struct fn_case {
    const char* what;
    std::vector<uint32_t> words;
    std::vector<uint32_t> expected;
};

}  // namespace

TEST(tgp_hle, function_results_bit_for_bit) {
    // Division is computed as a times 1/b, and dividing by 0 or -0 gives 0. Angles are returned as
    // 16-bit turn fractions sign-extended to 32 bits: 0x4000 is a quarter turn, and 0x8000 becomes
    // 0xFFFF8000. sin and cos use only the low 16 bits of their parameter.
    const fn_case cases[] = {
        {"add", {cmd(0x00), f2w(1.5f), f2w(2.25f)}, {f2w(3.75f)}},
        {"sub", {cmd(0x01), f2w(1.0f), f2w(3.0f)}, {f2w(-2.0f)}},
        {"mul", {cmd(0x02), f2w(-2.0f), f2w(3.0f)}, {f2w(-6.0f)}},
        {"div by 4", {cmd(0x03), f2w(1.0f), f2w(4.0f)}, {f2w(0.25f)}},
        {"div by 0", {cmd(0x03), f2w(1.0f), f2w(0.0f)}, {0}},
        {"div by -0", {cmd(0x03), f2w(1.0f), f2w(-0.0f)}, {0}},
        {"div is a times 1/b", {cmd(0x03), f2w(10.0f), f2w(3.0f)}, {f2w(10.0f * (1.0f / 3.0f))}},
        {"angle (1,0)", {cmd(0x0a), f2w(1), f2w(0)}, {0}},
        {"angle (-1,0)", {cmd(0x0a), f2w(-1), f2w(0)}, {0xFFFF8000}},
        {"angle (0,1)", {cmd(0x0a), f2w(0), f2w(1)}, {0x4000}},
        {"angle (0,-1)", {cmd(0x0a), f2w(0), f2w(-1)}, {0xFFFFC000}},
        {"angle (0,0)", {cmd(0x0a), f2w(0), f2w(0)}, {0}},
        {"angle (1,1)", {cmd(0x0a), f2w(1), f2w(1)}, {0x2000}},
        {"angle (-1,-1)", {cmd(0x0a), f2w(-1), f2w(-1)}, {0xFFFFA000}},
        {"angle (NaN,0)", {cmd(0x0a), f2w(nan_f), f2w(0)}, {0xFFFF8000}},
        {"angle (0,NaN)", {cmd(0x0a), f2w(0), f2w(nan_f)}, {0xFFFFC000}},
        {"angle (NaN,1) is defined", {cmd(0x0a), f2w(nan_f), f2w(1)}, {0}},
        {"angle of delta", {cmd(0x0f), f2w(3), f2w(5), f2w(2), f2w(4)}, {0x2000}},
        {"sin quarter", {cmd(0x1b), 0x4000}, {f2w(1.0f)}},
        {"sin only low 16 bits", {cmd(0x1b), 0x00014000}, {f2w(1.0f)}},
        {"sin eighth", {cmd(0x1b), 0x2000}, {f2w(0.70710677f)}},
        {"sin half turn", {cmd(0x1b), 0x8000}, {f2w(0.0f)}},
        {"sin -quarter", {cmd(0x1b), 0xC000}, {f2w(-1.0f)}},
        {"cos -quarter", {cmd(0x1c), 0xC000}, {f2w(0.0f)}},
        {"cos quarter", {cmd(0x1c), 0x4000}, {f2w(0.0f)}},
        {"cos half turn", {cmd(0x1c), 0x8000}, {f2w(-1.0f)}},
        {"cos 0", {cmd(0x1c), 0}, {f2w(1.0f)}},
        {"v sin 0 of NaN", {cmd(0x1d), 0, f2w(nan_f)}, {f2w(0.0f * nan_f)}},
        {"v sin quarter", {cmd(0x1d), 0x4000, f2w(-7.5f)}, {f2w(-7.5f)}},
        {"v cos half", {cmd(0x1e), 0x8000, f2w(2.0f)}, {f2w(-2.0f)}},
        {"distance3", {cmd(0x1f), f2w(1), f2w(2), f2w(3), f2w(4), f2w(6), f2w(3)}, {f2w(5.0f)}},
        {"sqrt", {cmd(0x2d), f2w(16.0f)}, {f2w(4.0f)}},
        {"distance2", {cmd(0x43), f2w(0), f2w(0), f2w(3), f2w(4)}, {f2w(5.0f)}},
        {"polar offset", {cmd(0x47), 0x4000, f2w(2), f2w(10), f2w(20)}, {f2w(2), f2w(0), f2w(12), f2w(20)}},
        {"closest at rest", {cmd(0x48), f2w(0), f2w(0), f2w(3), f2w(3), f2w(0), f2w(0), f2w(4), f2w(4),
                             f2w(0), f2w(0), f2w(0), f2w(0)}, {f2w(5.0f)}},
        {"closest midway", {cmd(0x48), f2w(0), f2w(2), f2w(1), f2w(1), f2w(0), f2w(0), f2w(1), f2w(1),
                            f2w(0), f2w(0), f2w(0), f2w(0)}, {f2w(1.0f)}},
        {"closest after time 1", {cmd(0x48), f2w(0), f2w(1), f2w(5), f2w(5), f2w(0), f2w(0), f2w(0), f2w(0),
                                  f2w(0), f2w(0), f2w(0), f2w(0)}, {f2w(4.0f)}},
        {"zero reply 6", {cmd(0x2a), 1, 2, 3}, {0, 0, 0, 0, 0, 0}},
        {"zero reply 4", {cmd(0x2b), 1, 2, 3, 4, 5, 6}, {0, 0, 0, 0}},
        {"minus one", {cmd(0x32), 1, 2, 3}, {0xBF800000}},
        {"discards", {cmd(0x31), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, cmd(0x5c), 1, 2, 3, 4, cmd(0x5d), 1,
                      cmd(0x5e), 1, cmd(0x50), cmd(0x63)}, {}},
        {"table record is zeros", {cmd(0x18), 3}, std::vector<uint32_t>(12, 0)},
        {"table centre is zeros", {cmd(0x2c), 3}, {0, 0, 0}},
        {"table attribute is zero", {cmd(0x30), 3}, {0}},
        {"identity transform", {cmd(0x1a), f2w(1), f2w(2), f2w(3)}, {f2w(1), f2w(2), f2w(3)}},
        {"translate then transform", {cmd(0x12), f2w(10), f2w(0), f2w(0), cmd(0x1a), f2w(1), f2w(2), f2w(3)},
         {f2w(11), f2w(2), f2w(3)}},
        {"read translation", {cmd(0x12), f2w(1), f2w(2), f2w(3), cmd(0x52)}, {f2w(1), f2w(2), f2w(3)}},
        {"translate echo", {cmd(0x66), f2w(1), f2w(2), f2w(3), 4, 5, 6, 7, 8, cmd(0x52)},
         {f2w(3), 4, 5, 6, 7, 8, f2w(1), f2w(2), f2w(3)}},
        {"scale", {cmd(0x13), f2w(2), f2w(3), f2w(4), cmd(0x1a), f2w(1), f2w(1), f2w(1)},
         {f2w(2), f2w(3), f2w(4)}},
        {"slot 21 reads zeros", {cmd(0x4e), 21}, std::vector<uint32_t>(12, 0)},
        {"sphere", {cmd(0x0e), f2w(0), f2w(0), f2w(0), f2w(1), cmd(0x2e), f2w(3), f2w(4), f2w(0)}, {f2w(4.0f)}},
        {"inside sphere", {cmd(0x0e), f2w(0), f2w(0), f2w(0), f2w(2), cmd(0x2e), f2w(1), f2w(0), f2w(0)},
         {f2w(-1.0f)}},
        {"circle", {cmd(0x40), f2w(0), f2w(0), f2w(2), cmd(0x41), f2w(0), f2w(1)}, {f2w(-1.0f)}},
        {"box outside x", {cmd(0x65), 0, 0, 0, f2w(10), f2w(-10), f2w(5), f2w(-5), cmd(0x57), f2w(11), f2w(0), f2w(0)},
         {1, 1, 0}},
        {"box high y inside", {cmd(0x65), 0, 0, 0, f2w(10), f2w(-10), f2w(5), f2w(-5), cmd(0x57), f2w(0), f2w(99), f2w(0)},
         {0, 1, 0}},
        {"box NaN is inside", {cmd(0x65), 0, 0, 0, f2w(10), f2w(-10), f2w(5), f2w(-5), cmd(0x57), f2w(nan_f), 0, 0},
         {0, 1, 0}},
        {"accumulator", {cmd(0x24), f2w(2), cmd(0x26), f2w(3), cmd(0x27), f2w(1), cmd(0x28), f2w(4), cmd(0x29),
                         f2w(2), cmd(0x25)}, {f2w(8.0f)}},
        {"accumulator / 0", {cmd(0x24), f2w(1), cmd(0x29), f2w(0), cmd(0x25)},
         {f2w(std::numeric_limits<float>::infinity())}},
        {"random values", {cmd(0x59), 0, 0, 0, 2, cmd(0x64)}, {f2w(8.38f), f2w(7.58f)}},
        {"no random values", {cmd(0x59), 0, 0, 0, 0, cmd(0x64)}, {}},
    };
    // A new driver per case keeps the previous case's matrix, stack and queues from leaking in. An
    // empty input queue afterwards shows that the commands consumed exactly their words.
    for (const auto& c : cases) {
        tgp_driver d;
        for (uint32_t w : c.words) d.push(w);
        EXPECT_EQ(d.drain(), c.expected) << c.what;
        EXPECT_TRUE(d.b->tgp_in.words.empty()) << c.what;
    }
}

// The command word carries junk low bits, 0x1234. An entry without a function drops its word.
// Otherwise the input queue grows by one word per parameter and empties on the last one, so a
// function that ran early would fail the size check. 71 of the 0x68 entries have functions.
TEST(tgp_hle, each_function_runs_on_its_last_word_and_pops_its_count) {
    int functions = 0;
    for (unsigned n = 0; n < 0x68; n++) {
        const auto& e = torvik::tgp_functions[n];
        tgp_driver d;
        d.push(cmd(n) | 0x1234);
        if (!e.function) {
            EXPECT_TRUE(d.b->tgp_in.words.empty()) << "empty entry " << n << " drops its word";
            continue;
        }
        functions++;
        for (int i = 0; i < e.parameters; i++) {
            EXPECT_EQ(d.b->tgp_in.words.size(), size_t(i + 1)) << n << " ran early";
            d.push(0);
        }
        EXPECT_TRUE(d.b->tgp_in.words.empty()) << n;
    }
    EXPECT_EQ(functions, 71);
}

// 0x34000000 is function 0x68, which has no entry. The injected queue then holds two complete
// commands. Each push runs one command, so cmd(0x25) produces its output only on the second push.
// 0x33FFFFFF is function 0x67, and its parameter 0x1234 leaves the vector address at 0x9235.
TEST(tgp_hle, dropped_command_leaves_the_next_one_waiting) {
    tgp_driver d;
    d.send({0x34000000});  // function 0x68: no entry
    EXPECT_TRUE(d.b->tgp_in.words.empty());
    d.b->tgp_in.words = {cmd(0x04), cmd(0x25)};  // both queued before a push runs
    d.push(cmd(0x50));
    EXPECT_TRUE(d.b->tgp_out.words.empty()) << "the complete command waits for the next push";
    d.push(cmd(0x50));
    EXPECT_EQ(d.drain().size(), 1u);
    d.send({0x33FFFFFF});  // function 0x67 runs on its parameter
    d.push(0x1234);
    EXPECT_EQ(d.b->tgp_vec_address, 0x9235);
}

// The low half is latched without queuing. Each high-half write queues a word built from that
// latch, here 0, so two high writes give 0x12340000 and 0x56780000. notify is cleared so that
// these words stay in the queue to be inspected instead of running. An empty output queue reads 0
// on both halves.
TEST(tgp_hle, fifo_port_halves) {
    tgp_driver d;
    d.b->write16(0xD80000, 0x0000);  // a low half alone queues nothing
    EXPECT_TRUE(d.b->tgp_out.words.empty());
    d.b->tgp_in.notify = nullptr;
    d.b->write16(0xD80002, 0x1234);
    d.b->write16(0xD80002, 0x5678);  // the high half again: a second word
    ASSERT_EQ(d.b->tgp_in.words.size(), 2u);
    EXPECT_EQ(d.b->tgp_in.words[0], 0x12340000u);
    EXPECT_EQ(d.b->tgp_in.words[1], 0x56780000u);
    EXPECT_EQ(d.b->read16(0xD80000), 0);  // empty output: 0, high half 0 too
    EXPECT_EQ(d.b->read16(0xD80002), 0);
}

// After cmd(0x59) with 5 and cmd(0x62) with 0, the next five cmd(0x25) words disappear without
// output; only the sixth runs.
TEST(tgp_hle, skip_drops_the_next_words) {
    tgp_driver d;
    d.send({cmd(0x59), 0, 0, 0, 5, cmd(0x62), 0});
    d.send({cmd(0x25), cmd(0x25), cmd(0x25), cmd(0x25), cmd(0x25)});
    EXPECT_TRUE(d.b->tgp_out.words.empty());
    d.send({cmd(0x25)});
    EXPECT_EQ(d.drain().size(), 1u);
}

// 0xD00000 is the address port and 0xD20000/0xD20002 the low and high data halves. The high-half
// write stores the word and advances the address only when bit 15 is set. Address 0xFFFF stores to
// tgp_ram[0x7FFF] and wraps to 0x0000. With 0x7FFF, reads leave the address alone.
TEST(tgp_hle, ram_ports_auto_increment) {
    tgp_driver d;
    d.b->write16(0xD00000, 0xFFFF);
    d.b->write16(0xD20000, 0x5678);
    EXPECT_EQ(d.b->tgp_ram_address, 0xFFFF) << "low half does not advance";
    d.b->write16(0xD20002, 0x1234);
    EXPECT_EQ(d.b->tgp_ram[0x7FFF], 0x12345678u);
    EXPECT_EQ(d.b->tgp_ram_address, 0x0000);
    d.b->write16(0xD00000, 0x7FFF);
    EXPECT_EQ(d.b->read16(0xD20000), 0x5678);
    EXPECT_EQ(d.b->read16(0xD20002), 0x1234);
    EXPECT_EQ(d.b->read16(0xD00000), 0x7FFF) << "no advance without bit 15";
    // A byte write to the odd address replaces only the high byte: 0x7FFF becomes 0x80FF.
    d.b->write8(0xD00001, 0x80);  // masked: only the high byte
    EXPECT_EQ(d.b->read16(0xD00000), 0x80FF);
}

TEST(tgp_hle, matrix_stack_slots_and_rotations) {
    tgp_driver d;
    // The 12 floats are three 3-float rows followed by the translation, whose x is tgp_matrix[9].
    auto m = [&] { return std::vector<float>(d.b->tgp_matrix, d.b->tgp_matrix + 12); };
    d.send({cmd(0x07), f2w(1), f2w(2), f2w(3), f2w(4), f2w(5), f2w(6), f2w(7), f2w(8), f2w(9),
            f2w(10), f2w(11), f2w(12)});
    const auto start = m();
    d.send({cmd(0x14), 0x4000});  // r1' = −r2, r2' = r1, exactly
    EXPECT_EQ(m(), (std::vector<float>{1, 2, 3, -7, -8, -9, 4, 5, 6, 10, 11, 12}));
    d.send({cmd(0x07)});
    for (float f : start) d.push(f2w(f));
    d.send({cmd(0x14), 0x8000});
    EXPECT_EQ(m(), (std::vector<float>{1, 2, 3, -4, -5, -6, -7, -8, -9, 10, 11, 12}));

    d.send({cmd(0x10), cmd(0x09), f2w(1), 0, 0, 0, f2w(1), 0, 0, 0, f2w(1), f2w(1), 0, 0});
    EXPECT_EQ(m(), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0})) << "N's translation adds r0";

    // Each pass adds 1 to the translation x and pushes, so the 33rd push happens at depth 32.
    for (int i = 0; i < 33; i++) d.send({cmd(0x12), f2w(1), 0, 0, cmd(0x05)});
    EXPECT_EQ(d.b->tgp_stack_depth, 32);
    d.send({cmd(0x06)});
    EXPECT_EQ(d.b->tgp_matrix[9], 33.0f) << "the 33rd push is lost; the pop restores the 32nd";

    d.send({cmd(0x10), cmd(0x12), f2w(2), 0, 0, cmd(0x4a), 3, cmd(0x4d), 3, 3});
    EXPECT_EQ(d.b->tgp_slots[3][9], 4.0f) << "slot × M from the slot's old values";

    // Reads start at vector address 0xFFFE, which maps to tgp_ram[0x7FFE]. The address steps to
    // 0xFFFF and wraps to 0x0000, so the words come from 0x7FFE, 0x7FFF and 0, and the address
    // ends at 0x0001.
    d.b->tgp_vec_address = 0xFFFE;
    d.b->tgp_ram[0x7FFE] = f2w(1);
    d.b->tgp_ram[0x7FFF] = f2w(2);
    d.b->tgp_ram[0x0000] = f2w(3);
    d.send({cmd(0x10), cmd(0x61), cmd(0x52)});
    EXPECT_EQ(d.drain(), (std::vector<uint32_t>{f2w(1), f2w(2), f2w(3)}));
    EXPECT_EQ(d.b->tgp_vec_address, 0x0001);
    // A parameter of 0x1234 sets the vector address to 0x9234.
    d.send({cmd(0x56), 0x1234});
    EXPECT_EQ(d.b->tgp_vec_address, 0x9234);
}

TEST(tgp_hle, slots_through_ram_and_ground_height) {
    tgp_driver d;
    // Slot 15's word 9 lands at 0x7F00+16*15+9 = 0x7FF9 after masking with 0x7FFF; loading back
    // through 0x55 restores 6.0 in word 10.
    d.send({cmd(0x10), cmd(0x12), f2w(5), f2w(6), f2w(7), cmd(0x4a), 15, cmd(0x54), 0x7F00});
    EXPECT_EQ(d.b->tgp_ram[(0x7F00 + 16 * 15 + 9) & 0x7FFF], f2w(5)) << "ranges wrap inside the RAM";
    d.send({cmd(0x10), cmd(0x4a), 15, cmd(0x55), 0x7F00});
    EXPECT_EQ(d.b->tgp_slots[15][10], 6.0f);

    // Function 0x36 clears tgp_ram[0..2] and sends no reply.
    d.b->tgp_ram[0] = d.b->tgp_ram[1] = d.b->tgp_ram[2] = 7;
    d.send({cmd(0x36), f2w(1), 5, f2w(2), f2w(3)});
    EXPECT_EQ(d.b->tgp_ram[0], 0u);
    EXPECT_EQ(d.b->tgp_ram[1], 0u);
    EXPECT_EQ(d.b->tgp_ram[2], 0u);
    EXPECT_TRUE(d.b->tgp_out.words.empty());
}

TEST(tgp_hle, random_values_are_capped) {
    tgp_driver d;
    // A requested count of 0xFFFFFFFF is cut to tgp_random_cap output words.
    d.send({cmd(0x59), 0, 0, 0, 0xFFFFFFFF, cmd(0x64)});
    EXPECT_EQ(d.b->tgp_out.words.size(), size_t(torvik::tgp_random_cap));
}

// reset keeps stack entries, slots, the random state and the sphere. It clears the stack depth,
// the accumulator, the repeat count, tgp_ram and the output queue, and sets the matrix back to
// identity with zero translation.
TEST(tgp_hle, reset_keeps_and_clears) {
    tgp_driver d;
    d.send({cmd(0x12), f2w(1), 0, 0, cmd(0x05), cmd(0x4a), 2, cmd(0x24), f2w(3), cmd(0x0e), f2w(1), f2w(1), f2w(1),
            f2w(1), cmd(0x59), 0, 0, 0, 1, cmd(0x64)});
    const uint32_t random = d.b->tgp_random;
    d.b->tgp_ram[4] = 4;
    d.b->reset();
    EXPECT_EQ(d.b->tgp_stack_depth, 0);
    EXPECT_EQ(d.b->tgp_stack[0][9], 1.0f) << "stack entries kept";
    EXPECT_EQ(d.b->tgp_slots[2][9], 1.0f);
    EXPECT_EQ(d.b->tgp_matrix[9], 0.0f);
    EXPECT_EQ(d.b->tgp_matrix[0], 1.0f);
    EXPECT_EQ(d.b->tgp_acc, 0.0f);
    EXPECT_EQ(d.b->tgp_repeat, 0u);
    EXPECT_EQ(d.b->tgp_random, random);
    EXPECT_EQ(d.b->tgp_sphere[3], 1.0f);
    EXPECT_EQ(d.b->tgp_ram[4], 0u);
    EXPECT_TRUE(d.b->tgp_out.words.empty());
}
