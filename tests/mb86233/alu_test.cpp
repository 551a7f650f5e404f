// The ALU table, run through real instructions so the post steps (what is
// stored, the status mask, the extra cycle of a stored float) are covered.
#include <bit>
#include <cctype>
#include <cstdint>
#include <string>
#include <gtest/gtest.h>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"

using namespace mb86233_asm;

namespace {

// Gives the raw bit pattern of a float at compile time, so float rows of the table can sit beside
// raw hex words and be compared bit for bit; F(1.0f) is 0x3F800000.
constexpr uint32_t F(float x)
{
    return std::bit_cast<uint32_t>(x);
}

// Sentinel used only in the flags column: a row holding it expects the status word to come out
// exactly as st_before, which is how the rows for operations that skip the status update are
// checked.
constexpr uint32_t unchanged = 0xFFFFFFFFu;  // status row: status untouched
// All ones, so the check catches changes both ways: any mask bit the operation clears drops out,
// and every bit outside alu_mask must still read 1 afterwards, which shows the ALU leaves those
// bits alone.
constexpr uint32_t st_before = 0xFFFFFFFFu;
// These are the status bits that an ALU operation rewrites; the expected word is st_before with
// these bits cleared and the row's flags ORed back in. In the rows, 2 appears where the computed
// value is zero (including -0 and an equal fcmp) and 8 where its sign bit is set. For flags 8:
// (0xFFFFFFFF & ~0x8AA) | 8 = 0xFFFFF75D.
constexpr uint32_t alu_mask = 0x8AA;

// Control words selecting the float-to-integer rounding (bits 1-2).
constexpr uint16_t nearest = 1, up = 2, down = 4, toward_zero = 6;

// One ALU case: the register values, control word and shift count going in, then the D and P
// expected out, the status bits expected within alu_mask, and the cycles that run(1) must report.
struct alu_row {
    const char *what;
    unsigned op;
    uint32_t a, b, d, p;
    uint16_t control;
    uint8_t shift;
    uint32_t d_out, p_out;
    uint32_t flags;  // status bits set, or `unchanged`
    // 1 for the integer, logic, empty and unknown operations; 2 for every float operation,
    // including fmul, which leaves the status alone.
    int cost;
};

// Reading the rows: the shift count is taken mod 32, so 36 shifts 0x80000010 by 4 to 0x08000001,
// or to 0xF8000001 for asr. itof of 0x7FFFFFFF rounds to 2^31 (0x4F000000). ftoi to nearest sends
// halves away from zero, while up, down and toward zero give 3, 2, 2 for 2.5 and -2, -3, -2 for
// -2.5. fsub and fdiv compute D - A and D / A, and fcmp sets status from D - A but keeps D. fmac
// adds or subtracts the old P while P becomes A*B. fneg turns both zeros into +0.
const alu_row rows[] = {
    // what                      op              A            B        D            P       ctl      sh  D out        P out      flags  cost
    {"nothing",                  alu::none,      1,           2,       3,           4,      nearest, 0,  3,           4,         unchanged, 1},
    {"and",                      alu::and_,      0x0FF0F00F,  0,       0xF0F0FFFF,  0,      nearest, 0,  0x00F0F00F,  0,         0,     1},
    {"or negative",              alu::or_,       1,           0,       0x80000000,  0,      nearest, 0,  0x80000001,  0,         8,     1},
    {"xor zero",                 alu::xor_,      0x1234,      0,       0x1234,      0,      nearest, 0,  0,           0,         2,     1},
    {"not",                      alu::not_,      0,           0,       0xFFFFFFFF,  0,      nearest, 0,  0,           0,         2,     1},
    {"int add wraps",            alu::iadd,      0x7FFFFFFF,  0,       1,           0,      nearest, 0,  0x80000000,  0,         8,     1},
    {"int sub",                  alu::isub,      2,           0,       1,           0,      nearest, 0,  0xFFFFFFFF,  0,         8,     1},
    {"lsr by shift mod 32",      alu::lsr,       0,           0,       0x80000010,  0,      nearest, 36, 0x08000001,  0,         0,     1},
    {"lsl",                      alu::lsl,       0,           0,       3,           0,      nearest, 31, 0x80000000,  0,         8,     1},
    {"lsl second code",          alu::lsl2,      0,           0,       3,           0,      nearest, 1,  6,           0,         0,     1},
    {"asr",                      alu::asr,       0,           0,       0x80000010,  0,      nearest, 4,  0xF8000001,  0,         8,     1},
    {"itof negative",            alu::itof,      0,           0,       0xFFFFFFFD,  0,      nearest, 0,  F(-3.0f),    0,         8,     1},
    {"itof rounds",              alu::itof,      0,           0,       0x7FFFFFFF,  0,      nearest, 0,  0x4F000000,  0,         0,     1},
    {"itof zero",                alu::itof,      0,           0,       0,           0,      nearest, 0,  0,           0,         2,     1},
    {"ftoi 2.5 nearest",         alu::ftoi,      0,           0,       F(2.5f),     0,      nearest, 0,  3,           0,         0,     1},
    {"ftoi 2.5 up",              alu::ftoi,      0,           0,       F(2.5f),     0,      up,      0,  3,           0,         0,     1},
    {"ftoi 2.5 down",            alu::ftoi,      0,           0,       F(2.5f),     0,      down,    0,  2,           0,         0,     1},
    {"ftoi 2.5 toward zero",     alu::ftoi,      0,           0,       F(2.5f),     0,      toward_zero, 0, 2,        0,         0,     1},
    {"ftoi -2.5 nearest",        alu::ftoi,      0,           0,       F(-2.5f),    0,      nearest, 0,  0xFFFFFFFD,  0,         8,     1},
    {"ftoi -2.5 up",             alu::ftoi,      0,           0,       F(-2.5f),    0,      up,      0,  0xFFFFFFFE,  0,         8,     1},
    {"ftoi -2.5 down",           alu::ftoi,      0,           0,       F(-2.5f),    0,      down,    0,  0xFFFFFFFD,  0,         8,     1},
    {"ftoi -2.5 toward zero",    alu::ftoi,      0,           0,       F(-2.5f),    0,      toward_zero, 0, 0xFFFFFFFE, 0,        8,     1},
    {"ftoi -0.5 away from zero", alu::ftoi,      0,           0,       F(-0.5f),    0,      nearest, 0,  0xFFFFFFFF,  0,         8,     1},
    {"ftoi just under a half",   alu::ftoi,      0,           0,       0x3EFFFFFF,  0,      nearest, 0,  0,           0,         2,     1},
    {"ftoi -0",                  alu::ftoi,      0,           0,       0x80000000,  0,      nearest, 0,  0,           0,         2,     1},
    {"ftoi largest in range",    alu::ftoi,      0,           0,       F(2147483520.0f), 0, nearest, 0,  0x7FFFFF80,  0,         0,     1},
    {"ftoi 2^31 out of range",   alu::ftoi,      0,           0,       F(2147483648.0f), 0, nearest, 0,  0x80000000,  0,         8,     1},
    {"ftoi -2^31 in range",      alu::ftoi,      0,           0,       F(-2147483648.0f), 0, nearest, 0, 0x80000000,  0,         8,     1},
    {"ftoi -3e9",                alu::ftoi,      0,           0,       F(-3e9f),    0,      down,    0,  0x80000000,  0,         8,     1},
    {"ftoi +inf",                alu::ftoi,      0,           0,       0x7F800000,  0,      nearest, 0,  0x80000000,  0,         8,     1},
    {"ftoi NaN",                 alu::ftoi,      0,           0,       0x7FC00000,  0,      nearest, 0,  0x80000000,  0,         8,     1},
    {"ftoi negative NaN",        alu::ftoi,      0,           0,       0xFFC00001,  0,      toward_zero, 0, 0x80000000, 0,        8,     1},
    {"fadd",                     alu::fadd,      F(2.0f),     0,       F(1.0f),     0,      nearest, 0,  F(3.0f),     0,         0,     2},
    {"fadd -0 + -0",             alu::fadd,      0x80000000,  0,       0x80000000,  0,      nearest, 0,  0x80000000,  0,         2,     2},
    {"fadd to +0",               alu::fadd,      F(-1.0f),    0,       F(1.0f),     0,      nearest, 0,  0,           0,         2,     2},
    {"fadd tie to even down",    alu::fadd,      0x33800000,  0,       F(1.0f),     0,      nearest, 0,  0x3F800000,  0,         0,     2},
    {"fadd tie to even up",      alu::fadd,      0x33800000,  0,       0x3F800001,  0,      nearest, 0,  0x3F800002,  0,         0,     2},
    {"fadd keeps a NaN",         alu::fadd,      F(1.0f),     0,       0x7FC00001,  0,      nearest, 0,  0x7FC00001,  0,         0,     2},
    {"fsub",                     alu::fsub,      F(3.0f),     0,       F(1.0f),     0,      nearest, 0,  F(-2.0f),    0,         8,     2},
    {"fcmp less",                alu::fcmp,      F(3.0f),     0,       F(1.0f),     0,      nearest, 0,  F(1.0f),     0,         8,     2},
    {"fcmp equal",               alu::fcmp,      F(2.0f),     0,       F(2.0f),     0,      nearest, 0,  F(2.0f),     0,         2,     2},
    {"fcmp negative NaN",        alu::fcmp,      F(1.0f),     0,       0xFFC00001,  0,      nearest, 0,  0xFFC00001,  0,         8,     2},
    {"fmul leaves status",       alu::fmul,      F(-2.0f),    F(3.0f), 5,           0,      nearest, 0,  5,           F(-6.0f),  unchanged, 2},
    {"fmac add",                 alu::fmac_add,  F(4.0f),     F(3.0f), F(2.0f),     F(1.0f), nearest, 0, F(3.0f),     F(12.0f),  0,     2},
    {"fmac sub",                 alu::fmac_sub,  F(4.0f),     F(3.0f), F(2.0f),     F(5.0f), nearest, 0, F(-3.0f),    F(12.0f),  8,     2},
    {"fabs -0",                  alu::fabs,      0,           0,       0x80000000,  0,      nearest, 0,  0,           0,         2,     2},
    {"fabs",                     alu::fabs,      0,           0,       F(-1.5f),    0,      nearest, 0,  F(1.5f),     0,         0,     2},
    {"fabs NaN",                 alu::fabs,      0,           0,       0xFFC00000,  0,      nearest, 0,  0x7FC00000,  0,         0,     2},
    {"fadd P + D",               alu::fadd_pd,   0,           0,       F(0.25f),    F(0.5f), nearest, 0, F(0.75f),    F(0.5f),   0,     2},
    {"fmul keeping P",           alu::fmul_keep, F(3.0f),     F(2.0f), 9,           F(-7.0f), nearest, 0, F(-7.0f),   F(6.0f),   8,     2},
    {"fdiv rounds",              alu::fdiv,      F(3.0f),     0,       F(1.0f),     0,      nearest, 0,  0x3EAAAAAB,  0,         0,     2},
    {"fdiv by +0",               alu::fdiv,      0,           0,       F(1.0f),     0,      nearest, 0,  0x7F800000,  0,         0,     2},
    {"fdiv -1 by +0",            alu::fdiv,      0,           0,       F(-1.0f),    0,      nearest, 0,  0xFF800000,  0,         8,     2},
    {"fneg minus 0",             alu::fneg,      0,           0,       0x80000000,  0,      nearest, 0,  0,           0,         2,     2},
    {"fneg plus 0",              alu::fneg,      0,           0,       0,           0,      nearest, 0,  0,           0,         2,     2},
    {"fneg",                     alu::fneg,      0,           0,       F(1.0f),     0,      nearest, 0,  F(-1.0f),    0,         8,     2},
    {"fneg NaN",                 alu::fneg,      0,           0,       0x7FC00000,  0,      nearest, 0,  0xFFC00000,  0,         8,     2},
    {"fadd A + B",               alu::fadd_ab,   F(1.5f),     F(2.25f), 0,          0,      nearest, 0,  F(3.75f),    0,         0,     2},
    {"fsub B - A",               alu::fsub_ba,   F(1.5f),     F(1.0f), 0,           0,      nearest, 0,  F(-0.5f),    0,         8,     2},
    {"op 18 does nothing",       18,             1,           2,       3,           4,      nearest, 0,  3,           4,         unchanged, 1},
    {"op 21 does nothing",       21,             1,           2,       3,           4,      nearest, 0,  3,           4,         unchanged, 1},
    {"op 28 does nothing",       28,             1,           2,       3,           4,      nearest, 0,  3,           4,         unchanged, 1},
    {"op 31 does nothing",       31,             1,           2,       3,           4,      nearest, 0,  3,           4,         unchanged, 1},
};

// Parameterized over the rows; each test body builds its own rig, so the fixture holds nothing.
class mb86233_alu_table : public testing::TestWithParam<alu_row> {};

// One register-to-register move of register 52 onto itself carries the ALU
// operation, so nothing but the ALU changes A, B, D, P or the status.
TEST_P(mb86233_alu_table, stores_result_status_and_cost)
{
    const alu_row &row = GetParam();
    mb86233_rig rig;
    // The single word sits at address 0, so after one step the PC must read 1 whatever the
    // operation costs.
    rig.bus.load({mov_reg(row.op, mov_reg_kind::reg_to_reg, reg::reg52, reg::reg52)});
    rig.cpu.m_a = row.a;
    rig.cpu.m_b = row.b;
    rig.cpu.m_d = row.d;
    rig.cpu.m_p = row.p;
    // control matters only to the ftoi rows, where it selects the rounding, and shift only to the
    // shift rows.
    rig.cpu.m_control = row.control;
    rig.cpu.m_shift = row.shift;
    rig.cpu.m_st = st_before;

    // run(1) reports the cycles consumed, which is where the extra cycle of a stored float shows
    // up.
    EXPECT_EQ(rig.run(1), row.cost);
    EXPECT_EQ(rig.cpu.m_d, row.d_out);
    EXPECT_EQ(rig.cpu.m_p, row.p_out);
    EXPECT_EQ(rig.cpu.m_a, row.a);
    EXPECT_EQ(rig.cpu.m_b, row.b);
    // For flags 0 on the all-ones start this gives 0xFFFFF755: the five mask bits are clear and
    // all others are still set.
    const uint32_t st = row.flags == unchanged ? st_before : (st_before & ~alu_mask) | row.flags;
    EXPECT_EQ(rig.cpu.m_st, st);
    EXPECT_EQ(rig.cpu.m_pc, 1);
}

// Builds each test's name from the row's what field: every character that is not a letter or digit
// becomes '_', so "ftoi -2.5 up" runs as ftoi__2_5_up. Rows whose names map to the same string
// would clash.
INSTANTIATE_TEST_SUITE_P(rows, mb86233_alu_table, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<alu_row> &info) {
                             std::string name;
                             for (const char *c = info.param.what; *c; c++)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Type 0x0F stores an integer result and its status but drops a float one.
TEST(mb86233_alu, type_0f_stores_only_integer_results)
{
    // The fadd result is dropped: D keeps 2.0, the status stays 0, and the cycle count stays at 1
    // with no extra float cycle.
    mb86233_rig rig;
    rig.bus.load({alu_op(alu::fadd), alu_op(alu::iadd)});
    rig.cpu.m_a = F(1.0f);
    rig.cpu.m_d = F(2.0f);
    rig.cpu.m_st = 0;
    EXPECT_EQ(rig.run(1), 1);
    EXPECT_EQ(rig.cpu.m_d, F(2.0f));
    EXPECT_EQ(rig.cpu.m_st, 0u);

    // iadd wraps 0xFFFFFFFF + 1 to 0, stores it, and from a zero start sets st_zero as the only
    // status bit.
    rig.cpu.m_a = 0xFFFFFFFF;
    rig.cpu.m_d = 1;
    EXPECT_EQ(rig.run(1), 1);
    EXPECT_EQ(rig.cpu.m_d, 0u);
    EXPECT_EQ(rig.cpu.m_st, mb86233_cpu::st_zero);
}

// The clearing form computes from the old registers, clears, then stores D.
TEST(mb86233_alu, type_0f_clear_happens_between_pre_and_post)
{
    // With A=5, B=6, D=7, the first word adds D + A = 12 from the old values, then clears A, B and
    // D, and only after that writes 12 into D, so D ends at 12 rather than 0.
    mb86233_rig rig;
    rig.bus.load({clear_then(alu::iadd, true, true, true), clear_then(alu::none, false, true, false)});
    rig.cpu.m_a = 5;
    rig.cpu.m_b = 6;
    rig.cpu.m_d = 7;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_a, 0u);
    EXPECT_EQ(rig.cpu.m_b, 0u);
    EXPECT_EQ(rig.cpu.m_d, 12u);

    // The second word has no ALU operation and clears only B, so A keeps 1 and D keeps 12.
    rig.cpu.m_a = 1;
    rig.cpu.m_b = 2;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_a, 1u);
    EXPECT_EQ(rig.cpu.m_b, 0u);
    EXPECT_EQ(rig.cpu.m_d, 12u);
}

