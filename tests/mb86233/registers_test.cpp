// The register file (with its side effects), reset, immediates, register
// loads and the control word.
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"
#include "mb86233_log.h"

using namespace mb86233_asm;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Sets MB86233_LOG for the life of the object.
struct log_on {
    // Overwrites any existing value. The destructor removes the variable, so later code starts
    // with logging off.
    log_on() { setenv("MB86233_LOG", "1", 1); }
    ~log_on() { unsetenv("MB86233_LOG"); }
};

TEST(mb86233_registers, reset_state)
{
    // Every field is first set to a non-reset value, so each check below shows what reset() itself
    // writes.
    mb86233_rig rig;
    mb86233_cpu &c = rig.cpu;
    c.m_a = c.m_b = c.m_d = c.m_p = 5;
    c.m_pc = c.m_ppc = 9;
    c.m_ar[2] = 3;
    c.m_pc_stack = 77;
    c.m_repeat = 4;
    c.m_control = 0;
    c.write_reg(reg::modulo, 5);
    c.m_stalling = true;
    c.reset();
    EXPECT_EQ(c.m_st, 0xF8000003u);
    EXPECT_EQ(c.m_a | c.m_b | c.m_d | c.m_p, 0u);
    EXPECT_EQ(c.m_pc, 0);
    EXPECT_EQ(c.m_ppc, 0);
    EXPECT_EQ(c.m_ar[2], 0);
    EXPECT_EQ(c.m_pc_stack, 0u);
    EXPECT_EQ(c.m_modulo_exp, 0);
    // With modulo exponent 0 the mask is 7. The masks in narrow_registers_keep_their_width (63 for
    // 3, 1023 for 7) all fit 2^(exp + 3) - 1.
    EXPECT_EQ(c.m_modulo_mask, 7);
    EXPECT_EQ(c.m_control, 1);
    EXPECT_EQ(c.m_repeat, 1);
    EXPECT_EQ(c.m_reg52, 1);
    EXPECT_EQ(c.m_c0, 1);
    EXPECT_EQ(c.m_c1, 1);
    EXPECT_EQ(c.m_shift, 0);
    EXPECT_FALSE(c.m_stalling);
    // reset() keeps the bus that the rig attached.
    EXPECT_EQ(c.m_bus, &rig.bus);
}

// Every float register has a plain, an exponent and a mantissa view.
TEST(mb86233_registers, exponent_and_mantissa_views)
{
    struct view {
        unsigned whole, exp, mant;
        // A member pointer to the field that stores the whole register, so one loop covers A, B, D
        // and P.
        uint32_t mb86233_cpu::*backing;
    };
    const view views[] = {
        {reg::a, reg::a_exp, reg::a_mant, &mb86233_cpu::m_a},
        {reg::b, reg::b_exp, reg::b_mant, &mb86233_cpu::m_b},
        {reg::d, reg::d_exp, reg::d_mant, &mb86233_cpu::m_d},
        {reg::p, reg::p_exp, reg::p_mant, &mb86233_cpu::m_p},
    };
    for (const view &v : views) {
        SCOPED_TRACE(v.whole);
        mb86233_rig rig;
        mb86233_cpu &c = rig.cpu;
        c.write_reg(v.whole, 0xBF800000);  // -1.0
        EXPECT_EQ(c.*v.backing, 0xBF800000u);
        EXPECT_EQ(c.read_reg(v.whole), 0xBF800000u);
        // -1.0 is 0xBF800000. The exponent view gives its 8-bit field, 0x7F. The mantissa view
        // puts the sign at bit 23, extended through bit 31, above the 23 mantissa bits.
        EXPECT_EQ(c.read_reg(v.exp), 0x7Fu);
        EXPECT_EQ(c.read_reg(v.mant), 0xFF800000u);
        c.write_reg(v.whole, 0x3F800000);  // 1.0
        EXPECT_EQ(c.read_reg(v.mant), 0x00000000u);

        // Writing 0x180 leaves exponent 0x80 with the sign and mantissa of 1.0, which is 2.0
        // (0x40000000).
        c.write_reg(v.exp, 0x180);  // only the low 8 bits count
        EXPECT_EQ(c.*v.backing, 0x40000000u);
        c.write_reg(v.whole, 0x3F800000);
        // A mantissa write keeps the exponent and takes bits 0 to 22 as the mantissa.
        c.write_reg(v.mant, 0x00812345);  // bit 23 becomes the sign
        EXPECT_EQ(c.*v.backing, 0xBF812345u);
        c.write_reg(v.mant, 0xFF012345);  // bits 24-31 are ignored
        EXPECT_EQ(c.*v.backing, 0x3F812345u);
    }
}

