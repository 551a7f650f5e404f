// Branches: conditions, the loop counters they step, the PC stack, and the
// repeat prefix.
#include <cstdint>
#include <gtest/gtest.h>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"

using namespace mb86233_asm;

namespace {

constexpr uint32_t Z = mb86233_cpu::st_zero;
constexpr uint32_t N = mb86233_cpu::st_negative;
constexpr uint32_t C0 = mb86233_cpu::st_c0_done;
constexpr uint32_t C1 = mb86233_cpu::st_c1_done;

// One condition case: the condition number, the status word, the four external inputs copied into
// m_cond, and whether the condition should hold.
struct cond_row {
    unsigned c;
    uint32_t st;
    uint8_t ext[4];
    bool holds;
};

// The ext rows set every other input, or all status bits, to show that each external condition
// reads only its own input. Conditions 3 and 31 stay false even with everything set.
const cond_row cond_rows[] = {
    {cond::zero, Z, {}, true},
    {cond::zero, N, {}, false},
    {cond::not_negative, 0, {}, true},
    {cond::not_negative, Z, {}, true},
    {cond::not_negative, N, {}, false},
    {cond::zero_or_negative, Z, {}, true},
    {cond::zero_or_negative, N, {}, true},
    {cond::zero_or_negative, ~(Z | N), {}, false},
    {cond::ext0, 0, {1, 0, 0, 0}, true},
    {cond::ext0, ~0u, {0, 1, 1, 1}, false},
    {cond::ext1, 0, {0, 1, 0, 0}, true},
    {cond::ext2, 0, {0, 0, 1, 0}, true},
    {cond::ext3, 0, {0, 0, 0, 1}, true},
    {cond::ext3, 0, {1, 1, 1, 0}, false},
    {cond::always, 0, {}, true},
    {3, ~0u, {1, 1, 1, 1}, false},  // unimplemented conditions are false
    {31, ~0u, {1, 1, 1, 1}, false},
};

// Calls (subtype 2) so that the counters are not stepped.
TEST(mb86233_flow, conditions)
{
    // Each row runs under both branch forms: the 2f form is taken when the condition holds, and
    // the 3f form when it fails.
    for (const cond_row &row : cond_rows) {
        for (bool when_true : {true, false}) {
            SCOPED_TRACE(testing::Message() << "cond " << row.c << " st " << std::hex << row.st
                                            << (when_true ? " 2f" : " 3f"));
            mb86233_rig rig;
            // Subtype 2 is a call, so a taken branch pushes return address 1 onto the empty stack,
            // and an untaken one leaves the stack at 0.
            rig.bus.load({branch(when_true, row.c, 2, 0x40)});
            rig.cpu.m_st = row.st;
            for (int i = 0; i < 4; i++)
                rig.cpu.m_cond[i] = row.ext[i];
            rig.run(1);
            const bool taken = row.holds == when_true;
            EXPECT_EQ(rig.cpu.m_pc, taken ? 0x40 : 1);
            EXPECT_EQ(rig.cpu.m_pc_stack, taken ? 1u : 0u);
        }
    }
}

TEST(mb86233_flow, counter_done_bits_as_conditions)
{
    // With only C1 done, counter 0 is running, so the jump at 0 to 0x40 is taken; with C0 done it
    // falls through to 1.
    mb86233_rig rig;
    rig.cpu.m_st = C1;
    rig.bus.load({jump(cond::c0_running, 0x40)});
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 0x40);
    rig.cpu.m_pc = 0;
    rig.cpu.m_st = C0;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 1);

    // The c1 form reads the C1 bit, so having C0 set alone does not stop it.
    rig.bus.load({jump(cond::c1_running, 0x40)});
    rig.cpu.m_pc = 0;
    rig.cpu.m_st = C0;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 0x40);
}

// A body ended by a jump back on counter 0 runs as many times as the count.
TEST(mb86233_flow, counter_loop_runs_the_count)
{
    // Words 0 to 2 set D to 0 and A to 1; the body at 3 and the jump at 4 then run once per count,
    // so 3 + 2 * count cycles end just past the last jump. The jump tests its condition before
    // stepping: from 2 it is taken and steps to 1, then it sees C0 set and falls through to 5.
    for (unsigned count : {2u, 4u, 200u}) {
        SCOPED_TRACE(count);
        mb86233_rig rig;
        rig.bus.load({
            load_reg(reg::d, 0),
            load_reg(reg::a, 1),
            nop(),
            alu_op(alu::iadd),              // body: D += 1
            jump(cond::c0_running, 3),
            nop(),
        });
        // write_reg clears the C0 done bit for any count other than 1, which lets the loop start.
        rig.cpu.write_reg(reg::c0, count);
        rig.run(3 + 2 * count);
        EXPECT_EQ(rig.cpu.m_d, count);
        EXPECT_EQ(rig.cpu.m_pc, 5);
        // A finished counter rests at 1 with its done bit set; it does not wrap.
        EXPECT_EQ(rig.cpu.m_c0, 1);
        EXPECT_TRUE(rig.cpu.m_st & C0);
    }
}

