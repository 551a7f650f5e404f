// Stall and restart on an empty input FIFO, and slices that never stall.
#include <cstdint>
#include <gtest/gtest.h>
#include <deque>
#include <tuple>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"

using namespace mb86233_asm;
using ak = mb86233_fake_bus::access_kind;
using access_t = mb86233_fake_bus::access_t;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Everything an instruction may change, besides the ALU latches.
auto visible(const mb86233_cpu &c)
{
    return std::make_tuple(c.m_st, c.m_a, c.m_b, c.m_d, c.m_p, c.m_pc, c.m_ar[0], c.m_ar[1], c.m_ar[2],
                           c.m_ar[3], c.m_pc_stack, c.m_repeat, c.m_c0, c.m_c1, c.m_control, c.m_shift);
}

// Each field below addresses the input FIFO (256) and steps its index.
constexpr uint16_t fifo_f = indirect(ind::base_index, 1);

struct stall_row {
    const char *what;
    uint32_t word;
    uint16_t pc_after;  // once the word has arrived
};

TEST(mb86233_stall, empty_fifo_leaves_the_instruction_undone)
{
    const stall_row rows[] = {
        {"lab: A from the FIFO", lab(alu::fadd, lab_from::ram_port, fifo_f, offset_inc(0)), 1},
        {"lab: B from the FIFO", lab(alu::iadd, lab_from::ram_b_ram, offset_inc(0), fifo_f), 1},
        {"mov to a port", mov(alu::fsub, mov_kind::ram_to_port, fifo_f, offset_inc(0)), 1},
        {"mov to the second RAM", mov(alu::itof, mov_kind::ram_to_ram_b, fifo_f, offset_inc(0)), 1},
        {"mov to a register", mov_reg(alu::fmac_add, mov_reg_kind::ram_to_reg, reg::d, fifo_f), 1},
        {"counted jump through data", jump_data(cond::c0_running, fifo_f), 0x40},
        {"call through data", call_data(cond::always, fifo_f), 0x40},
        {"register load by branch", load_via_branch(cond::always, reg::c1, fifo_f), 1},
    };
    for (const stall_row &row : rows) {
        SCOPED_TRACE(row.what);
        mb86233_rig rig;
        rig.bus.load({row.word});
        mb86233_cpu &c = rig.cpu;
        c.m_ar[0] = 256;
        c.m_ar[1] = 256;
        c.m_inc1 = c.m_inc2 = 1;
        c.m_a = 0x3F800000;
        c.m_b = 0x40000000;
        c.m_d = 0x40400000;
        c.m_p = 0x40800000;
        c.m_st = 0x12345678;
        c.write_reg(reg::c0, 3);
        c.write_reg(reg::c1, 3);
        const auto before = visible(c);
        rig.bus.record = true;

        // Retrying changes nothing either, the counter included.
        for (int attempt = 0; attempt < 3; attempt++) {
            rig.run(10);
            EXPECT_TRUE(c.m_stopped);
            EXPECT_FALSE(c.m_stalling);
            EXPECT_EQ(visible(c), before);
            EXPECT_TRUE(rig.bus.fifo_out.empty());
        }
        // The only access each time was the failed FIFO read (after a
        // plain RAM read when A comes first).
        for (const access_t &a : rig.bus.accesses)
            EXPECT_EQ(a.kind, ak::data_read);
        EXPECT_EQ(rig.bus.accesses.back(), (access_t{ak::data_read, 256, 0}));

        rig.bus.fifo_in.push_back(0x40);
        rig.run(1);
        EXPECT_FALSE(c.m_stopped);
        EXPECT_EQ(c.m_pc, row.pc_after);
        EXPECT_TRUE(rig.bus.fifo_in.empty());
        EXPECT_NE(visible(c), before);
        if (row.word == jump_data(cond::c0_running, fifo_f)) {
            EXPECT_EQ(c.m_c0, 2);  // stepped once for the one completed jump
        }
    }
}

// A repeated instruction that stalls resumes with the runs it has left.
TEST(mb86233_stall, repeat_resumes_its_remaining_count)
{
    mb86233_rig rig;
    rig.bus.load({repeat(3), lab(alu::none, lab_from::ram_port, indirect(ind::base_index, 0), offset_inc(0)),
                  nop()});
    mb86233_cpu &c = rig.cpu;
    c.m_ar[0] = 256;
    c.m_inc2 = 1;
    rig.bus.fifo_in = {11};
    rig.run(100);
    EXPECT_TRUE(c.m_stopped);
    EXPECT_EQ(c.m_pc, 1);
    EXPECT_EQ(c.m_repeat, 2);
    EXPECT_EQ(c.m_a, 11u);
    EXPECT_EQ(c.m_ar[3], 1);

    rig.bus.fifo_in = {22, 33};
    EXPECT_EQ(rig.run(2), 2);
    EXPECT_FALSE(c.m_stopped);
    EXPECT_EQ(c.m_pc, 2);
    EXPECT_EQ(c.m_repeat, 1);
    EXPECT_EQ(c.m_a, 33u);
    EXPECT_EQ(c.m_ar[3], 3);
}

