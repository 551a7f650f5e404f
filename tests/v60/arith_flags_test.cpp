// Flags of the add and subtract family against widened signed and unsigned
// arithmetic: every byte pair with both carries, boundary sets for the wider
// forms.
#include "v60_insn_fixture.h"

#include <vector>

namespace {

using namespace v60_asm;

// The oracle sends cmp down the subtract path; check treats cmp differently only by expecting the
// destination to keep its old value.
enum class op_t { add, addc, sub, subc, cmp };

struct expected_t {
	uint32_t r;
	uint32_t flags;
};

// The result and flags from arithmetic wide enough to hold the true values.
expected_t oracle(op_t op, int bits, uint32_t dst, uint32_t src, bool carry)
{
	// For 8 bits, mask is 0xFF and sign 0x80; the 64-bit shift keeps 32 bits defined, giving mask
	// 0xFFFFFFFF and sign 0x80000000.
	const uint64_t mask = (uint64_t(1) << bits) - 1;
	const int64_t sign = int64_t(1) << (bits - 1);
	// Reads the low bits as two's complement: in 8 bits 0xFF is 255, at least 0x80, so it becomes
	// 255 - 256 = -1.
	auto as_signed = [&](uint32_t v) { return int64_t(v & mask) >= sign ? int64_t(v & mask) - 2 * sign : int64_t(v & mask); };
	const int64_t c = (op == op_t::addc || op == op_t::subc) && carry ? 1 : 0;
	int64_t u, s;
	if (op == op_t::add || op == op_t::addc) {
		u = int64_t(dst & mask) + int64_t(src & mask) + c;
		s = as_signed(dst) + as_signed(src) + c;
	} else {
		u = int64_t(dst & mask) - int64_t(src & mask) - c;
		s = as_signed(dst) - as_signed(src) - c;
	}
	const uint32_t r = uint32_t(uint64_t(u) & mask);
	// CY is a carry out or a borrow: 0xFF + 1 = 0x100 passes the 8-bit mask, and 0 - 1 = -1 falls
	// below zero.
	const bool cy = u < 0 || u > int64_t(mask);
	// OV when the true signed result leaves [-sign, sign): in 8 bits 0x7F + 1 = 128 overflows, and
	// so does 0x80 - 1 = -129.
	const bool ov = s < -sign || s >= sign;
	return {r, (cy ? f_cy : 0) | (ov ? f_ov : 0) | (int64_t(r) >= sign ? f_s : 0) | (r == 0 ? f_z : 0)};
}

struct op_case {
	op_t op;
	uint8_t opcode[3];  // byte, halfword, word
};

const op_case ops[] = {
	{op_t::add, {0x80, 0x82, 0x84}},
	{op_t::addc, {0x90, 0x92, 0x94}},
	{op_t::sub, {0xA8, 0xAA, 0xAC}},
	{op_t::subc, {0x98, 0x9A, 0x9C}},
	{op_t::cmp, {0xB8, 0xBA, 0xBC}},
};

struct v60_arith_flags : v60_insn_fixture {
	// R1 is the source, R2 the destination; the destination's upper bits are
	// junk that a narrow form must keep.
	void check(const op_case &o, int size, uint32_t dst, uint32_t src, bool carry)
	{
		const int bits = 8 << size;
		// The bits above the operand width; a word keeps none, and the special case avoids
		// shifting 1u by 32.
		const uint32_t keep = bits == 32 ? 0 : ~((1u << bits) - 1);
		const uint32_t junk = 0xA5C3E100 & keep;
		cpu.m_reg[1] = src | (0x12345600 & keep);
		cpu.m_reg[2] = dst | junk;
		cpu.m_cy = carry ? 8 : 0;  // a set flag as write_psw leaves it
		cpu.m_ov = cpu.m_s = cpu.m_z = 0;
		cpu.pc() = code;
		cpu.step();
		const expected_t e = oracle(o.op, bits, dst, src, carry);
		const uint32_t stored = o.op == op_t::cmp ? dst : e.r;
		// PC must pass exactly the 4 bytes of this register-to-register form; ADD_FAILURE lets the
		// loop go on and prints every input.
		if (cpu.m_reg[2] != (stored | junk) || flags() != e.flags || cpu.pc() != code + 4)
			ADD_FAILURE() << "opcode " << std::hex << int(o.opcode[size]) << " dst " << dst << " src "
				      << src << " carry " << carry << ": got " << cpu.m_reg[2] << " flags "
				      << flags() << ", expected " << (stored | junk) << " flags " << e.flags;
	}

