/*
 * Checks the floating-point family under first byte 0x5C and the conversions under 0x5F against
 * host IEEE single precision. Register forms read and write raw bit patterns, memory forms
 * little-endian words, and each test compares the destination, the flag array in CY OV S Z order
 * and the reported length. The last test calls the conversion helper directly with the same
 * rounding-mode numbers the TKCW tests use.
 */
#include "v60_exec_fixture.h"
#include "v60_float_convert.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

using namespace v60_asm;
using flags_t = std::array<int, 4>;  // CY, OV, S, Z

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Second bytes under 0x5C; the two-operand ones store operand 2 op operand 1 into operand 2, so
// subf with 1 and 3 gives 3-1.
constexpr uint8_t cmpf = 0x00, movf = 0x08, negf = 0x09, absf = 0x0A, sclf = 0x10, addf = 0x18,
		  subf = 0x19, mulf = 0x1A, divf = 0x1B;
constexpr uint8_t cvt_ws = 0x00, cvt_sw = 0x01;

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
const float min_normal = std::numeric_limits<float>::min();

struct float_case {
	const char *what;
	uint8_t subop;
	uint32_t op1;     // operand 1 (bits, or the sclf count)
	uint32_t op2;     // operand 2's old value
	uint32_t result;  // operand 2 afterwards
	flags_t flags;
};

using v60_float = v60_exec_fixture;

// Operand 1 in R1, operand 2 in R2: registers hold raw bit patterns.
TEST_F(v60_float, register_forms_give_ieee_results_and_flags)
{
	// sclf counts are signed halfwords: 0xFFFF is -1 and halves the value, while 32 and 0x8000
	// leave it as it was.
	const float_case cases[] = {
		{"1 + -1 is +0", addf, bits(-1.0f), bits(1.0f), bits(0.0f), {0, 0, 0, 1}},
		{"-1 * 0 is -0, S without Z", mulf, bits(-1.0f), bits(0.0f), bits(-0.0f), {0, 0, 1, 0}},
		{"-0 + -0 stays -0", addf, bits(-0.0f), bits(-0.0f), bits(-0.0f), {0, 0, 1, 0}},
		{"1 / 0 is +inf", divf, bits(0.0f), bits(1.0f), bits(inf), {0, 0, 0, 0}},
		{"-1 / 0 is -inf", divf, bits(0.0f), bits(-1.0f), bits(-inf), {0, 0, 1, 0}},
		{"3 - 1", subf, bits(1.0f), bits(3.0f), bits(2.0f), {0, 0, 0, 0}},
		{"1 - 3", subf, bits(3.0f), bits(1.0f), bits(-2.0f), {0, 0, 1, 0}},
		{"6 / 3 divides operand 2 by 1", divf, bits(3.0f), bits(6.0f), bits(2.0f), {0, 0, 0, 0}},
		{"subnormal product kept", mulf, bits(0.5f), bits(min_normal), 0x00400000u, {0, 0, 0, 0}},
		{"subnormal difference kept", subf, bits(min_normal), 0x00C00000u, 0x00400000u, {0, 0, 0, 0}},
		{"negative subnormal difference", subf, 0x00C00000u, bits(min_normal), 0x80400000u, {0, 0, 1, 0}},
		{"ties to even", addf, bits(1.0f), bits(0x1p24f), bits(0x1p24f), {0, 0, 0, 0}},
		{"negf +0 is -0", negf, bits(0.0f), 0xDEADBEEF, bits(-0.0f), {0, 0, 1, 1}},
		{"negf 2", negf, bits(2.0f), 0, bits(-2.0f), {1, 0, 1, 0}},
		{"negf -2", negf, bits(-2.0f), 0, bits(2.0f), {0, 0, 0, 0}},
		{"negf NaN flips the sign bit only", negf, 0x7FC00001u, 0, 0xFFC00001u, {0, 0, 1, 0}},
		{"absf -0 unchanged", absf, bits(-0.0f), 0, bits(-0.0f), {0, 0, 1, 1}},
		{"absf -3", absf, bits(-3.0f), 0, bits(3.0f), {0, 0, 0, 0}},
		{"absf negative NaN keeps its bits", absf, 0xFFC00000u, 0, 0xFFC00000u, {0, 0, 1, 0}},
		{"sclf -1 halves", sclf, 0xFFFF, bits(3.0f), bits(1.5f), {0, 0, 0, 0}},
		{"sclf 3 multiplies by 8", sclf, 3, bits(-1.5f), bits(-12.0f), {0, 0, 1, 0}},
		{"sclf 30", sclf, 30, bits(1.0f), bits(0x1p30f), {0, 0, 0, 0}},
		{"sclf 31 uses -2^31", sclf, 31, bits(1.0f), bits(-0x1p31f), {0, 0, 1, 0}},
		{"sclf 32 is count 0", sclf, 32, bits(5.0f), bits(5.0f), {0, 0, 0, 0}},
		{"sclf -32768 is count 0", sclf, 0x8000, bits(5.0f), bits(5.0f), {0, 0, 0, 0}},
		{"sclf to a subnormal", sclf, 0xFFFF, bits(min_normal), 0x00400000u, {0, 0, 0, 0}},
		{"sclf of -0", sclf, 2, bits(-0.0f), bits(-0.0f), {0, 0, 1, 0}},
	};
	for (const float_case &c : cases) {
		cpu.m_reg[1] = c.op1;
		cpu.m_reg[2] = c.op2;
		// Flags enter all set, so a 0 in a case shows the instruction cleared it.
		set_flags(1, 1, 1, 1);
		// sclf takes its count as a halfword immediate, making the instruction 6 bytes against 4
		// for two registers.
		const operand src = c.subop == sclf ? imm(c.op1 & 0xFFFF, 1) : reg(1);
		const uint32_t length = run(two_fields(0x5C, c.subop, src, reg(2)));
		EXPECT_EQ(length, c.subop == sclf ? 6u : 4u) << c.what;
		EXPECT_EQ(cpu.m_reg[2], c.result) << c.what;
		EXPECT_EQ(flags(), c.flags) << c.what;
		// Operand 1 is only read.
		EXPECT_EQ(cpu.m_reg[1], c.op1) << c.what;
	}
}