// A repeat count read from a register that stalls is itself retried.
TEST(mb86233_stall, stalled_repeat_prefix_sets_nothing)
{
    struct stalling_ext : mb86233_fake_bus {
        bool empty = true;
        uint32_t extreg_read(int index) override
        {
            if (empty) {
                core->stall();
                return 0;
            }
            return mb86233_fake_bus::extreg_read(index);
        }
    };
    stalling_ext bus;
    mb86233_cpu c;
    c.m_bus = &bus;
    bus.core = &c;
    c.reset();
    bus.extreg[1] = 2;
    bus.load({repeat_reg(33), nop(), nop()});
    c.m_budget = 10;
    c.execute();
    EXPECT_TRUE(c.m_stopped);
    EXPECT_EQ(c.m_pc, 0);
    EXPECT_EQ(c.m_repeat, 1);
    bus.empty = false;
    c.m_budget = 1;
    c.m_stopped = false;
    c.execute();
    EXPECT_EQ(c.m_repeat, 2);
    EXPECT_EQ(c.m_pc, 1);
}

// A slice that never stalls spends its budget, returns, and says nothing.
TEST(mb86233_stall, never_stalling_slice_returns_quietly)
{
    mb86233_rig rig;
    rig.bus.load({jump(cond::always, 1), 0x04000000 /* unknown type */, lab(alu::none, 2, 0, 0),
                  jump(cond::always, 1)});
    CaptureStderr();
    EXPECT_EQ(rig.run(100000), 100000);
    EXPECT_FALSE(rig.cpu.m_stopped);
    EXPECT_EQ(rig.cpu.m_budget, 0);
    EXPECT_EQ(GetCapturedStderr(), "");

    // The float post step's extra unit may take the budget below zero; the
    // slice still ends there.
    rig.bus.load({mov_reg(alu::fadd, mov_reg_kind::reg_to_reg, reg::reg52, reg::reg52), jump(cond::always, 0)});
    rig.cpu.m_pc = 0;
    EXPECT_EQ(rig.run(1), 2);
    EXPECT_EQ(rig.cpu.m_pc, 1);
}

// A bus that flags the stall but leaves the budget still ends the slice.
TEST(mb86233_stall, stall_ends_the_slice_whatever_the_budget)
{
    struct lax_bus : mb86233_fake_bus {
        uint32_t data_read(uint16_t) override
        {
            core->m_stalling = true;
            return 0;
        }
    };
    lax_bus bus;
    mb86233_cpu c;
    c.m_bus = &bus;
    bus.core = &c;
    c.reset();
    bus.load({lab(alu::none, lab_from::ram_port, 0, 0)});
    c.m_budget = 1000;
    c.execute();
    EXPECT_EQ(c.m_budget, 999);
    EXPECT_EQ(c.m_pc, 0);
    EXPECT_FALSE(c.m_stalling);
}

// The way the board drives the core: a program that echoes each input word
// plus one runs until it waits on the empty FIFO again, however many words
// arrived since the last slice.
TEST(mb86233_stall, echo_program_runs_until_its_fifo_runs_dry)
{
    mb86233_rig rig;
    rig.bus.load({
        lab(alu::none, lab_from::ram_port, indirect(ind::base_index, 0), direct(0)),  // A = input
        load_reg(reg::d, 1),
        alu_op(alu::iadd),                                                           // D = A + 1
        mov_reg(alu::none, mov_reg_kind::reg_to_ram, reg::d, indirect(ind::base_index, 0)),
        jump(cond::always, 0),
    });
    rig.cpu.m_ar[0] = mb86233_fake_bus::fifo_in_address;
    rig.cpu.m_ar[1] = mb86233_fake_bus::fifo_out_address;

    rig.run(100000);
    EXPECT_TRUE(rig.cpu.m_stopped);
    EXPECT_TRUE(rig.bus.fifo_out.empty());

    rig.bus.fifo_in = {5};
    rig.run(100000);
    EXPECT_TRUE(rig.cpu.m_stopped);
    EXPECT_EQ(rig.cpu.m_pc, 0);
    EXPECT_EQ(rig.bus.fifo_out, (std::deque<uint32_t>{6}));

    rig.bus.fifo_in = {0xFFFFFFFF, 41};
    rig.run(100000);
    EXPECT_TRUE(rig.cpu.m_stopped);
    EXPECT_EQ(rig.bus.fifo_out, (std::deque<uint32_t>{6, 0, 42}));

    // A slice too short to reach the FIFO again ends without a stall.
    rig.bus.fifo_in = {7};
    rig.run(3);
    EXPECT_FALSE(rig.cpu.m_stopped);
    EXPECT_EQ(rig.cpu.m_pc, 3);
    rig.run(100000);
    EXPECT_EQ(rig.bus.fifo_out.back(), 8u);
    EXPECT_TRUE(rig.cpu.m_stopped);
}

} // namespace
