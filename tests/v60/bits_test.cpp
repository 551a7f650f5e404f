// Bit strings and bit fields against a model of memory as a vector of bits.
#include "v60_exec_fixture.h"

#include <random>
#include <vector>

namespace {

using namespace v60_asm;

// The first row is used under major opcode 0x5B and the second under 0x5D, so their shared values
// 0x08 and 0x09 do not clash.
constexpr uint8_t sch0bsu = 0x00, sch1bsu = 0x02, movbsu = 0x08, movbsd = 0x09;
constexpr uint8_t extbfs = 0x08, extbfz = 0x09, extbfl = 0x0A, insbfr = 0x18, insbfl = 0x19;

// A window of memory as bits, bit 0 of the byte at lo first.
struct bit_window {
	uint32_t lo;
	std::vector<bool> bits;
	// Addresses are absolute bit numbers, byte * 8 + bit; vector::at throws if a model index
	// strays outside the window.
	bool at(int64_t address_bit) const { return bits.at(size_t(address_bit - int64_t(lo) * 8)); }
	void set(int64_t address_bit, bool v) { bits.at(size_t(address_bit - int64_t(lo) * 8)) = v; }
};

struct v60_bits : v60_exec_fixture {
	// A fixed seed makes every run draw the same cases, so a failure repeats.
	std::mt19937 rng{20261213};