TEST(mb86233_registers, counters_set_their_done_bits)
{
    mb86233_rig rig;
    mb86233_cpu &c = rig.cpu;
    c.m_st = 0;
    // Only the low byte is kept. A done bit is set exactly when its counter is 1, and 0 counts as
    // running.
    c.write_reg(reg::c0, 0x101);  // low byte 1
    EXPECT_EQ(c.m_c0, 1);
    EXPECT_EQ(c.m_st, mb86233_cpu::st_c0_done);
    c.write_reg(reg::c1, 1);
    EXPECT_EQ(c.m_st, mb86233_cpu::st_c0_done | mb86233_cpu::st_c1_done);
    c.write_reg(reg::c0, 5);
    EXPECT_EQ(c.m_st, mb86233_cpu::st_c1_done);
    EXPECT_EQ(c.read_reg(reg::c0), 5u);
    c.write_reg(reg::c1, 0);
    EXPECT_EQ(c.m_st, 0u);
    EXPECT_EQ(c.read_reg(reg::c1), 0u);
}

TEST(mb86233_registers, narrow_registers_keep_their_width)
{
    mb86233_rig rig;
    mb86233_cpu &c = rig.cpu;
    // r3 keeps 16 bits, and so do inc1 and inc2.
    c.write_reg(reg::r3, 0x12345);
    EXPECT_EQ(c.read_reg(reg::r3), 0x2345u);
    c.write_reg(reg::inc1, 0x1FFFF);
    c.write_reg(reg::inc2, 0x10002);
    EXPECT_EQ(c.m_inc1, 0xFFFF);
    EXPECT_EQ(c.m_inc2, 2);
    // 0xF3 gives exponent 3 and a mask of 2^6 - 1 = 63; exponent 7 gives 1023.
    c.write_reg(reg::modulo, 0xF3);
    EXPECT_EQ(c.m_modulo_exp, 3);
    EXPECT_EQ(c.m_modulo_mask, 63);
    c.write_reg(reg::modulo, 7);
    EXPECT_EQ(c.m_modulo_mask, 1023);
    c.write_reg(reg::shift, 0x123);
    EXPECT_EQ(c.read_reg(reg::shift), 0x23u);
    c.write_reg(reg::reg52, 0x1FE);
    EXPECT_EQ(c.read_reg(reg::reg52), 0xFEu);
    c.write_reg(reg::reg8, 0x12345);
    c.write_reg(reg::reg60, 0x12345);
    EXPECT_EQ(c.m_reg8, 0x2345);
    EXPECT_EQ(c.m_reg60, 0x2345);
    c.write_reg(64 + reg::a, 42);  // numbers are taken modulo 64
    EXPECT_EQ(c.m_a, 42u);
    EXPECT_EQ(c.read_reg(128 + reg::a), 42u);
}

