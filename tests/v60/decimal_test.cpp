/*
 * Checks the 0x59 decimal family: ADDDC, SUBDC and SUBRDC on packed two-digit bytes against a
 * plain-integer oracle, multi-byte numbers carried through CY, and the conversions between one
 * packed byte and two zoned bytes. Each test loads registers or memory, runs one encoded
 * instruction through the fixture and compares the destination, CY and Z. The last fixture
 * captures stderr to see what is logged for nonzero patterns and for zones or digits that do not
 * match.
 */
#include "v60_exec_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using namespace v60_asm;

// Second bytes under first byte 0x59; cvtd_pz turns one packed byte into two zone-plus-digit bytes
// and cvtd_zp goes back, as the round-trip test shows.
constexpr uint8_t adddc = 0x00, subdc = 0x01, subrdc = 0x02, cvtd_pz = 0x10, cvtd_zp = 0x18;

// Packs 0-99 as two BCD digits with the tens in the high nibble: 58 becomes 0x58.
uint8_t packed(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

struct oracle_result {
	int value;
	bool carry;
};

// Decimal arithmetic on plain integers.
oracle_result oracle(uint8_t op, int d, int s, int c)
{
	// SUBDC takes source and carry from the destination, SUBRDC takes carry and destination from
	// the source: SUBRDC with s=10, d=5, c=0 gives 5.
	const int t = op == adddc ? d + s + c : op == subdc ? d - (s + c) : (s - c) - d;
	if (op == adddc)
		return {t % 100, t > 99};
	// A difference lies in -100..99, so adding 100 keeps the modulus non-negative and a negative t
	// marks a borrow: 0 minus 1 gives t=-1, result 99, carry set.
	return {(t + 100) % 100, t < 0};
}

using v60_decimal = v60_exec_fixture;

TEST_F(v60_decimal, exhaustive_over_valid_bcd_against_the_oracle)
{
	constexpr uint32_t dest = 0x6000;
	for (uint8_t op : {adddc, subdc, subrdc})
		for (int d = 0; d < 100; d++)
			for (int s = 0; s < 100; s++)
				for (int c = 0; c < 2; c++) {
					// Parity picks a register or memory destination, and the incoming Z varies
					// too, so both paths and both Z states meet the operand pairs.
					const bool in_register = (d + s) % 2 == 0;
					const int z_before = (d * 7 + s) % 3 != 0;
					const oracle_result want = oracle(op, d, s, c);
					// Junk above the low byte of R1 and R2 shows only the low byte is used; R2's
					// upper 24 bits are checked below to survive.
					cpu.m_reg[1] = 0xABCDEF00 | packed(s);
					cpu.m_reg[2] = 0x12345600 | packed(d);
					bus.write8(dest, packed(d));
					set_flags(c, 1, 1, z_before);
					const operand target = in_register ? reg(2) : direct(dest);
					// Five bytes with a register destination, nine when the direct address adds
					// four.
					ASSERT_EQ(run(layout_c(0x59, op, reg(1), target, 0)), in_register ? 5u : 9u);
					const uint8_t got = in_register ? uint8_t(cpu.m_reg[2]) : bus.peek8(dest);
					ASSERT_EQ(got, packed(want.value)) << int(op) << " " << d << " " << s << " " << c;
					ASSERT_EQ(cpu.m_cy, want.carry) << int(op) << " " << d << " " << s << " " << c;
					// Z is only ever cleared: it stays set only if it was set, nothing carried and
					// the result byte is 00.
					ASSERT_EQ(cpu.m_z, z_before && !want.carry && want.value == 0)
						<< int(op) << " " << d << " " << s << " " << c;
					// OV and S go in as 1 and must both come out unchanged.
					ASSERT_EQ(cpu.m_ov + cpu.m_s, 2);
					if (in_register) {
						ASSERT_EQ(cpu.m_reg[2] >> 8, 0x123456u);
					}
				}
}

TEST_F(v60_decimal, worked_examples)
{
	const struct {
		uint8_t op, s, d;
		int cy_in;
		uint8_t r;
		int cy, z;  // Z starts set
	} cases[] = {
		{adddc, 0x45, 0x58, 0, 0x03, 1, 0}, {adddc, 0x50, 0x50, 0, 0x00, 1, 0},
		{adddc, 0x00, 0x00, 0, 0x00, 0, 1}, {subdc, 0x01, 0x00, 0, 0x99, 1, 0},
		{subrdc, 0x10, 0x05, 0, 0x05, 0, 0}, {subrdc, 0x00, 0x00, 1, 0x99, 1, 0},
		{subdc, 0x99, 0x00, 1, 0x00, 1, 0},
	};
	// Z enters set. 45+58 is 103, giving 03 with CY; SUBDC 00-(99+1) is -100, giving 00 with CY,
	// so Z clears.
	for (const auto &c : cases) {
		cpu.m_reg[1] = c.s;
		cpu.m_reg[2] = c.d;
		set_flags(c.cy_in, 0, 0, 1);
		run(layout_c(0x59, c.op, reg(1), reg(2), 0));
		EXPECT_EQ(cpu.m_reg[2], c.r);
		EXPECT_EQ(cpu.m_cy, c.cy);
		EXPECT_EQ(cpu.m_z, c.z);
	}
}

// Multi-byte numbers, lowest byte first, carried through CY; Z stays set only
// when every result byte is zero and nothing carried.
TEST_F(v60_decimal, z_chain_over_several_bytes)
{
	const struct {
		uint8_t op;
		uint32_t a, b;  // 8-digit BCD, b is the destination
		uint32_t r;
		int cy, z;
	} cases[] = {
		{adddc, 0x00000000, 0x00000000, 0x00000000, 0, 1},
		{adddc, 0x12345678, 0x87654321, 0x99999999, 0, 0},
		{adddc, 0x00000001, 0x99999999, 0x00000000, 1, 0},
		{adddc, 0x00000050, 0x00000050, 0x00000100, 0, 0},
		{subdc, 0x00001234, 0x00001234, 0x00000000, 0, 1},
		{subdc, 0x00000001, 0x00000000, 0x99999999, 1, 0},
		{subdc, 0x00000001, 0x00010000, 0x00009999, 0, 0},
	};
	constexpr uint32_t src = 0x6100, dst = 0x6200;
	for (const auto &c : cases) {
		bus.poke32(src, c.a);
		bus.poke32(dst, c.b);
		set_flags(0, 0, 0, 1);
		// Lowest address first, which is the low-order pair of the little-endian word, and each
		// byte's CY feeds the next: 50+50 gives 00 with carry, then 00+00+1 gives 01.
		for (uint32_t i = 0; i < 4; i++)
			run(layout_c(0x59, c.op, direct(src + i), direct(dst + i), 0));
		EXPECT_EQ(bus.peek32(dst), c.r) << std::hex << c.a << " " << c.b;
		EXPECT_EQ(cpu.m_cy, c.cy) << std::hex << c.a << " " << c.b;
		EXPECT_EQ(cpu.m_z, c.z) << std::hex << c.a << " " << c.b;
	}
}

TEST_F(v60_decimal, conversions_round_trip_over_all_values)
{
	for (int v = 0; v < 100; v++) {
		cpu.m_reg[1] = packed(v);
		set_flags(1, 1, 1, 1);
		// The pattern 0x30 supplies the zones: v=47 writes 0x34 then 0x37, tens first; CY, OV and
		// S stay set and Z comes out set only for 0.
		ASSERT_EQ(run(layout_c(0x59, cvtd_pz, reg(1), direct(0x6300), 0x30)), 9u);
		EXPECT_EQ(bus.peek8(0x6300), 0x30 + v / 10);
		EXPECT_EQ(bus.peek8(0x6301), 0x30 + v % 10);
		EXPECT_EQ(flags(), (std::array<int, 4>{1, 1, 1, v == 0}));
		bus.write8(0x6310, 0xEE);
		set_flags(1, 1, 1, 1);
		ASSERT_EQ(run(layout_c(0x59, cvtd_zp, direct(0x6300), direct(0x6310), 0x30)), 13u);
		EXPECT_EQ(bus.peek8(0x6310), packed(v));
		EXPECT_EQ(flags(), (std::array<int, 4>{1, 1, 1, v == 0}));
	}
	// A register destination takes the halfword in its low 16 bits.
	cpu.m_reg[1] = 0x47;
	cpu.m_reg[2] = 0xAAAAAAAA;
	run(layout_c(0x59, cvtd_pz, reg(1), reg(2), 0x30));
	// The two zoned bytes land little-endian in the low halfword, tens in the low byte, and the
	// upper halfword is untouched.
	EXPECT_EQ(cpu.m_reg[2], 0xAAAA3734u);
	cpu.m_reg[3] = 0x5555AAAA;
	run(layout_c(0x59, cvtd_zp, reg(2), reg(3), 0x30));
	EXPECT_EQ(cpu.m_reg[3], 0x5555AA47u);
}

// V60_LOG is set for each test of this fixture and removed afterwards, so other tests run without
// it.
struct v60_decimal_log : v60_exec_fixture {
	v60_decimal_log() { setenv("V60_LOG", "1", 1); }
	~v60_decimal_log() override { unsetenv("V60_LOG"); }

	std::string logged(const bytes &insn)
	{
		::testing::internal::CaptureStderr();
		run(insn);
		return ::testing::internal::GetCapturedStderr();
	}
};

TEST_F(v60_decimal_log, patterns_zones_and_digits_are_only_logged)
{
	cpu.m_reg[1] = 0x45;
	cpu.m_reg[2] = 0x58;
	EXPECT_EQ(logged(layout_c(0x59, adddc, reg(1), reg(2), 0)), "");
	EXPECT_EQ(logged(layout_c(0x59, adddc, reg(1), reg(2), 7)), "ADDDC 45 (pat: 7)\n");
	EXPECT_EQ(logged(layout_c(0x59, subdc, reg(1), reg(2), 0x7F)), "SUBDC 45 (pat: 7f)\n");
	EXPECT_EQ(logged(layout_c(0x59, subrdc, reg(1), reg(2), 1)), "SUBRDC 45 (pat: 1)\n");

	bus.load(0x6400, {0x34, 0x37});
	EXPECT_EQ(logged(layout_c(0x59, cvtd_zp, direct(0x6400), reg(3), 0x30)), "");
	EXPECT_EQ(cpu.m_reg[3] & 0xFF, 0x47u);
	// Pattern 0x20 does not match the 0x3 zones of the source bytes: exception #1 is logged and
	// R3's low byte still reads 0x47.
	EXPECT_EQ(logged(layout_c(0x59, cvtd_zp, direct(0x6400), reg(3), 0x20)), "CVTD.ZP Decimal exception #1!\n");
	EXPECT_EQ(cpu.m_reg[3] & 0xFF, 0x47u);
	bus.load(0x6400, {0x3A, 0x37});
	// 0x3A has digit nibble A: exception #2 is logged and the nibble passes through, giving 0xA7.
	EXPECT_EQ(logged(layout_c(0x59, cvtd_zp, direct(0x6400), reg(3), 0x30)), "CVTD.ZP Decimal exception #2!\n");
	EXPECT_EQ(cpu.m_reg[3] & 0xFF, 0xA7u);
}

} // namespace