	uint32_t random(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); }
	int32_t random_signed(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

	void scramble(uint32_t lo, uint32_t hi)
	{
		for (uint32_t a = lo; a < hi; a++)
			bus.write8(a, uint8_t(random(0, 255)));
	}
	bit_window snapshot(uint32_t lo, uint32_t hi)
	{
		bit_window w{lo, {}};
		for (uint32_t a = lo; a < hi; a++)
			for (int b = 0; b < 8; b++)
				w.bits.push_back((bus.peek8(a) >> b) & 1);
		return w;
	}
	// A length byte, sometimes through a register.
	uint8_t length(uint32_t n, int reg)
	{
		// Three lengths in four below 128 are encoded directly; any n of 128 or more always goes
		// through the register.
		if (n < 128 && random(0, 3) != 0)
			return uint8_t(n);
		cpu.m_reg[reg] = n;
		return len_reg(reg);
	}
};

TEST_F(v60_bits, bit_string_moves_match_the_model)
{
	// Offsets of ±150 bits plus up to 140 bits reach bytes -19 to +36, inside the 64-byte margin
	// on each side.
	constexpr uint32_t src = 0x6000, dst = 0x8000, window = 64;
	for (int iteration = 0; iteration < 3000; iteration++) {
		const bool up = iteration % 2 == 0;
		const int32_t o1 = random_signed(-150, 150), o2 = random_signed(-150, 150);
		const uint32_t n = random(0, 140);
		scramble(src - window, src + window);
		scramble(dst - window, dst + window);
		const bit_window s = snapshot(src - window, src + window);
		bit_window model = snapshot(dst - window, dst + window);
		// The windows at 0x6000 and 0x8000 never overlap, so the copied bits are the same either
		// way; direction shows only in R27 and R28.
		for (uint32_t i = 0; i < n; i++)
			model.set(int64_t(dst) * 8 + o2 + i, s.at(int64_t(src) * 8 + o1 + i));
		cpu.m_reg[1] = src;
		cpu.m_reg[2] = dst;
		const uint32_t len = run(layout_b2(0x5B, up ? movbsu : movbsd, disp_r(1, o1, 16), length(n, 9),
						  disp_r(2, o2, 16)));
		ASSERT_EQ(len, 9u);
		ASSERT_EQ(snapshot(dst - window, dst + window).bits, model.bits)
			<< (up ? "up" : "down") << " o1 " << o1 << " o2 " << o2 << " n " << n;
		ASSERT_EQ(snapshot(src - window, src + window).bits, s.bits);
		if (n > 0) {
			// The byte addresses of the last bit each way moved, as 32-bit sums.
			const int64_t last1 = up ? o1 + int64_t(n) - 1 : o1, last2 = up ? o2 + int64_t(n) - 1 : o2;
			EXPECT_EQ(cpu.m_reg[28] & 0xFFFFFF, uint32_t(src + (last1 >> 3)) & 0xFFFFFF);
			EXPECT_EQ(cpu.m_reg[27] & 0xFFFFFF, uint32_t(dst + (last2 >> 3)) & 0xFFFFFF);
		}
	}
}

TEST_F(v60_bits, bit_string_searches_match_the_model)
{
	constexpr uint32_t base = 0x6000, window = 64;
	for (int iteration = 0; iteration < 3000; iteration++) {
		const bool ones = iteration % 2 == 0;
		const int32_t o = random_signed(-150, 150);
		const uint32_t n = random(0, 120);
		scramble(base - window, base + window);
		// Sparse strings, so that many searches run far or find nothing.
		for (uint32_t a = base - window; a < base + window; a++)
			if (random(0, 2) != 0)
				bus.write8(a, ones ? 0x00 : 0xFF);
		const bit_window m = snapshot(base - window, base + window);
		uint32_t want = n;
		for (uint32_t i = 0; i < n; i++)
			if (m.at(int64_t(base) * 8 + o + i) == ones) {
				want = i;
				break;
			}
		cpu.m_reg[1] = base;
		// Z starts opposite to the expected outcome, so the check below proves the search wrote
		// it.
		cpu.m_z = want == n ? 0 : 1;
		ASSERT_EQ(run(layout_b2(0x5B, ones ? sch1bsu : sch0bsu, disp_r(1, o, 16), length(n, 9), reg(3))), 7u);
		ASSERT_EQ(cpu.m_reg[3], want) << "o " << o << " n " << n;
		EXPECT_EQ(cpu.m_z, want == n);
		if (n > 0) {
			// stop is the matching bit or, with no match, the last bit tested; with o = 13 and
			// want = 5, stop = 18 and R28 is base + 1 + (2 - 1) = base + 2.
			const int64_t stop = o + int64_t(want == n ? n - 1 : want);
			EXPECT_EQ(cpu.m_reg[28], uint32_t(base + (uint32_t(o) >> 3) + ((stop >> 3) - (o >> 3))));
		}
	}
}

TEST_F(v60_bits, bit_field_extracts_match_the_model)
{
	constexpr uint32_t base = 0x7000;
	for (int iteration = 0; iteration < 3000; iteration++) {
		const uint8_t form = uint8_t(extbfs + iteration % 3);
		const uint32_t w = random(0, 31), b = random(0, 200);
		scramble(base, base + 40);
		const bit_window m = snapshot(base, base + 40);
		// The word at base + b / 8 holds the field from bit b & 7; bits past bit 31 read 0.
		uint32_t v = 0;
		// With b = 30 and w = 10, b & 7 is 6 and all ten bits are read; only word positions 32 and
		// above are left 0.
		for (uint32_t k = 0; k < w && (b & 7) + k < 32; k++)
			v |= uint32_t(m.at(int64_t(base) * 8 + b + k)) << k;
		uint32_t want = v;
		// extbfs copies the field's top bit into every higher bit: w = 4 and v = 0xF give
		// 0xFFFFFFFF.
		if (form == extbfs && w > 0 && (v >> (w - 1)) & 1)
			want = v | ~((1u << w) - 1);
		if (form == extbfl)
			want = w == 0 ? 0 : v << (32 - w);
		cpu.m_reg[1] = base;
		ASSERT_EQ(run(layout_b2(0x5D, form, disp_r(1, int32_t(b), 16), length(w, 9), reg(4))), 7u);
		ASSERT_EQ(cpu.m_reg[4], want) << "form " << int(form) << " w " << w << " b " << b;
		EXPECT_EQ(cpu.m_reg[v60_cpu::reg_pc], code + 7);
	}
}

TEST_F(v60_bits, bit_field_inserts_match_the_model)
{
	constexpr uint32_t base = 0x7000, window = 40;
	for (int iteration = 0; iteration < 3000; iteration++) {
		const bool left = iteration % 2 == 1;
		const uint32_t w = random(0, 31), s = random(0, 0xFFFFFFFF);
		const int32_t o = random_signed(-150, 150);
		scramble(base - window, base + window);
		bit_window model = snapshot(base - window, base + window);
		// insbfl inserts the top w bits of s and insbfr its low w bits; the loop never reads
		// source bits at or above w.
		const uint32_t source = left ? (w == 0 ? 0 : s >> (32 - w)) : s;
		const int64_t byte_bit = (int64_t(base) + (o >> 3)) * 8;  // floor(o / 8) bytes away
		for (uint32_t k = 0; k < w && (o & 7) + k < 32; k++)
			model.set(byte_bit + (o & 7) + k, (source >> k) & 1);
		cpu.m_reg[1] = s;
		cpu.m_reg[2] = base;
		ASSERT_EQ(run(layout_c(0x5D, left ? insbfl : insbfr, reg(1), disp_r(2, o, 16), length(w, 9))), 7u);
		ASSERT_EQ(snapshot(base - window, base + window).bits, model.bits)
			<< (left ? "insbfl" : "insbfr") << " w " << w << " o " << o;
	}
}

TEST_F(v60_bits, worked_examples)
{
	// extbfz/extbfs/extbfl of width 4 at offset 6 of 0x000003C0.
	bus.poke32(0x7000, 0x3C0);
	cpu.m_reg[1] = 0x7000;
	// 0x3C0 has bits 6 to 9 set, so the field is 0xF: sign-extended, zero-extended and
	// left-justified.
	const uint32_t want[] = {0xFFFFFFFF, 0xF, 0xF0000000};
	for (uint8_t f = extbfs; f <= extbfl; f++) {
		run(layout_b2(0x5D, f, disp_r(1, 6, 8), 4, reg(4)));
		EXPECT_EQ(cpu.m_reg[4], want[f - extbfs]);
	}
	// Width 32 is width 0: nothing extracted, nothing inserted.
	run(layout_b2(0x5D, extbfz, disp_r(1, 6, 8), 32, reg(4)));
	EXPECT_EQ(cpu.m_reg[4], 0u);
	cpu.m_reg[3] = 0xFFFFFFFF;
	run(layout_c(0x5D, insbfr, reg(3), reg_indirect(1), 32));
	EXPECT_EQ(bus.peek32(0x7000), 0x3C0u);

	// insbfr of 5, width 3, bit offset 13: the word at base + 1, bits 5-7.
	bus.poke32(0x7100, 0xFFFFFFFF);
	bus.poke32(0x7104, 0xFFFFFFFF);
	cpu.m_reg[2] = 0x7100;
	cpu.m_reg[3] = 0x5;
	run(layout_c(0x5D, insbfr, reg(3), disp_r(2, 13, 8), 3));
	// Bit 13 from 0x7100 is bit 5 of 0x7101; 5 = 101 clears only bit 6 of 0xFF, giving 0xBF, and
	// 0x7104 stays whole.
	EXPECT_EQ(bus.peek8(0x7101), 0xBF);  // 101 in bits 5-7
	EXPECT_EQ(bus.peek32(0x7100), 0xFFFFBFFFu);
	EXPECT_EQ(bus.peek8(0x7105), 0xFF);
	// insbfl of 0xA0000000 with width 4 inserts 0xA.
	bus.poke32(0x7200, 0);
	cpu.m_reg[2] = 0x7200;
	cpu.m_reg[3] = 0xA0000000;
	run(layout_c(0x5D, insbfl, reg(3), reg_indirect(2), 4));
	EXPECT_EQ(bus.peek32(0x7200), 0xAu);

	// sch1bsu from offset 5 over 0x00, 0x02 finds bit index 4.
	bus.load(0x7300, {0x00, 0x02});
	cpu.m_reg[2] = 0x7300;
	run(layout_b2(0x5B, sch1bsu, disp_r(2, 5, 8), 16, reg(4)));
	// From bit 5 of 0x7300, bits 5-7 and bit 0 of 0x7301 are clear and bit 1 is set: index 4, with
	// R28 at the byte holding it.
	EXPECT_EQ(cpu.m_reg[4], 4u);
	EXPECT_EQ(cpu.m_z, 0);
	EXPECT_EQ(cpu.m_reg[28], 0x7301u);
	// Length 0 keeps Z = 1 and stores 0.
	cpu.m_z = 0;
	run(layout_b2(0x5B, sch1bsu, disp_r(2, 5, 8), 0, reg(4)));
	EXPECT_EQ(cpu.m_reg[4], 0u);
	EXPECT_EQ(cpu.m_z, 1);

	// movbsu of 12 bits from offset 4 to offset 0 keeps bits 4-7 of the
	// destination's second byte.
	bus.load(0x7400, {0xA0, 0xCB});
	bus.load(0x7500, {0x00, 0xF0});
	cpu.m_reg[1] = 0x7400;
	cpu.m_reg[2] = 0x7500;
	run(layout_b2(0x5B, movbsu, disp_r(1, 4, 8), 12, reg_indirect(2)));
	// Bits 4-15 of the source read as 0xCBA; the low byte takes 0xBA, and the second byte takes
	// 0xC in its low nibble under its kept 0xF.
	EXPECT_EQ(bus.peek8(0x7500), 0xBA);
	EXPECT_EQ(bus.peek8(0x7501), 0xFC);
}

} // namespace