// The loads of type 0x00 land after the ALU has read A and B.
TEST(mb86233_alu, loads_do_not_feed_the_same_instruction)
{
    // The same word that runs fadd loads A from RAM word 3 and B from port 4.
    mb86233_rig rig;
    rig.bus.load({lab(alu::fadd, lab_from::ram_port, direct(3), direct(4))});
    rig.bus.data[3] = F(100.0f);
    rig.bus.ports[4] = F(200.0f);
    rig.cpu.m_a = F(2.0f);
    rig.cpu.m_d = F(1.0f);
    // The sum uses the old A: 2.0 + 1.0 = 3.0, not 100.0 + 1.0. The float store also costs the
    // second cycle.
    EXPECT_EQ(rig.run(1), 2);
    EXPECT_EQ(rig.cpu.m_d, F(3.0f));
    EXPECT_EQ(rig.cpu.m_a, F(100.0f));
    EXPECT_EQ(rig.cpu.m_b, F(200.0f));
}

// In a transfer the source is read before the integer post step, the
// destination written after it, and the float post step comes last.
TEST(mb86233_alu, transfer_orders_its_post_steps)
{
    mb86233_rig rig;
    rig.bus.load({
        mov_reg(alu::iadd, mov_reg_kind::reg_to_ram, reg::d, direct(9)),  // RAM gets the old D
        mov_reg(alu::iadd, mov_reg_kind::ram_to_reg, reg::d, direct(9)),  // the load overwrites D
        mov_reg(alu::fadd, mov_reg_kind::ram_to_reg, reg::d, direct(9)),  // the float result wins
    });
    // With A=1 and D=10, the store to RAM takes D before the add, so RAM word 9 gets 10 while D
    // becomes 11.
    rig.cpu.m_a = 1;
    rig.cpu.m_d = 10;
    rig.run(1);
    EXPECT_EQ(rig.bus.data[9], 10u);
    EXPECT_EQ(rig.cpu.m_d, 11u);

    // The add yields 12, then the RAM load overwrites D with 77. The zero bit is clear, as it
    // would be for either value.
    rig.bus.data[9] = 77;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_d, 77u);
    EXPECT_EQ(rig.cpu.m_st & mb86233_cpu::st_zero, 0u);

    // The fadd of 1.0 + 2.0 is stored after the load of 55, so D ends at 3.0.
    rig.cpu.m_a = F(1.0f);
    rig.cpu.m_d = F(2.0f);
    rig.bus.data[9] = 55;
    rig.run(1);
    EXPECT_EQ(rig.cpu.m_d, F(3.0f));
}