struct step_row {
    const char *what;
    uint32_t word;
    uint8_t c0_before, c1_before;
    uint8_t c0_after, c1_after;
    uint16_t pc_after;
};

// The counter named by conditions 16 and 17 steps on every jump (subtypes 0
// and 1), taken or not, and on nothing else.
TEST(mb86233_flow, counter_steps)
{
    // Each row is one word run on a fresh rig. For the targets, r0 reads m_ar[0] = 0x30, data word
    // 5 holds 0x10055 of which the PC keeps 0x55, and a return pops the preset stack top 0x77. A
    // counter at 0 is still running and steps to 255.
    const step_row rows[] = {
        {"taken jump", jump(cond::c0_running, 0x40), 3, 3, 2, 3, 0x40},
        {"taken jump to one", jump(cond::c0_running, 0x40), 2, 3, 1, 3, 0x40},
        {"done: not taken, stays 1", jump(cond::c0_running, 0x40), 1, 3, 1, 3, 1},
        {"not-taken 3f jump steps", jump_unless(cond::c0_running, 0x40), 3, 3, 2, 3, 1},
        {"taken 3f jump on done", jump_unless(cond::c0_running, 0x40), 1, 3, 1, 3, 0x40},
        {"counter 1", jump(cond::c1_running, 0x40), 3, 5, 3, 4, 0x40},
        {"counter 1 not taken", jump_unless(cond::c1_running, 0x40), 3, 5, 3, 4, 1},
        {"counter wraps from 0", jump(cond::c0_running, 0x40), 0, 3, 255, 3, 0x40},
        {"jump through a register", jump_reg(cond::c0_running, reg::r0), 3, 3, 2, 3, 0x30},
        {"jump through data", jump_data(cond::c0_running, direct(5)), 3, 3, 2, 3, 0x55},
        {"not-taken data jump steps", branch(false, cond::c0_running, 1, direct(5)), 3, 3, 2, 3, 1},
        {"call does not step", call(cond::c0_running, 0x40), 3, 3, 3, 3, 0x40},
        {"not-taken call does not", branch(false, cond::c0_running, 2, 0x40), 3, 3, 3, 3, 1},
        {"return does not step", ret(cond::c1_running), 3, 3, 3, 3, 0x77},
        {"other conditions do not", jump(cond::always, 0x40), 3, 3, 3, 3, 0x40},
    };
    for (const step_row &row : rows) {
        SCOPED_TRACE(row.what);
        mb86233_rig rig;
        rig.bus.load({row.word});
        rig.bus.data[5] = 0x10055;
        rig.cpu.m_ar[0] = 0x30;
        rig.cpu.m_pc_stack = 0x77;
        rig.cpu.write_reg(reg::c0, row.c0_before);
        rig.cpu.write_reg(reg::c1, row.c1_before);
        rig.run(1);
        EXPECT_EQ(rig.cpu.m_c0, row.c0_after);
        EXPECT_EQ(rig.cpu.m_c1, row.c1_after);
        // A done bit is set exactly when its counter ends at 1.
        EXPECT_EQ(bool(rig.cpu.m_st & C0), row.c0_after == 1);
        EXPECT_EQ(bool(rig.cpu.m_st & C1), row.c1_after == 1);
        EXPECT_EQ(rig.cpu.m_pc, row.pc_after);
    }
}

TEST(mb86233_flow, call_and_return)
{
    mb86233_rig rig;
    // Address 0x00 calls 0x10. Then 0x10 calls the address read from data word 3 (0x20), 0x11
    // returns, and 0x20 returns.
    rig.bus.load({call(cond::always, 0x10), nop()});
    rig.bus.load({call_data(cond::always, direct(3)), ret()}, 0x10);
    rig.bus.load({ret()}, 0x20);
    rig.bus.data[3] = 0x20;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 0x10);
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 0x20);
    // Entries are 16 bits wide, with the newest in the low half: 0x11 sits on top of 1.
    EXPECT_EQ(rig.cpu.m_pc_stack, 0x0001'0011u);
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 0x11);
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_pc, 1);
}