// Which NaN an invalid operation makes is the host's; it is stored and never traps.
TEST_F(v60_float, invalid_operations_store_a_nan_and_complete)
{
	// Paired as operand 2 op operand 1: inf-inf, 0*inf, 0/0 and inf+(-inf).
	const uint8_t ops[] = {subf, mulf, divf, addf};
	const float a[] = {inf, 0.0f, 0.0f, -inf};
	const float b[] = {inf, inf, 0.0f, inf};
	for (int i = 0; i < 4; i++) {
		cpu.m_reg[1] = bits(a[i]);
		cpu.m_reg[2] = bits(b[i]);
		set_flags(1, 1, 1, 1);
		EXPECT_EQ(run(two_fields(0x5C, ops[i], reg(1), reg(2))), 4u);
		EXPECT_TRUE(std::isnan(std::bit_cast<float>(cpu.m_reg[2]))) << i;
		// S follows the sign bit of whichever NaN the host stored.
		EXPECT_EQ(cpu.m_s, cpu.m_reg[2] >> 31);
		EXPECT_EQ(cpu.m_z, 0);
		EXPECT_EQ(cpu.m_cy | cpu.m_ov, 0);
	}
}

TEST_F(v60_float, cmpf_subtracts_operand_one_from_two_and_discards)
{
	// 2 then 1 computes 1-2, giving S; inf-inf and any NaN give neither S nor Z; the last pair
	// differs by a subnormal, which is not zero.
	const struct {
		float a, b;
		int s, z;
	} cases[] = {
		{2.0f, 1.0f, 1, 0}, {1.0f, 2.0f, 0, 0}, {1.5f, 1.5f, 0, 1}, {0.0f, -0.0f, 0, 1},
		{-0.0f, 0.0f, 0, 1}, {inf, inf, 0, 0}, {-inf, -inf, 0, 0}, {inf, -inf, 1, 0},
		{nan, 1.0f, 0, 0}, {1.0f, nan, 0, 0}, {min_normal, 0x1.8p-126f, 0, 0},
	};
	for (const auto &c : cases) {
		cpu.m_reg[1] = bits(c.a);
		cpu.m_reg[2] = bits(c.b);
		// CY and OV enter set and S and Z opposite to the expected result, so every flag must be
		// written.
		set_flags(1, 1, 1 - c.s, 1 - c.z);
		EXPECT_EQ(run(two_fields(0x5C, cmpf, reg(1), reg(2))), 4u);
		EXPECT_EQ(flags(), (flags_t{0, 0, c.s, c.z})) << c.a << " " << c.b;
		EXPECT_EQ(cpu.m_reg[2], bits(c.b));
	}
}