TEST(mb86233_registers, external_registers_go_to_the_bus)
{
    mb86233_rig rig;
    rig.bus.record = true;
    rig.bus.extreg[15] = 0xCAFE;
    // ext0 + 5 reaches extreg[5] and register 47 reaches extreg[15]. With record on, the bus logs
    // both accesses in order.
    rig.cpu.write_reg(reg::ext0 + 5, 0x1234);
    EXPECT_EQ(rig.bus.extreg[5], 0x1234u);
    EXPECT_EQ(rig.cpu.read_reg(47), 0xCAFEu);
    using a = mb86233_fake_bus::access_kind;
    const std::vector<mb86233_fake_bus::access_t> want = {{a::ext_write, 5, 0x1234}, {a::ext_read, 15, 0xCAFE}};
    EXPECT_EQ(rig.bus.accesses, want);

    // A bus that has no external registers reads 0 and ignores writes.
    struct bare_bus : mb86233_bus {
        uint32_t fetch(uint16_t) override { return 0; }
        uint32_t data_read(uint16_t) override { return 0; }
        void data_write(uint16_t, uint32_t) override {}
        uint32_t io_read(uint16_t) override { return 0; }
        void io_write(uint16_t, uint32_t) override {}
    } bare;
    mb86233_cpu c;
    c.m_bus = &bare;
    // reset() runs after m_bus is set and keeps it.
    c.reset();
    // On the bare bus the write of 9 is lost and the read gives 0.
    c.write_reg(33, 9);
    EXPECT_EQ(c.read_reg(33), 0u);
}

TEST(mb86233_registers, unimplemented_registers_log_only_when_asked)
{
    mb86233_rig rig;
    mb86233_cpu &c = rig.cpu;
    c.m_ppc = 0x123;
    c.write_reg(reg::r0, 7);

    // With MB86233_LOG unset, these unimplemented accesses print nothing, and the read still
    // returns 0.
    CaptureStderr();
    EXPECT_EQ(c.read_reg(reg::inc1), 0u);
    c.write_reg(4, 0x1234);
    c.write_reg(15, 0x1234);  // ignored without a word
    EXPECT_EQ(GetCapturedStderr(), "");

    log_on on;
    CaptureStderr();
    // 64 + 22 wraps to register 22, which is printed in hex as 16. The number in parentheses is
    // m_ppc, 0x123. The write to 15 stays silent even with logging on.
    EXPECT_EQ(c.read_reg(64 + 22), 0u);
    c.write_reg(63, 0xABCDEF01);
    c.write_reg(15, 0x1234);
    EXPECT_EQ(GetCapturedStderr(),
              "unimplemented read_reg(16) (123)\n"
              "unimplemented write_reg(3f, abcdef01) (123)\n");
    // None of the ignored writes reached r0, which still holds 7.
    EXPECT_EQ(c.m_ar[0], 7);
}

// The variable is read at every call, so it can be switched on and off.
TEST(mb86233_registers, log_follows_the_variable)
{
    // Only the line written inside the block appears, because log_on's destructor unsets the
    // variable.
    CaptureStderr();
    mb86233_log("a %d\n", 1);
    {
        log_on on;
        mb86233_log("b %d\n", 2);
    }
    mb86233_log("c %d\n", 3);
    EXPECT_EQ(GetCapturedStderr(), "b 2\n");
}

struct load_row {
    uint32_t word;
    uint32_t a, b, d, p;
};