// Five nested calls lose the oldest return address; the fifth return goes
// where the fourth went.
TEST(mb86233_flow, pc_stack_keeps_four)
{
    mb86233_rig rig;
    // Address 0x100 * i calls 0x100 * (i + 1), so five calls reach the return at 0x500 after
    // pushing 0x001, 0x101, 0x201, 0x301 and 0x401; only the last four fit.
    for (uint16_t i = 0; i < 5; i++)
        rig.bus.load({call(cond::always, uint16_t(0x100 * (i + 1)))}, uint16_t(0x100 * i));
    rig.bus.load({ret()}, 0x500);
    rig.run(5);
    EXPECT_EQ(rig.cpu.m_pc, 0x500);
    // Each return starts again from 0x500. The last pop finds the bottom entry copied down, so
    // 0x101 comes out twice.
    const uint16_t returns[] = {0x401, 0x301, 0x201, 0x101, 0x101};
    for (uint16_t expected : returns) {
        rig.cpu.m_pc = 0x500;
        rig.run(1);
        EXPECT_EQ(rig.cpu.m_pc, expected);
    }

    mb86233_cpu c;
    c.m_pc_stack = 0x4444'3333'2222'1111;
    // Pushing shifts the word left 16 bits, dropping 0x4444; popping shifts it right and repeats
    // the bottom entry, 0x3333.
    c.push_pc(0x5555);
    EXPECT_EQ(c.m_pc_stack, 0x3333'2222'1111'5555u);
    EXPECT_EQ(c.pop_pc(), 0x5555);
    EXPECT_EQ(c.m_pc_stack, 0x3333'3333'2222'1111u);
}

TEST(mb86233_flow, branch_subtype_6_loads_a_register)
{
    mb86233_rig rig;
    // The first word reads data word 0 into B through index-indirect addressing and leaves m_ar[2]
    // at 1. The second word, subtype 4, does not jump, so the PC ends at 2.
    rig.bus.load({load_via_branch(cond::always, reg::b, indirect(ind::index, 1)),
                  branch(true, cond::always, 4, 0)});
    rig.bus.data[0] = 0x1234;
    rig.run(2);
    EXPECT_EQ(rig.cpu.m_b, 0x1234u);
    EXPECT_EQ(rig.cpu.m_ar[2], 1);
    EXPECT_EQ(rig.cpu.m_pc, 2);
}

// A repeat count of 3 before a load with post-increment runs it three times.
TEST(mb86233_flow, repeat_runs_the_next_instruction)
{
    mb86233_rig rig;
    // Four cycles pass: the repeat word, then the load three times. m_ar[2] steps from 0 to 3 by
    // m_inc1, so A holds data word 2 (0x102), and only then does the PC move on to 2.
    rig.bus.load({repeat(3), lab(alu::none, lab_from::ram_port, offset_inc(0), direct(0)), nop()});
    rig.cpu.m_inc1 = 1;
    for (int i = 0; i < 8; i++)
        rig.bus.data[i] = 0x100 + i;
    EXPECT_EQ(rig.run(4), 4);
    EXPECT_EQ(rig.cpu.m_ar[2], 3);
    EXPECT_EQ(rig.cpu.m_a, 0x102u);
    EXPECT_EQ(rig.cpu.m_pc, 2);
    EXPECT_EQ(rig.cpu.m_repeat, 1);
    // m_repeat is back to 1, so the following nop does not repeat and leaves m_ar[2] alone.
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_ar[2], 3);
}

// A count of 0 means 256; counts also come from a register.
TEST(mb86233_flow, repeat_counts)
{
    struct row {
        uint32_t word;
        unsigned runs;
    };
    // Counts are 8 bits wide: 0 means 256 and 0x1FF gives 255. The register form takes 7 from the
    // low byte of m_ar[1] (0x107).
    for (const row &r : {row{repeat(0), 256}, row{repeat(1), 1}, row{repeat(0x1FF), 255},
                         row{repeat_reg(reg::r1), 7}}) {
        SCOPED_TRACE(testing::Message() << std::hex << r.word);
        mb86233_rig rig;
        rig.bus.load({r.word, mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, offset_inc(0)),
                      nop()});
        rig.cpu.m_ar[1] = 0x107;  // low byte 7 for the register form
        rig.cpu.m_inc2 = 1;
        // m_ar[3] steps once per run by m_inc2 = 1, so it ends at the run count with the PC on the
        // nop.
        rig.run(1 + r.runs);
        EXPECT_EQ(rig.cpu.m_ar[3], r.runs);
        EXPECT_EQ(rig.cpu.m_pc, 2);
        rig.run(1);
        EXPECT_EQ(rig.cpu.m_ar[3], r.runs);
        EXPECT_EQ(rig.cpu.m_pc, 3);
    }
}

// A repeated float instruction pays its extra cycle on every run.
TEST(mb86233_flow, repeat_with_float_cost)
{
    mb86233_rig rig;
    // Four fadd runs at 2 cycles each, plus the repeat word, make 9 cycles; adding 1.0 four times
    // leaves D at 4.0.
    rig.bus.load({repeat(4), mov_reg(alu::fadd, mov_reg_kind::reg_to_reg, reg::reg52, reg::reg52)});
    rig.cpu.m_a = 0x3F800000;
    EXPECT_EQ(rig.run(9), 9);
    EXPECT_EQ(rig.cpu.m_d, 0x40800000u);  // 4.0
    EXPECT_EQ(rig.cpu.m_pc, 2);
}

} // namespace