TEST_F(v60_float, memory_operands_read_and_write_little_endian_words)
{
	bus.poke32(0x3000, bits(2.5f));
	bus.poke32(0x3010, bits(4.0f));
	// addf.s [0x3000], [0x3010]: both direct addresses.
	EXPECT_EQ(run(two_fields(0x5C, addf, direct(0x3000), direct(0x3010))), 12u);
	EXPECT_EQ(bus.peek32(0x3010), bits(6.5f));
	// An immediate operand 1 and a register-relative destination.
	cpu.m_reg[5] = 0x3000;
	// A word immediate takes five bytes; the 6.5 left at 0x3010 times -2 gives -13.
	EXPECT_EQ(run(two_fields(0x5C, mulf, imm(bits(-2.0f), 2), disp_r(5, 0x10, 8))), 9u);
	EXPECT_EQ(bus.peek32(0x3010), bits(-13.0f));
	EXPECT_EQ(flags(), (flags_t{0, 0, 1, 0}));
	// 1.0 + register 0x3F800000 leaves 2.0's pattern in the register.
	cpu.m_reg[7] = 0x3F800000;
	EXPECT_EQ(run(two_fields(0x5C, addf, imm(0x3F800000, 2), reg(7))), 8u);
	EXPECT_EQ(cpu.m_reg[7], 0x40000000u);
}

TEST_F(v60_float, movf_copies_bits_and_leaves_flags)
{
	cpu.m_reg[3] = 0x7F800001;  // a signalling NaN pattern
	set_flags(1, 0, 1, 0);
	// The pattern comes through unchanged, and the flags stay as set.
	EXPECT_EQ(run(two_fields(0x5C, movf, reg(3), direct(0x4000))), 8u);
	EXPECT_EQ(bus.peek32(0x4000), 0x7F800001u);
	EXPECT_EQ(flags(), (flags_t{1, 0, 1, 0}));
}

TEST_F(v60_float, negf_does_not_read_its_destination)
{
	// A bus that counts byte reads of the four destination bytes, driven by its own CPU, shows
	// negf writes 0x5000 without reading it.
	struct counting_bus : v60_flat_bus {
		int reads_at_target = 0;
		uint8_t read8(uint32_t a) override
		{
			reads_at_target += (a >= 0x5000 && a < 0x5004);
			return v60_flat_bus::read8(a);
		}
	} counting;
	v60_cpu core(counting);
	core.reset();
	core.pc() = code;
	core.m_reg[1] = bits(1.0f);
	counting.load(code, two_fields(0x5C, negf, reg(1), direct(0x5000)));
	core.step();
	EXPECT_EQ(counting.reads_at_target, 0);
	EXPECT_EQ(counting.peek32(0x5000), bits(-1.0f));
}

TEST_F(v60_float, cvt_ws_rounds_to_nearest_even)
{
	// 2^24+1 lies halfway between 2^24 and 2^24+2 and rounds to the even 2^24; 2^24+3 rounds up to
	// 2^24+4. CY comes out set for negative inputs.
	const struct {
		int32_t in;
		float out;
		flags_t flags;
	} cases[] = {
		{16777217, 16777216.0f, {0, 0, 0, 0}},
		{16777219, 16777220.0f, {0, 0, 0, 0}},
		{-5, -5.0f, {1, 0, 1, 0}},
		{0, 0.0f, {0, 0, 0, 1}},
		{INT32_MIN, -0x1p31f, {1, 0, 1, 0}},
	};
	for (const auto &c : cases) {
		cpu.m_reg[1] = uint32_t(c.in);
		set_flags(1, 1, 1, 1);
		EXPECT_EQ(run(two_fields(0x5F, cvt_ws, reg(1), reg(2))), 4u);
		EXPECT_EQ(cpu.m_reg[2], bits(c.out)) << c.in;
		EXPECT_EQ(flags(), c.flags) << c.in;
	}
}