	// Loaded once per operation and size; check only rewinds PC, so every operand pair reuses
	// these bytes.
	void load(const op_case &o, int size) { bus.load(code, format2(o.opcode[size], reg(1), reg(2))); }
};

TEST_F(v60_arith_flags, every_byte_pair_and_carry_matches_widened_arithmetic)
{
	for (const op_case &o : ops) {
		load(o, 0);
		for (uint32_t dst = 0; dst < 256; dst++)
			for (uint32_t src = 0; src < 256; src++)
				for (bool carry : {false, true})
					check(o, 0, dst, src, carry);
	}
}

TEST_F(v60_arith_flags, halfword_and_word_boundaries_match_widened_arithmetic)
{
	for (int size = 1; size <= 2; size++) {
		const int bits = 8 << size;
		const uint32_t top = bits == 32 ? 0xFFFFFFFF : (1u << bits) - 1;
		const uint32_t half = (top >> 1) + 1;  // most negative
		const std::vector<uint32_t> values{0, 1, 2, half - 2, half - 1, half, half + 1, top - 1, top,
						   0x5A5A5A5A & top, 0xA5A5A5A5 & top};
		for (const op_case &o : ops) {
			load(o, size);
			for (uint32_t dst : values)
				for (uint32_t src : values)
					for (bool carry : {false, true})
						check(o, size, dst, src, carry);
		}
	}
}

TEST_F(v60_arith_flags, neg_of_every_byte_matches_widened_arithmetic)
{
	// Opcode 0x39 is checked as 0 - src with sub's flags: CY for every nonzero byte, OV only for
	// 0x80.
	bus.load(code, format2(0x39, reg(1), reg(2)));
	for (uint32_t src = 0; src < 256; src++) {
		cpu.m_reg[1] = src;
		cpu.m_reg[2] = 0xFFFFFF00;
		cpu.pc() = code;
		cpu.step();
		const expected_t e = oracle(op_t::sub, 8, 0, src, false);
		EXPECT_EQ(cpu.m_reg[2], 0xFFFFFF00u | e.r) << src;
		EXPECT_EQ(flags(), e.flags) << src;
	}
	// The wider forms at their most negative value.
	cpu.m_reg[1] = 0x8000;
	// 0 - 0x8000 in 16 bits wraps back to 0x8000: the borrow gives CY, +32768 does not fit so OV,
	// and the top bit gives S.
	exec(format2(0x3B, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_reg[2] & 0xFFFF, 0x8000u);
	EXPECT_EQ(flags(), f_cy | f_ov | f_s);
	cpu.m_reg[1] = 0x80000000;
	exec(format2(0x3D, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_reg[2], 0x80000000u);
	EXPECT_EQ(flags(), f_cy | f_ov | f_s);
}

TEST_F(v60_arith_flags, examples_from_the_datasheet)
{
	cpu.m_reg[1] = 1;
	cpu.m_reg[2] = 0x7F;
	// 0x7F + 1 = 0x80: signed overflow and a set top bit, but no carry out of the byte.
	exec(format2(0x80, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_reg[2], 0x80u);
	EXPECT_EQ(flags(), f_ov | f_s);

	cpu.m_reg[2] = 0;
	// 0 - 1 as a word is 0xFFFFFFFF: a borrow and a negative result, but -1 fits, so no OV.
	exec(format2(0xAC, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_reg[2], 0xFFFFFFFFu);
	EXPECT_EQ(flags(), f_cy | f_s);

	// CY written by write_psw holds 8 and adds exactly 1.
	set_flags(f_cy);
	ASSERT_EQ(cpu.m_cy, 8);
	cpu.m_reg[1] = 0x10;
	cpu.m_reg[2] = 0x20;
	// 0x20 + 0x10 + 1 = 0x31; adding m_cy's raw 8 would give 0x38.
	exec(format2(0x92, reg(1), reg(2)));
	EXPECT_EQ(cpu.m_reg[2], 0x31u);
}

} // namespace
