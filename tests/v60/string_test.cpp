/*
 * Tests the V60 string instructions of the byte (0x58) and halfword (0x5A) families: compare,
 * compare with fill or stop character, upward and downward moves with the same options, and search
 * and skip. Each case assembles one instruction, in layout A (two strings) or layout B2 (a string
 * and a character), runs it, and checks memory, the flags, R27 and R28. After a compare these
 * registers hold lengths plus a byte index, after a search an element index and its address, and
 * after a move addresses. R26 supplies the fill or stop value.
 */
#include "v60_exec_fixture.h"

#include <vector>

namespace {

using namespace v60_asm;
using flags_t = std::array<int, 4>;  // CY, OV, S, Z

constexpr uint8_t bytes_family = 0x58, halves_family = 0x5A;
constexpr uint8_t cmpc = 0x00, cmpcf = 0x01, cmpcs = 0x02, movcu = 0x08, movcd = 0x09, movcfu = 0x0A,
		  movcfd = 0x0B, movcs = 0x0C, schcu = 0x18, schcd = 0x19, skpcu = 0x1A, skpcd = 0x1B;

// The source and destination bases are 0x1000 apart, so strings only overlap where a test adds an
// offset.
constexpr uint32_t s1 = 0x4000, s2 = 0x5000;

struct v60_string : v60_exec_fixture {
	// Layout A over two direct addresses: 4 + 5 + 5 bytes.
	uint32_t run_a(uint8_t family, uint8_t subop, uint32_t a1, uint8_t l1, uint32_t a2, uint8_t l2)
	{
		return run(layout_a(family, subop, direct(a1), l1, direct(a2), l2));
	}
	// Layout B2: the string at a direct address, the character as an immediate.
	uint32_t run_b2(uint8_t family, uint8_t subop, uint32_t a, uint8_t l, uint32_t ch)
	{
		// The immediate size code is 0 for a byte and 1 for a halfword, matching the element being
		// searched.
		return run(layout_b2(family, subop, direct(a), l, imm(ch, family == bytes_family ? 0 : 1)));
	}
	std::vector<uint8_t> peek(uint32_t a, uint32_t n)
	{
		std::vector<uint8_t> out;
		for (uint32_t i = 0; i < n; i++)
			out.push_back(bus.peek8(a + i));
		return out;
	}
};

TEST_F(v60_string, compare_table)
{
	const struct {
		const char *what;
		uint8_t subop;
		std::vector<uint8_t> a, b;
		uint8_t n1, n2;
		uint32_t r26;
		flags_t flags;  // CY starts set, OV set
		// R28 and R27 end as each length plus the byte index where the scan stopped. A difference
		// at index 2 gives 3 + 2 = 5. A shorter string running out at 2 gives 2 + 2 = 4.
		uint32_t r28, r27;
	} cases[] = {
		{"differ at 2", cmpc, {0x41, 0x42, 0x43}, {0x41, 0x42, 0x44}, 3, 3, 0, {1, 1, 0, 0}, 5, 5},
		{"first greater at 2", cmpc, {0x41, 0x42, 0x45}, {0x41, 0x42, 0x44}, 3, 3, 0, {1, 1, 1, 0}, 5, 5},
		{"second longer", cmpc, {1, 2}, {1, 2, 3}, 2, 3, 0, {1, 1, 0, 0}, 4, 5},
		{"first longer", cmpc, {1, 2, 3}, {1, 2}, 3, 2, 0, {1, 1, 1, 0}, 5, 4},
		{"equal", cmpc, {1, 2}, {1, 2}, 2, 2, 0, {1, 1, 0, 1}, 4, 4},
		{"both empty", cmpc, {}, {}, 0, 0, 0, {1, 1, 0, 1}, 0, 0},
		{"stop at a common 0", cmpcs, {7, 0, 9}, {7, 0, 8}, 3, 3, 0x100, {0, 1, 0, 0}, 4, 4},
		{"stop form runs through", cmpcs, {7, 8}, {7, 8}, 2, 2, 0, {1, 1, 0, 1}, 4, 4},
		{"stop form, difference first", cmpcs, {7, 9}, {7, 8}, 2, 2, 9, {1, 1, 1, 0}, 3, 3},
	};
	for (const auto &c : cases) {
		bus.load(s1, c.a);
		bus.load(s2, c.b);
		// In the stop form only R26's low byte counts, so 0x100 stops at the common 0. A stop
		// match clears CY, while a difference found first leaves CY set.
		cpu.m_reg[26] = c.r26;
		// All four flags start set, so each case shows which flags the instruction writes.
		set_flags(1, 1, 1, 1);
		EXPECT_EQ(run_a(bytes_family, c.subop, s1, c.n1, s2, c.n2), 14u) << c.what;
		EXPECT_EQ(flags(), c.flags) << c.what;
		EXPECT_EQ(cpu.m_reg[28], c.r28) << c.what;
		EXPECT_EQ(cpu.m_reg[27], c.r27) << c.what;
	}
}

TEST_F(v60_string, compare_with_fill_writes_the_shorter_string_then_compares_the_minimum)
{
	bus.load(s1, {1, 2, 0xEE, 0xEE, 0xEE});
	bus.load(s2, {1, 2, 0x20, 0x20, 0xEE});
	cpu.m_reg[26] = 0x1220;
	// s1 is the shorter at 2 bytes, so its bytes 2 and 3 get the fill 0x20 (R26's low byte) up to
	// s2's length of 4. Byte 4 of each string is outside both lengths and stays 0xEE.
	run_a(bytes_family, cmpcf, s1, 2, s2, 4);
	EXPECT_EQ(peek(s1, 5), (std::vector<uint8_t>{1, 2, 0x20, 0x20, 0xEE}));
	EXPECT_EQ(peek(s2, 5), (std::vector<uint8_t>{1, 2, 0x20, 0x20, 0xEE}));
	EXPECT_EQ(cpu.m_z, 0);  // lengths still differ
	EXPECT_EQ(cpu.m_s, 0);
	EXPECT_EQ(cpu.m_reg[28], 2u + 2u);  // lengths plus the bytes compared
	EXPECT_EQ(cpu.m_reg[27], 4u + 2u);
	// Halfwords, the second string shorter: its elements 1 and 2 are filled.
	bus.load(s1, {1, 0, 2, 0, 3, 0});
	bus.load(s2, {1, 0, 9, 9, 9, 9, 9, 9});
	run_a(halves_family, cmpcf, s1, 3, s2, 1);
	// The fill is the halfword 0x1220, stored low byte first.
	EXPECT_EQ(peek(s2, 8), (std::vector<uint8_t>{1, 0, 0x20, 0x12, 0x20, 0x12, 9, 9}));
	// S is set because s1 (3 elements) is longer after the one compared element matched.
	EXPECT_EQ(cpu.m_s, 1);
	// For halfwords the index counts bytes, so one compared element adds 2.
	EXPECT_EQ(cpu.m_reg[28], 3u + 2u);
	EXPECT_EQ(cpu.m_reg[27], 1u + 2u);
}

TEST_F(v60_string, halfword_compare_is_unsigned_and_counts_bytes_in_r27_r28)
{
	bus.load(s1, {1, 0, 0x00, 0x80});
	bus.load(s2, {1, 0, 0xFF, 0x7F});
	run_a(halves_family, cmpc, s1, 2, s2, 2);
	EXPECT_EQ(cpu.m_s, 1);  // 0x8000 > 0x7FFF
	EXPECT_EQ(cpu.m_reg[28], 2u + 2u);
	EXPECT_EQ(cpu.m_reg[27], 2u + 2u);
}

TEST_F(v60_string, upward_moves)
{
	bus.load(s1, {1, 2, 3, 4, 5});
	set_flags(1, 0, 1, 0);
	// Only min(5, 3) bytes move, and the byte after them stays 0.
	EXPECT_EQ(run_a(bytes_family, movcu, s1, 5, s2, 3), 14u);
	EXPECT_EQ(peek(s2, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
	EXPECT_EQ(cpu.m_reg[28], s1 + 3);
	EXPECT_EQ(cpu.m_reg[27], s2 + 3);
	// Moves leave the flags exactly as they were.
	EXPECT_EQ(flags(), (flags_t{1, 0, 1, 0}));

	cpu.m_reg[26] = 0x7E;
	// Three bytes are copied, then two bytes of fill 0x7E bring the destination to its length of
	// 5. R28 stops after the source and R27 after the destination.
	run_a(bytes_family, movcfu, s1, 3, s2 + 0x10, 5);
	EXPECT_EQ(peek(s2 + 0x10, 6), (std::vector<uint8_t>{1, 2, 3, 0x7E, 0x7E, 0}));
	EXPECT_EQ(cpu.m_reg[28], s1 + 3);
	EXPECT_EQ(cpu.m_reg[27], s2 + 0x10 + 5);

	// The stop byte is copied and R28 addresses it in the source.
	cpu.m_reg[26] = 3;
	run_a(bytes_family, movcs, s1, 5, s2 + 0x20, 5);
	EXPECT_EQ(peek(s2 + 0x20, 4), (std::vector<uint8_t>{1, 2, 3, 0}));
	EXPECT_EQ(cpu.m_reg[28], s1 + 2);
	EXPECT_EQ(cpu.m_reg[27], s2 + 0x20 + 2);

	// Halfwords with the fill form.
	cpu.m_reg[26] = 0xABCD;
	// One halfword is copied and two are filled with 0xABCD, low byte first. R27 advances 3
	// elements, which is 6 bytes.
	run_a(halves_family, movcfu, s1, 1, s2 + 0x30, 3);
	EXPECT_EQ(peek(s2 + 0x30, 7), (std::vector<uint8_t>{1, 2, 0xCD, 0xAB, 0xCD, 0xAB, 0}));
	EXPECT_EQ(cpu.m_reg[27], s2 + 0x30 + 6);
}

TEST_F(v60_string, overlapping_moves_follow_their_element_order)
{
	// Upward into source + 1 replicates the first byte.
	bus.load(s1, {9, 1, 2, 3, 4, 5});
	// Each byte is read after the previous write has landed, so the 9 propagates along the string.
	run_a(bytes_family, movcu, s1, 5, s1 + 1, 5);
	EXPECT_EQ(peek(s1, 6), (std::vector<uint8_t>{9, 9, 9, 9, 9, 9}));
	// Downward into source + 1 shifts the string up intact.
	bus.load(s2, {9, 1, 2, 3, 4, 5});
	run_a(bytes_family, movcd, s2, 5, s2 + 1, 5);
	EXPECT_EQ(peek(s2, 6), (std::vector<uint8_t>{9, 9, 1, 2, 3, 4}));
}

TEST_F(v60_string, downward_moves)
{
	bus.load(s1, {1, 0, 2, 0, 3, 0, 4, 0});
	run_a(halves_family, movcd, s1, 4, s2, 4);
	EXPECT_EQ(peek(s2, 8), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0}));
	// Downward moves finish one element below each start, which is 2 bytes for halfwords.
	EXPECT_EQ(cpu.m_reg[28], s1 - 2);
	EXPECT_EQ(cpu.m_reg[27], s2 - 2);

	// Fill: the low elements are copied, the top ones filled, R27 one below s2.
	cpu.m_reg[26] = 0x55;
	bus.load(s1, {7, 8});
	run_a(bytes_family, movcfd, s1, 2, s2 + 0x10, 4);
	EXPECT_EQ(peek(s2 + 0x10, 5), (std::vector<uint8_t>{7, 8, 0x55, 0x55, 0}));
	EXPECT_EQ(cpu.m_reg[28], s1 - 1);
	EXPECT_EQ(cpu.m_reg[27], s2 + 0x10 - 1);

	// Source longer: counted from each string's own length.
	run_a(bytes_family, movcd, s1, 6, s2 + 0x20, 2);
	EXPECT_EQ(cpu.m_reg[28], s1 + 3);
	EXPECT_EQ(cpu.m_reg[27], s2 + 0x20 - 1);
}

TEST_F(v60_string, search_and_skip_table)
{
	const struct {
		const char *what;
		uint8_t family, subop;
		std::vector<uint8_t> data;
		uint8_t n;
		uint32_t ch;
		int z;
		uint32_t r27;
	} cases[] = {
		{"schcu absent", bytes_family, schcu, {1, 2, 3}, 3, 9, 1, 3},
		{"schcu at 2", bytes_family, schcu, {1, 2, 9, 9}, 4, 9, 0, 2},
		{"schcu empty", bytes_family, schcu, {9}, 0, 9, 1, 0},
		{"skpcu all equal", bytes_family, skpcu, {5, 5}, 2, 5, 1, 2},
		{"skpcu.h at 3", halves_family, skpcu, {1, 2, 1, 2, 1, 2, 1, 3}, 4, 0x0201, 0, 3},
		{"schcu.h compares halfwords", halves_family, schcu, {0x34, 0x12, 0x12, 0x34}, 2, 0x3412, 0, 1},
		{"schcd finds the last", bytes_family, schcd, {9, 1, 9, 1}, 4, 9, 0, 2},
		{"schcd absent", bytes_family, schcd, {1, 2, 3}, 3, 9, 1, 0xFFFFFFFF},
		{"schcd empty", bytes_family, schcd, {9}, 0, 9, 1, 0xFFFFFFFF},
		{"skpcd at 0", bytes_family, skpcd, {1, 5, 5}, 3, 5, 0, 0},
		{"skpcd.h all equal", halves_family, skpcd, {7, 0, 7, 0}, 2, 7, 1, 0xFFFFFFFF},
		{"byte form ignores the character's high bits", bytes_family, schcu, {0x00, 0x34}, 2, 0x34, 0, 1},
	};
	for (const auto &c : cases) {
		bus.load(s1, c.data);
		// Z starts opposite to the expected value, so each case proves the instruction writes it.
		set_flags(1, 1, 1, 1 - c.z);
		// e is the element size in bytes. It scales R28 from the index, and it adds the
		// immediate's bytes to the instruction length.
		const uint32_t e = c.family == bytes_family ? 1 : 2;
		EXPECT_EQ(run_b2(c.family, c.subop, s1, c.n, c.ch), 3u + 5u + 1u + e) << c.what;
		EXPECT_EQ(cpu.m_z, c.z) << c.what;
		// R27 is the element index where the scan stopped. It equals the length when an upward
		// scan finds nothing, and 0xFFFFFFFF when a downward one finds nothing.
		EXPECT_EQ(cpu.m_reg[27], c.r27) << c.what;
		// For halfwords R28 steps 2 bytes per element. For example, 0x3412 is the second halfword
		// of 34 12 12 34, found at index 1 and address s1 + 2.
		EXPECT_EQ(cpu.m_reg[28], s1 + e * c.r27) << c.what;
		// CY, OV and S are all left at 1.
		EXPECT_EQ(cpu.m_cy + cpu.m_ov + cpu.m_s, 3) << c.what;
	}
}

// Register-held lengths are the register's whole value, not capped: the
// loops stop where the data says, far inside those lengths.
TEST_F(v60_string, register_lengths_are_used_as_given)
{
	// These lengths are near 2^32, and the cmpc below still stops at the difference at index 2.
	cpu.m_reg[5] = 0xFFFFFFF0;
	cpu.m_reg[6] = 0x80000001;
	bus.load(s1, {1, 2, 3});
	bus.load(s2, {1, 2, 4});
	run_a(bytes_family, cmpc, s1, len_reg(5), s2, len_reg(6));
	EXPECT_EQ(cpu.m_reg[28], 0xFFFFFFF0u + 2);
	EXPECT_EQ(cpu.m_reg[27], 0x80000001u + 2);
	// S is clear because 3 is below 4.
	EXPECT_EQ(cpu.m_s, 0);

	bus.load(s1 + 0x100, {0, 0, 0, 0, 0, 0x77});
	run_b2(bytes_family, schcu, s1 + 0x100, len_reg(5), 0x77);
	// The search ends at the match at index 5, far short of the length.
	EXPECT_EQ(cpu.m_reg[27], 5u);
	EXPECT_EQ(cpu.m_z, 0);

	// A downward search starts at index 2^32 - 2: element s1 + 0xFFFFFFFE is
	// s1 - 2 in the 24-bit space.
	cpu.m_reg[7] = 0xFFFFFFFF;
	bus.load(s1 - 3, {0x66, 0x11, 0x22});
	run_b2(bytes_family, schcd, s1, len_reg(7), 0x66);
	// The scan visits index 0xFFFFFFFE (0x22 at s1 - 2), then 0xFFFFFFFD, where 0x66 at s1 - 3
	// matches.
	EXPECT_EQ(cpu.m_reg[27], 0xFFFFFFFDu);
	EXPECT_EQ(cpu.m_reg[28], s1 - 3);
	EXPECT_EQ(cpu.m_z, 0);

	cpu.m_reg[8] = 2;
	bus.load(s1, {1, 2, 3});
	run_a(bytes_family, movcu, s1, len_reg(8), s2 + 0x40, 7);
	// Two bytes move because R8 = 2, even though the destination length is 7.
	EXPECT_EQ(peek(s2 + 0x40, 3), (std::vector<uint8_t>{1, 2, 0}));
}

TEST_F(v60_string, zero_lengths_touch_nothing)
{
	bus.load(s2, {0xAA, 0xAA});
	cpu.m_reg[26] = 0;
	// Every move form, the fill and stop forms included, is run with both lengths zero, and the
	// destination bytes 0xAA stay intact.
	for (uint8_t subop : {movcu, movcd, movcfu, movcfd, movcs})
		run_a(bytes_family, subop, s1, 0, s2, 0);
	EXPECT_EQ(peek(s2, 2), (std::vector<uint8_t>{0xAA, 0xAA}));
	run_a(bytes_family, movcu, s1, 0, s2, 0);
	EXPECT_EQ(cpu.m_reg[28], s1);
	EXPECT_EQ(cpu.m_reg[27], s2);
	run_a(halves_family, movcd, s1, 0, s2, 0);
	// Even with nothing moved, the downward form ends one element below each start.
	EXPECT_EQ(cpu.m_reg[28], s1 - 2);
	EXPECT_EQ(cpu.m_reg[27], s2 - 2);
}

TEST_F(v60_string, operands_through_registers_and_displacements)
{
	// [R1] and Disp16[R2] fields; lengths count from the right places.
	cpu.m_reg[1] = s1;
	// Disp16 0x100 from R2 addresses s2.
	cpu.m_reg[2] = s2 - 0x100;
	bus.load(s1, {4, 5, 6});
	// The operand fields shrink to 1 and 3 bytes, giving an instruction length of 4 + 1 + 3.
	EXPECT_EQ(run(layout_a(bytes_family, movcu, reg_indirect(1), 3, disp_r(2, 0x100, 16), 3)), 4u + 1u + 3u);
	EXPECT_EQ(peek(s2, 3), (std::vector<uint8_t>{4, 5, 6}));
}

} // namespace