TEST(mb86233_registers, immediates_and_register_loads)
{
    // Distinct fill patterns show which register each word touched. The top byte 0xAB of p0 shows
    // that p_low replaces only the low 24 bits of P.
    const uint32_t a0 = 0x11111111, b0 = 0x22222222, d0 = 0x33333333, p0 = 0xAB444444;
    // Immediates are 24 bits, sign-extended for A, B and D, so 0x800000 becomes 0xFF800000.
    // load_reg likewise extends 0x812345 into all of P, and the b_exp load replaces only bits 23
    // to 30 of B.
    const load_row rows[] = {
        {immediate(imm_to::a, 0x7FFFFF), 0x007FFFFF, b0, d0, p0},
        {immediate(imm_to::b, -2), a0, 0xFFFFFFFE, d0, p0},
        {immediate(imm_to::d, 0x800000), a0, b0, 0xFF800000, p0},
        {immediate(imm_to::p_low, 0x123456), a0, b0, d0, 0xAB123456},
        {load_reg(reg::a, -1), 0xFFFFFFFF, b0, d0, p0},
        {load_reg(reg::d, 0x400000), a0, b0, 0x00400000, p0},
        {load_reg(reg::p, 0x812345), a0, b0, d0, 0xFF812345},
        {load_reg(reg::b_exp, 0x81), a0, (b0 & ~0x7F800000u) | 0x81u << 23, d0, p0},
    };
    for (const load_row &row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.word);
        mb86233_rig rig;
        rig.bus.load({row.word});
        rig.cpu.m_a = a0;
        rig.cpu.m_b = b0;
        rig.cpu.m_d = d0;
        rig.cpu.m_p = p0;
        EXPECT_EQ(rig.run(1), 1);
        EXPECT_EQ(rig.cpu.m_a, row.a);
        EXPECT_EQ(rig.cpu.m_b, row.b);
        EXPECT_EQ(rig.cpu.m_d, row.d);
        EXPECT_EQ(rig.cpu.m_p, row.p);
    }
    mb86233_rig rig;
    // The shift register keeps only the low byte of a load.
    rig.bus.load({load_reg(reg::shift, 0x123)});
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_shift, 0x23);
}

TEST(mb86233_registers, control_word_and_unknown_types)
{
    mb86233_rig rig;
    // control(0x1236) sets the control word. control(0x0004, 4) is an unimplemented subtype, and
    // 0x04000000 has type 1 in its top six bits; both only advance the PC, at one cycle each.
    rig.bus.load({control(0x1236), control(0x0004, 4), 0x04000000 /* type 1 */, nop()});
    EXPECT_EQ(rig.run(1), 1);
    EXPECT_EQ(rig.cpu.m_control, 0x1236);

    log_on on;
    CaptureStderr();
    EXPECT_EQ(rig.run(2), 2);
    // Each line ends with the address of its instruction, 1 and then 2.
    EXPECT_EQ(GetCapturedStderr(),
              "unimplemented opcode 0d/4 (1)\n"
              "unimplemented opcode type 01 (2)\n");
    EXPECT_EQ(rig.cpu.m_control, 0x1236);
    EXPECT_EQ(rig.cpu.m_pc, 3);
}

// Every unimplemented form says what it skipped, with the instruction's
// address, and only while MB86233_LOG is set.
TEST(mb86233_registers, unimplemented_forms_log_their_line)
{
    struct row {
        uint32_t word;
        const char *line;
    };
    // alu_op(21) prints 15, which is 21 in hex, and the top six bits of 0x80000000 give type 0x20.
    // The lab line prints its address on a line of its own.
    const row rows[] = {
        {lab(alu::none, 5, 0, 0), "unhandled lab subop 5\n7\n"},
        {mov(alu::none, 6, 0, 0), "unhandled ld/mov subop 6 (7)\n"},
        {mov_reg(alu::none, 7, reg::a, 0), "unhandled ld/mov subop 7/7 (7)\n"},
        {alu_op(21), "unhandled alu pre 15\n"},
        {alu_op(alu::none, 6), "unimplemented opcode 0f/6 (7)\n"},
        {branch(true, cond::always, 7, 0), "unimplemented branch subtype 7 (7)\n"},
        {jump(9, 0x40), "unimplemented condition 9 (7)\n"},
        {0x80000000, "unimplemented opcode type 20 (7)\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.line);
        mb86233_rig rig;
        // The word sits at 7, and the PC is set there again before the second pass because the
        // first pass moved it.
        rig.bus.load({r.word}, 7);
        rig.cpu.m_pc = 7;
        CaptureStderr();
        rig.run(1);
        EXPECT_EQ(GetCapturedStderr(), "");
        log_on on;
        rig.cpu.m_pc = 7;
        CaptureStderr();
        rig.run(1);
        EXPECT_EQ(GetCapturedStderr(), r.line);
    }
}

} // namespace
