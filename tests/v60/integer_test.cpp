// Moves, logic, multiply, divide, shifts and rotates, bits, SETF and the
// memory behaviour of read-modify-write instructions.
#include "v60_insn_fixture.h"

#include <vector>

namespace {

using namespace v60_asm;

using v60_integer = v60_insn_fixture;

// A two-operand instruction on R1 (source) and R2 (destination).
struct reg_case {
	const char *name;
	uint8_t opcode;
	uint32_t src, dst;
	uint32_t cy_in;     // the CY byte before
	uint32_t result;    // R2 afterwards
	// A combination of the f_ bits, compared with flags() after the run.
	uint32_t flags;     // CY OV S Z afterwards
};

// Loads R1 and R2, sets CY from the case and clears OV, S and Z, then runs the two-register format
// II form, four bytes long, and checks R2 and the flags.
void run_cases(v60_insn_fixture &f, const std::vector<reg_case> &cases)
{
	for (const reg_case &c : cases) {
		SCOPED_TRACE(c.name);
		f.cpu.m_reg[1] = c.src;
		f.cpu.m_reg[2] = c.dst;
		f.cpu.m_cy = uint8_t(c.cy_in);
		f.cpu.m_ov = f.cpu.m_s = f.cpu.m_z = 0;
		EXPECT_EQ(f.exec(format2(c.opcode, reg(1), reg(2))), 4u);
		EXPECT_EQ(f.cpu.m_reg[2], c.result);
		EXPECT_EQ(f.flags(), c.flags);
	}
}

TEST_F(v60_integer, moves_extend_truncate_and_keep_the_flags)
{
	const uint32_t k = 0xAB000000;  // upper bits a narrow store must keep
	// Narrow stores replace only the low byte or halfword: mov.b puts 0x34 under k|0x56 and leaves
	// the CY it was given. movt sets OV when the source does not fit the narrower signed width:
	// 0xFFFFFF80 is -128 and fits, 0x80 is 128 and does not. rvbit reverses the low byte's bits,
	// 00101100 becoming 00110100.
	run_cases(*this, {
		{"mov.b", 0x09, 0x1234, k | 0x5678, 8, k | 0x5634, f_cy},
		{"mov.h", 0x1B, 0x81234, k | 0x5678, 0, k | 0x1234, 0},
		{"mov.w", 0x2D, 0x81234, k, 0, 0x81234, 0},
		{"movs.bh", 0x0A, 0x80, k | 0x5555, 0, k | 0xFF80, 0},
		{"movs.bw", 0x0C, 0x80, k, 0, 0xFFFFFF80, 0},
		{"movs.hw", 0x1C, 0x8000, k, 0, 0xFFFF8000, 0},
		{"movz.bh", 0x0B, 0x80, k | 0x5555, 0, k | 0x0080, 0},
		{"movz.bw", 0x0D, 0xFF80, k, 0, 0x80, 0},
		{"movz.hw", 0x1D, 0xF8000, k, 0, 0x8000, 0},
		{"rvbit", 0x08, 0x01, 0, 0, 0x80, 0},
		{"rvbit 0x2C", 0x08, 0x2C, 0, 0, 0x34, 0},
		{"rvbyt", 0x2C, 0x11223344, 0, 0, 0x44332211, 0},
		{"movt.wb fits", 0x29, 0xFFFFFF80, 0, 0, 0x80, 0},
		{"movt.wb overflows", 0x29, 0x00000080, 0, 0, 0x80, f_ov},
		{"movt.wb 256", 0x29, 0x100, 0, 0, 0, f_ov},
		{"movt.hb fits", 0x19, 0xFF80, 0, 0, 0x80, 0},
		{"movt.hb overflows", 0x19, 0x7F80, 0, 0, 0x80, f_ov},
		{"movt.wh fits", 0x2B, 0xFFFF8000, 0, 0, 0x8000, 0},
		{"movt.wh overflows", 0x2B, 0x00018000, 0, 0, 0x8000, f_ov},
	});
}

TEST_F(v60_integer, logic_not_and_negate)
{
	// and and not leave CY as given while neg.b of 0 clears it; neg.h of 1 gives 0xFFFF with CY
	// and S; not.b replaces only the low byte, keeping R2's 0xFFFFFF above it.
	run_cases(*this, {
		{"and.b keeps CY", 0xA0, 0x0F, 0xF0, 8, 0, f_cy | f_z},
		{"or.h", 0x8A, 0x8000, 0x0001, 0, 0x8001, f_s},
		{"xor.w", 0xB4, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, f_z},
		{"not.b", 0x38, 0x0F, 0xFFFFFF00, 0, 0xFFFFFFF0, f_s},
		{"not.w", 0x3C, 0xFFFFFFFF, 1, 8, 0, f_cy | f_z},
		{"neg.b of 0", 0x39, 0, 5, 8, 0, f_z},
		{"neg.h of 1", 0x3B, 1, 0, 0, 0xFFFF, f_cy | f_s},
	});
}

TEST_F(v60_integer, multiply_sets_overflow_when_the_product_does_not_fit)
{
	// OV marks a product that does not fit the width: -32768 squared is 2^30, whose low halfword
	// is 0, and mulu.b 16*16 is 256, leaving 0; mulu.h 255*257 is 65535 and fits.
	run_cases(*this, {
		{"mul.b -1 by 1", 0x81, 1, 0xFF, 0, 0xFF, f_ov | f_s},
		{"mul.b 3 by 5", 0x81, 3, 5, 8, 15, f_cy},
		{"mul.h -2 by -3", 0x83, 0xFFFE, 0xFFFD, 0, 6, 0},
		{"mul.h -32768 by -32768", 0x83, 0x8000, 0x8000, 0, 0, f_ov | f_z},
		{"mul.w -1 by 1", 0x85, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF, f_ov | f_s},
		{"mul.w 0x10000 squared", 0x85, 0x10000, 0x10000, 0, 0, f_ov | f_z},
		{"mulu.b 16 by 16", 0x91, 16, 16, 0, 0, f_ov | f_z},
		{"mulu.h 255 by 257", 0x93, 255, 257, 0, 0xFFFF, f_s},
		{"mulu.w max by 1", 0x95, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF, f_s},
		{"mulu.w max by 2", 0x95, 2, 0xFFFFFFFF, 0, 0xFFFFFFFE, f_ov | f_s},
	});
}

// Every divide case that would trap a host division, and ordinary ones.
TEST_F(v60_integer, divide_and_remainder_edges_never_trap)
{
	// R2 is the dividend and R1 the divisor. Dividing the most negative value by -1 leaves it with
	// OV; dividing by zero leaves the destination, with flags from it and OV clear. Signed
	// quotients truncate toward zero, -7/2 giving -3 (0xFD), and signed remainders take the
	// dividend's sign, -7 rem 2 giving -1.
	run_cases(*this, {
		{"div.w most negative by -1", 0xA5, 0xFFFFFFFF, 0x80000000, 8, 0x80000000, f_cy | f_ov | f_s},
		{"div.h most negative by -1", 0xA3, 0xFFFF, 0x8000, 0, 0x8000, f_ov | f_s},
		{"div.b most negative by -1", 0xA1, 0xFF, 0x80, 0, 0x80, f_ov | f_s},
		{"div.b 7 by 0", 0xA1, 0, 7, 0, 7, 0},
		{"div.w -8 by 0", 0xA5, 0, 0xFFFFFFF8, 0, 0xFFFFFFF8, f_s},
		{"div.w 0 by 0", 0xA5, 0, 0, 0, 0, f_z},
		{"div.b -7 by 2", 0xA1, 2, 0xF9, 0, 0xFD, f_s},
		{"div.w 100 by -7", 0xA5, 0xFFFFFFF9, 100, 0, 0xFFFFFFF2, f_s},
		{"divu.b 0xF9 by 2", 0xB1, 2, 0xF9, 0, 0x7C, 0},
		{"divu.w by 0", 0xB5, 0, 0x80000000, 0, 0x80000000, f_s},
		{"divu.w max by max", 0xB5, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1, 0},
		{"rem.b -7 by 2", 0x50, 2, 0xF9, 0, 0xFF, f_s},
		{"rem.b most negative by -1", 0x50, 0xFF, 0x80, 0, 0, f_z},
		{"rem.h most negative by -1", 0x52, 0xFFFF, 0x8000, 0, 0, f_z},
		{"rem.w most negative by -1 keeps the dividend", 0x54, 0xFFFFFFFF, 0x80000000, 0, 0x80000000, f_s},
		{"rem.w by 0", 0x54, 0, 12, 0, 12, 0},
		{"rem.w 7 by -2", 0x54, 0xFFFFFFFE, 7, 0, 1, 0},
		{"remu.b 0xF9 by 2", 0x51, 2, 0xF9, 0, 1, 0},
		{"remu.h by 0", 0x53, 0, 0x9000, 0, 0x9000, f_s},
		{"remu.w max by 16", 0x55, 16, 0xFFFFFFFF, 0, 15, 0},
	});
}

// mulx/divx and their unsigned forms on the register pair R2:R3.
struct wide_case {
	const char *name;
	uint8_t opcode;
	uint32_t src, low, high;
	uint32_t ov_in;
	uint32_t out_low, out_high;
	uint32_t flags;  // OV S Z afterwards (CY stays clear)
};

TEST_F(v60_integer, wide_multiply_and_divide_on_a_register_pair)
{
	// R2 is the low word and R3 the high word. mulx ignores R3 on input: -2^31 times 2 is -2^32,
	// low 0 and high 0xFFFFFFFF. The dividing forms divide the 64-bit pair and leave the quotient
	// in R2 and the remainder in R3, 10 by 3 giving 3 and 1. Division by zero keeps both words and
	// clears OV.
	const wide_case cases[] = {
		{"mulx -2^31 by 2", 0x86, 2, 0x80000000, 0x55, 0, 0, 0xFFFFFFFF, f_s},
		{"mulx keeps OV", 0x86, 3, 5, 0, f_ov, 15, 0, f_ov},
		{"mulux max by max", 0x96, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 1, 0xFFFFFFFE, f_s},
		{"mulux by 0", 0x96, 0, 0x1234, 7, 0, 0, 0, f_z},
		{"divx 2^32 by 2", 0xA6, 2, 0, 1, 0, 0x80000000, 0, f_s},
		{"divx -7 by 2", 0xA6, 2, 0xFFFFFFF9, 0xFFFFFFFF, 0, 0xFFFFFFFD, 0xFFFFFFFF, f_s},
		{"divx keeps OV", 0xA6, 3, 9, 0, f_ov, 3, 0, f_ov},
		{"divx by 0 keeps both words", 0xA6, 0, 0x80000001, 0x1234, f_ov, 0x80000001, 0x1234, f_s},
		{"divx most negative by -1", 0xA6, 0xFFFFFFFF, 0, 0x80000000, 0, 0, 0x80000000, f_ov | f_s},
		{"divux by 0", 0xB6, 0, 0, 5, f_ov, 0, 5, f_z},
		{"divux 2^64-1 by 0x10000", 0xB6, 0x10000, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFF, f_s},
		{"divux 10 by 3", 0xB6, 3, 10, 0, 0, 3, 1, 0},
	};
	for (const wide_case &c : cases) {
		SCOPED_TRACE(c.name);
		cpu.m_reg[1] = c.src;
		cpu.m_reg[2] = c.low;
		cpu.m_reg[3] = c.high;
		// CY clear and OV from the case, so whether OV is kept or cleared shows in the result.
		cpu.m_cy = 0;
		cpu.m_ov = uint8_t(c.ov_in);
		cpu.m_s = cpu.m_z = 0;
		EXPECT_EQ(exec(format2(c.opcode, reg(1), reg(2))), 4u);
		EXPECT_EQ(cpu.m_reg[2], c.out_low);
		EXPECT_EQ(cpu.m_reg[3], c.out_high);
		EXPECT_EQ(flags(), c.flags);
	}
}

TEST_F(v60_integer, wide_forms_reach_memory_low_word_first)
{
	cpu.m_reg[1] = 0x10;
	cpu.m_reg[4] = 0x6000;
	bus.poke32(0x6000, 0x00000123);
	bus.poke32(0x6004, 0x00000001);
	// The pair sits low word at 0x6000, high at 0x6004: 0x100000123 over 16 gives quotient
	// 0x10000012 and remainder 3.
	exec(format2(0xB6, reg(1), reg_indirect(4)));  // divux [R4] by 16
	EXPECT_EQ(bus.peek32(0x6000), 0x10000012u);
	EXPECT_EQ(bus.peek32(0x6004), 3u);
	bus.poke32(0x6000, 0xFFFFFFFF);
	// -1 times 2 is -2, so the low word becomes 0xFFFFFFFE and the high word all ones.
	exec(format2(0x86, imm_quick(2), reg_indirect(4)));  // mulx: -1 × 2
	EXPECT_EQ(bus.peek32(0x6000), 0xFFFFFFFEu);
	EXPECT_EQ(bus.peek32(0x6004), 0xFFFFFFFFu);
}

// Counts are the signed low byte of operand 1. Results beyond the width
// follow 32-bit shift arithmetic with the amount taken modulo 32.
TEST_F(v60_integer, shift_and_rotate_edges)
{
	// Puts the count in the low byte over junk bits, so only the signed low byte can count: n(-1)
	// carries 0xFF.
	auto n = [](int count) { return uint32_t(uint8_t(int8_t(count))) | 0xABCDEF00; };
	// Negative counts shift the other way: shl.b by -1 moves 0x81 right to 0x40 with the lost 1 in
	// CY. sha.b of 0x40 by 2 gives 0 with CY and OV as the sign changed; sha.b by -3 keeps 0x80's
	// sign, -128/8 being 0xF0. rot turns within the width, so rot.b by 9 equals by 1, while rotc
	// passes through CY and turns fully at width plus one, 9 for a byte and 33 for a word.
	run_cases(*this, {
		{"shl.b by 0 clears CY", 0xA9, n(0), 0x81, 8, 0x81, f_s},
		{"shl.b by 1", 0xA9, n(1), 0xC1, 0, 0x82, f_cy | f_s},
		{"shl.b by -1 of 0x81", 0xA9, n(-1), 0x81, 0, 0x40, f_cy},
		{"shl.b by 8", 0xA9, n(8), 0x01, 0, 0, f_cy | f_z},
		{"shl.b by -8", 0xA9, n(-8), 0x80, 0, 0, f_cy | f_z},
		{"shl.h by 16 keeps the upper half", 0xAB, n(16), 0xFFFF0001, 0, 0xFFFF0000, f_cy | f_z},
		{"shl.w by 31", 0xAD, n(31), 3, 0, 0x80000000, f_cy | f_s},
		{"shl.w by -31", 0xAD, n(-31), 0xC0000000, 0, 1, f_cy},
		{"shl.w by 32 leaves the value", 0xAD, n(32), 0x80000001, 0, 0x80000001, f_cy | f_s},
		{"shl.w by -32 leaves the value", 0xAD, n(-32), 0x80000001, 0, 0x80000001, f_cy | f_s},
		{"shl.w by 33 is by 1", 0xAD, n(33), 1, 0, 2, 0},
		{"shl.w by 127", 0xAD, n(127), 0xFFFFFFFF, 0, 0x80000000, f_cy | f_s},
		{"shl.w by -128", 0xAD, n(-128), 0x80000000, 0, 0x80000000, f_cy | f_s},
		{"shl.b by 9", 0xA9, n(9), 0xFF, 0, 0, f_z},
		{"shl.b by -9", 0xA9, n(-9), 0xFF, 0, 0, f_z},
		{"sha.b by 1 of 0x40", 0xB9, n(1), 0x40, 0, 0x80, f_s},
		{"sha.b by 2 of 0x40", 0xB9, n(2), 0x40, 0, 0, f_cy | f_ov | f_z},
		{"sha.b by 1 of 0xC0", 0xB9, n(1), 0xC0, 0, 0x80, f_cy | f_s},
		{"sha.b by 2 of 0xA0", 0xB9, n(2), 0xA0, 0, 0x80, f_ov | f_s},
		{"sha.b by -3 of 0x80", 0xB9, n(-3), 0x80, 0, 0xF0, f_s},
		{"sha.b by 8 of 0x01", 0xB9, n(8), 0x01, 0, 0, f_cy | f_ov | f_z},
		{"sha.b by 8 of 0xFF", 0xB9, n(8), 0xFF, 0, 0, f_cy | f_z},
		{"sha.b by -8 of 0x80", 0xB9, n(-8), 0x80, 0, 0xFF, f_cy | f_s},
		{"sha.b by 9 of 0x80", 0xB9, n(9), 0x80, 0, 0, f_ov | f_z},
		{"sha.b by 9 of 0x01", 0xB9, n(9), 0x01, 0, 0, f_z},
		{"sha.b by -9 of 0x80", 0xB9, n(-9), 0x80, 0, 0xFF, f_s},
		{"sha.b by -128", 0xB9, n(-128), 0x85, 0, 0x85, f_s},
		{"sha.h by 15 of 1", 0xBB, n(15), 1, 0, 0x8000, f_s},
		{"sha.h by 15 of 3", 0xBB, n(15), 3, 0, 0x8000, f_cy | f_ov | f_s},
		{"sha.w by 32", 0xBD, n(32), 0x80000001, 0, 0, f_cy | f_ov | f_z},
		{"sha.w by 32 of 0xFFFFFFFF", 0xBD, n(32), 0xFFFFFFFF, 0, 0, f_cy | f_z},
		{"sha.w by -32", 0xBD, n(-32), 0x80000000, 0, 0xFFFFFFFF, f_cy | f_s},
		{"sha.w by -31", 0xBD, n(-31), 0x40000000, 0, 0, f_cy | f_z},
		{"sha.w by 100", 0xBD, n(100), 0x7FFFFFFF, 0, 0, f_cy | f_ov | f_z},
		{"sha.w by -100", 0xBD, n(-100), 0x7FFFFFFF, 0, 0, f_cy | f_z},
		{"sha.w by -128", 0xBD, n(-128), 0x80000000, 0, 0x80000000, f_cy | f_s},
		{"rot.b by 0 clears CY", 0x89, n(0), 0x81, 8, 0x81, f_s},
		{"rot.b by 1", 0x89, n(1), 0x81, 0, 0x03, f_cy},
		{"rot.b by 9 is by 1", 0x89, n(9), 0x81, 0, 0x03, f_cy},
		{"rot.b by -1", 0x89, n(-1), 0x01, 0, 0x80, f_cy | f_s},
		{"rot.b by -128", 0x89, n(-128), 0x81, 0, 0x81, f_cy | f_s},
		{"rot.b by 127", 0x89, n(127), 0x02, 0, 0x01, f_cy},
		{"rot.h by 16", 0x8B, n(16), 0x8000, 0, 0x8000, f_s},
		{"rot.w by 32", 0x8D, n(32), 0x12345678, 0, 0x12345678, 0},
		{"rot.w by -1", 0x8D, n(-1), 1, 0, 0x80000000, f_cy | f_s},
		{"rot.w by 100", 0x8D, n(100), 0x10000000, 0, 0x00000001, f_cy},
		{"rotc.b by 0 clears CY", 0x99, n(0), 0x80, 8, 0x80, f_s},
		{"rotc.b by 1 of 0x80", 0x99, n(1), 0x80, 0, 0, f_cy | f_z},
		{"rotc.b by 1 brings CY in", 0x99, n(1), 0x00, 8, 0x01, 0},
		{"rotc.b by -1 of 0x01", 0x99, n(-1), 0x01, 0, 0, f_cy | f_z},
		{"rotc.b by -1 brings CY to the top", 0x99, n(-1), 0x00, 8, 0x80, f_s},
		{"rotc.b by 9 is a full turn", 0x99, n(9), 0x5A, 8, 0x5A, f_cy},
		{"rotc.b by -128 rotates zero times", 0x99, n(-128), 0x5A, 8, 0x5A, f_cy},
		{"rotc.b by 127 is by 1", 0x99, n(127), 0x01, 0, 0x02, 0},
		{"rotc.w by 1", 0x9D, n(1), 0x80000000, 8, 1, f_cy},
		{"rotc.w by 33 is a full turn", 0x9D, n(33), 0x80000000, 0, 0x80000000, f_s},
		{"rotc.w by -33", 0x9D, n(-33), 0x12345678, 8, 0x12345678, f_cy},
		{"rotc.h by -128", 0x9B, n(-128), 0xFFFF, 0, 0xFFFF, f_s},
	});
}

TEST_F(v60_integer, single_bits_test_and_change_a_word)
{
	// The bit number is the low five bits of R1. test1 puts the old bit in CY and its complement
	// in Z; set1, clr1 and not1 report the old bit the same way before changing it, so clr1 of bit
	// 4 in 0x31 finds it set and leaves 0x21.
	run_cases(*this, {
		{"test1 bit 31", 0x87, 31, 0x80000000, 0, 0x80000000, f_cy},
		{"test1 bit 0 clear", 0x87, 0x20, 0x80000000, 0, 0x80000000, f_z},  // 0x20 & 31 = 0
		{"set1", 0x97, 4, 0, 0, 0x10, f_z},
		{"clr1", 0xA7, 4, 0x31, 0, 0x21, f_cy},
		{"not1 clear bit", 0xB7, 0, 0x1, 0, 0, f_cy},
		{"not1 set bit", 0xB7, 1, 0x1, 0, 3, f_z},
	});
	// S and OV are not touched.
	set_flags(f_s | f_ov);
	// set_flags stored f_s and f_ov raw as 2 and 4; set1 must leave those bytes as they are.
	cpu.m_reg[1] = 3;
	cpu.m_reg[2] = 8;
	exec(format2(0x97, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_s, 2);
	EXPECT_EQ(cpu.m_ov, 4);
}

TEST_F(v60_integer, setf_normalises_a_raw_sign_and_exchange_swaps)
{
	set_flags(f_s);
	ASSERT_EQ(cpu.m_s, 2);
	cpu.m_reg[5] = 0x11111100;
	// With S raised, 1 goes into R5's low byte, the upper bytes stay, and m_s is rewritten from 2
	// to 1.
	exec(format2(0x47, imm_quick(12), reg(5)));
	EXPECT_EQ(cpu.m_reg[5], 0x11111101u);
	EXPECT_EQ(cpu.m_s, 1);

	cpu.m_reg[6] = 0x6000;
	bus.poke32(0x6000, 0xAABBCCDD);
	cpu.m_reg[1] = 0x11223344;
	// Only the low halfwords trade places; each side keeps its upper half.
	exec(format1(0x43, 1, false, reg_indirect(6)));  // xch.h R1, [R6]
	EXPECT_EQ(cpu.m_reg[1], 0x1122CCDDu);
	EXPECT_EQ(bus.peek32(0x6000), 0xAABB3344u);
}

TEST_F(v60_integer, movea_mov_d_and_access_checks)
{
	cpu.m_reg[3] = 0x4000;
	cpu.m_reg[4] = 0x2222;
	// The operand's address, 0x4000+0x24, is stored, not its contents.
	exec(format2(0x44, disp_r(3, 0x24, 8), reg(4)));
	EXPECT_EQ(cpu.m_reg[4], 0x4024u);
	exec(format2(0x44, reg(9), reg(4)));  // a register gives its number
	EXPECT_EQ(cpu.m_reg[4], 9u);

	cpu.m_reg[10] = 0x01020304;
	cpu.m_reg[11] = 0x05060708;
	// The pair R10:R11 goes to eight bytes at [R3], low register first, and comes back into
	// R20:R21.
	exec(format2(0x3F, reg(10), reg_indirect(3)));
	EXPECT_EQ(bus.peek32(0x4000), 0x01020304u);
	EXPECT_EQ(bus.peek32(0x4004), 0x05060708u);
	exec(format2(0x3F, reg_indirect(3), reg(20)));
	EXPECT_EQ(cpu.m_reg[20], 0x01020304u);
	EXPECT_EQ(cpu.m_reg[21], 0x05060708u);

	set_flags(f_cy | f_s | f_ov);
	// Two byte immediates make six bytes; flags entered as CY, S and OV come out as OV and Z.
	EXPECT_EQ(exec(format2(0x4D, imm(1, 0), imm(2, 0))), 6u);
	EXPECT_EQ(flags(), f_ov | f_z);
}

// Format I names one operand in the operand byte, with no bytes of its own.
TEST_F(v60_integer, format_one_register_is_either_operand)
{
	cpu.m_reg[7] = 5;
	cpu.m_reg[3] = 0x6000;
	bus.poke32(0x6000, 100);
	// [R3] needs one field byte, so three bytes; as source, Disp8[R3] adds one. 100+5 leaves 105
	// in memory, then 5+105 leaves 110 in R7.
	EXPECT_EQ(exec(format1(0x84, 7, false, reg_indirect(3))), 3u);  // add.w R7, [R3]
	EXPECT_EQ(bus.peek32(0x6000), 105u);
	EXPECT_EQ(exec(format1(0x84, 7, true, disp_r(3, 0, 8))), 4u);  // add.w [R3], R7
	EXPECT_EQ(cpu.m_reg[7], 110u);
	cpu.m_reg[8] = 0x12345678;
	// mov.b replaces only R8's low byte.
	EXPECT_EQ(exec(format1(0x09, 8, true, imm(0x9A, 0))), 4u);  // mov.b #0x9A, R8
	EXPECT_EQ(cpu.m_reg[8], 0x1234569Au);
}

// One read and one write of the memory operand, nothing else of the data
// area; instruction bytes are read only inside the instruction.
TEST_F(v60_integer, read_modify_write_reads_once_and_writes_once)
{
	struct rmw {
		const char *name;
		v60_asm::bytes insn;
		v60_access::slot_t read, write;
	};
	const rmw cases[] = {
		{"add.w", format2(0x84, reg(1), reg_indirect(3)), v60_access::read32, v60_access::write32},
		{"subc.h", format2(0x9A, reg(1), reg_indirect(3)), v60_access::read16, v60_access::write16},
		{"xor.b", format2(0xB0, reg(1), reg_indirect(3)), v60_access::read8, v60_access::write8},
		{"mul.h", format2(0x83, reg(1), reg_indirect(3)), v60_access::read16, v60_access::write16},
		{"div.w", format2(0xA5, reg(1), reg_indirect(3)), v60_access::read32, v60_access::write32},
		{"shl.w", format2(0xAD, imm_quick(3), reg_indirect(3)), v60_access::read32, v60_access::write32},
		{"rotc.b", format2(0x99, imm_quick(1), reg_indirect(3)), v60_access::read8, v60_access::write8},
		{"set1", format2(0x97, imm_quick(1), reg_indirect(3)), v60_access::read32, v60_access::write32},
		{"inc.w", format3(0xDC, reg_indirect(3)), v60_access::read32, v60_access::write32},
		{"dec.b", format3(0xD0, reg_indirect(3)), v60_access::read8, v60_access::write8},
		{"tasi", format3(0xE0, reg_indirect(3)), v60_access::read8, v60_access::write8},
	};
	for (const rmw &c : cases) {
		SCOPED_TRACE(c.name);
		cpu.m_reg[1] = 3;
		cpu.m_reg[3] = 0x6000;
		bus.poke32(0x6000, 0x40);
		bus.load(code, c.insn);
		// The log is cleared and covers only this one step.
		bus.log.clear();
		bus.logging = true;
		cpu.pc() = code;
		cpu.step();
		bus.logging = false;
		std::vector<v60_access> data;
		for (const v60_access &a : bus.log) {
			// Accesses within the instruction's own bytes must be reads; any other access counts
			// as data.
			if (a.address >= code && a.address < code + c.insn.size())
				EXPECT_TRUE(a.slot == v60_access::read8 || a.slot == v60_access::read16 ||
					    a.slot == v60_access::read32);
			else
				data.push_back(a);
		}
		// Exactly one read then one write, both at 0x6000 with the case's width, and PC just past
		// the instruction.
		ASSERT_EQ(data.size(), 2u);
		EXPECT_EQ(data[0].slot, c.read);
		EXPECT_EQ(data[0].address, 0x6000u);
		EXPECT_EQ(data[1].slot, c.write);
		EXPECT_EQ(data[1].address, 0x6000u);
		EXPECT_EQ(cpu.pc(), code + c.insn.size());
	}
}

TEST_F(v60_integer, a_divide_that_keeps_its_memory_destination_does_not_write_it)
{
	cpu.m_reg[1] = 0;
	cpu.m_reg[3] = 0x6000;
	bus.poke32(0x6000, 77);
	bus.load(code, format2(0xA5, reg(1), reg_indirect(3)));
	bus.logging = true;
	cpu.step();
	// A zero divisor leaves the word at 0x6000 as it was, and no 32-bit write may appear in the
	// log.
	for (const v60_access &a : bus.log)
		EXPECT_NE(a.slot, v60_access::write32);
	EXPECT_EQ(bus.peek32(0x6000), 77u);
}

} // namespace