// TKCW bits 0-2: 0 nearest with halves away from zero, 1 down, 2 up, 3-7 toward zero.
TEST_F(v60_float, cvt_sw_rounds_by_tkcw_in_every_mode)
{
	const struct {
		float in;
		int32_t out[4];
	} cases[] = {
		{0.5f, {1, 0, 1, 0}},   {-0.5f, {-1, -1, 0, 0}}, {1.5f, {2, 1, 2, 1}},
		{-1.5f, {-2, -2, -1, -1}}, {2.5f, {3, 2, 3, 2}},  {-2.5f, {-3, -3, -2, -2}},
		{-0.0f, {0, 0, 0, 0}},  {0x1p23f + 1, {8388609, 8388609, 8388609, 8388609}},
	};
	for (uint32_t mode = 0; mode < 8; mode++)
		for (const auto &c : cases) {
			// Only the low three bits carry the mode; modes 3 to 7 share the toward-zero column.
			cpu.m_reg[v60_cpu::reg_tkcw] = 0xE000 | mode;
			cpu.m_reg[1] = bits(c.in);
			set_flags(1, 1, 1, 1);
			EXPECT_EQ(run(two_fields(0x5F, cvt_sw, reg(1), reg(2))), 4u);
			const int32_t want = c.out[mode < 3 ? mode : 3];
			EXPECT_EQ(int32_t(cpu.m_reg[2]), want) << c.in << " mode " << mode;
			// CY is expected as it entered, set; OV clear; S and Z from the integer.
			EXPECT_EQ(flags(), (flags_t{1, 0, want < 0, want == 0})) << c.in << " mode " << mode;
		}
}

TEST_F(v60_float, cvt_sw_out_of_range_sets_ov)
{
	// Values inside 64 bits store their low word, with OV when its sign differs from the input's:
	// 3e9 gives 0xB2D05E00, negative as a word. Larger magnitudes, infinities and NaN store
	// v60_integer_indefinite with OV.
	const struct {
		float in;
		uint32_t out;
		flags_t flags;  // CY is left set
	} cases[] = {
		{3e9f, 0xB2D05E00u, {1, 1, 1, 0}},
		{-3e9f, uint32_t(int64_t(-3e9)), {1, 1, 0, 0}},
		{0x1p31f, 0x80000000u, {1, 1, 1, 0}},
		{-0x1p31f, 0x80000000u, {1, 0, 1, 0}},
		{0x1p32f, 0, {1, 0, 0, 1}},  // the low word of 2^32 agrees in sign: no OV
		{1e30f, v60_integer_indefinite, {1, 1, 1, 0}},
		{-1e30f, v60_integer_indefinite, {1, 1, 1, 0}},
		{-0x1p63f, 0, {1, 1, 0, 1}},  // low word 0 disagrees in sign
		{0x1p63f, v60_integer_indefinite, {1, 1, 1, 0}},
		{inf, v60_integer_indefinite, {1, 1, 1, 0}},
		{-inf, v60_integer_indefinite, {1, 1, 1, 0}},
		{nan, v60_integer_indefinite, {1, 1, 1, 0}},
	};
	for (const auto &c : cases) {
		cpu.m_reg[v60_cpu::reg_tkcw] = 0xE000;
		cpu.m_reg[1] = bits(c.in);
		// CY set and the rest clear going in.
		set_flags(1, 0, 0, 0);
		run(two_fields(0x5F, cvt_sw, reg(1), reg(2)));
		EXPECT_EQ(cpu.m_reg[2], c.out) << c.in;
		EXPECT_EQ(flags(), c.flags) << c.in;
	}
}

TEST(v60_float_convert, the_shared_helper_matches_the_rounding_modes)
{
	// Mode 3 truncates -0.5 to 0 without OV and mode 1 floors it to -1; mode 0 rounds -2.5 away
	// from zero to -3, and mode 3 keeps -0.2's sign as -0.
	EXPECT_EQ(v60_float_to_word(-0.5f, 3).value, 0u);
	EXPECT_FALSE(v60_float_to_word(-0.5f, 3).ov);
	EXPECT_EQ(v60_float_to_word(-0.5f, 1).value, 0xFFFFFFFFu);
	EXPECT_EQ(v60_round_by_tkcw(-2.5f, 0), -3.0f);
	EXPECT_TRUE(std::signbit(v60_round_by_tkcw(-0.2f, 3)));
	// A NaN, even a negative one, gives the indefinite word with OV.
	const v60_float_to_word_t nan_word = v60_float_to_word(-nan, 0);
	EXPECT_EQ(nan_word.value, v60_integer_indefinite);
	EXPECT_TRUE(nan_word.ov);
}

} // namespace