// Float-to-integer on its own, over every rounding mode: NaN and values out
// of range give 0x80000000 in all of them.
TEST(mb86233_alu, float_to_int_is_defined_everywhere)
{
    // The values are both infinities, two NaNs, the largest finite magnitudes, exactly 2^31, and
    // -2^31 - 256, which is the first float below -2^31.
    const uint32_t odd[] = {0x7F800000, 0xFF800000, 0x7FC00000, 0xFFFFFFFF, 0x7F7FFFFF, 0xFF7FFFFF,
                            F(2147483648.0f), F(-2147483904.0f)};
    for (uint16_t control : {nearest, up, down, toward_zero})
        for (uint32_t value : odd)
            EXPECT_EQ(mb86233_cpu::float_to_int(value, control), 0x80000000u)
                << std::hex << value << " control " << control;
    // The float just below 2^31 is already an integer, so even rounding up converts it exactly.
    EXPECT_EQ(mb86233_cpu::float_to_int(F(2147483520.0f), up), 0x7FFFFF80u);
    // Small fractions round to 0 in the direction given: -0.25 rounded up and 0.25 rounded down
    // both give 0, while the smallest denormal rounded up gives 1.
    EXPECT_EQ(mb86233_cpu::float_to_int(F(-0.25f), up), 0u);
    EXPECT_EQ(mb86233_cpu::float_to_int(F(0.25f), down), 0u);
    EXPECT_EQ(mb86233_cpu::float_to_int(0x00000001, up), 1u);
}

} // namespace
