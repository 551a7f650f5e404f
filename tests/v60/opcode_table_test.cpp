/*
 * Checks the V60 opcode dispatch tables: which first bytes are unhandled, which bytes share a
 * handler or go to a second-level family table, and which entries of each 32-entry family table
 * are unhandled. Death tests then confirm the fatal message each unhandled path prints, taking the
 * expected text from the family record.
 */
#include "v60_fixture.h"

#include <cstdio>
#include <set>

namespace {

using c = v60_cpu;

const std::set<int> &undefined_bytes = v60_undefined_first_bytes;

TEST(v60_opcode_table, undefined_bytes_and_only_they_are_unhandled)
{
	// Guards the set itself, so the loop below cannot pass against a shrunken set.
	ASSERT_EQ(undefined_bytes.size(), 54u);
	for (int b = 0; b < 256; b++)
		EXPECT_EQ(c::opcode_table[b] == &c::unhandled_opcode, undefined_bytes.count(b) == 1)
			<< std::hex << b;
}

TEST(v60_opcode_table, pairs_of_format_three_share_a_handler_and_families_dispatch)
{
	// Format three opcodes from 0xD0 up come in even/odd pairs that dispatch to one handler.
	for (int b = 0xD0; b < 0x100; b += 2)
		EXPECT_EQ(c::opcode_table[b], c::opcode_table[b + 1]) << std::hex << b;
	const std::pair<int, c::instruction_handler> dispatchers[] = {
		{0x58, &c::dispatch_58}, {0x59, &c::dispatch_59}, {0x5A, &c::dispatch_5a},
		{0x5B, &c::dispatch_5b}, {0x5C, &c::dispatch_5c}, {0x5D, &c::dispatch_5d},
		{0x5F, &c::dispatch_5f}, {0xC6, &c::dispatch_c6}, {0xC7, &c::dispatch_c7},
	};
	for (const auto &[b, h] : dispatchers)
		EXPECT_EQ(c::opcode_table[b], h) << std::hex << b;
}

struct family_case {
	int byte;
	// A second-level table of 32 handlers, indexed by the low five bits of the second byte.
	const c::instruction_handler *table;
	c::instruction_handler unhandled;
	std::set<int> defined;
	// The printf format of the fatal text, with the PC as its only argument. The 5C and 5F forms
	// print eight digits and have no slash.
	const char *text;
};

const family_case families[] = {
	{0x58, c::op58_table, &c::unhandled_58, {0, 1, 2, 8, 9, 10, 11, 12, 0x18, 0x19, 0x1A, 0x1B},
	 "Unhandled 58 opcode at PC: /%06x\n"},
	{0x59, c::op59_table, &c::unhandled_59, {0, 1, 2, 0x10, 0x18}, "Unhandled 59 opcode at PC: /%06x\n"},
	{0x5A, c::op5a_table, &c::unhandled_5a, {0, 1, 2, 8, 9, 10, 11, 12, 0x18, 0x19, 0x1A, 0x1B},
	 "Unhandled 5A opcode at PC: /%06x\n"},
	{0x5B, c::op5b_table, &c::unhandled_5b, {0, 2, 8, 9}, "Unhandled 5B opcode at PC: /%06x\n"},
	{0x5C, c::op5c_table, &c::unhandled_5c, {0, 8, 9, 10, 0x10, 0x18, 0x19, 0x1A, 0x1B},
	 "Unhandled 5C opcode at %08x\n"},
	{0x5D, c::op5d_table, &c::unhandled_5d, {8, 9, 10, 0x18, 0x19}, "Unhandled 5D opcode at PC: /%06x\n"},
	{0x5F, c::op5f_table, &c::unhandled_5f, {0, 1}, "Unhandled 5F opcode at %08x\n"},
};

TEST(v60_opcode_table, second_level_tables_leave_exactly_the_undefined_bytes_unhandled)
{
	for (const family_case &f : families)
		for (int i = 0; i < 32; i++)
			EXPECT_EQ(f.table[i] == f.unhandled, f.defined.count(i) == 0)
				<< std::hex << f.byte << " " << i;
}

// snprintf truncates any output beyond 127 characters.
std::string printf_text(const char *format, unsigned value)
{
	char buffer[128];
	std::snprintf(buffer, sizeof buffer, format, value);
	return buffer;
}

using v60_opcode_death = v60_fixture;

TEST_F(v60_opcode_death, undefined_first_bytes_stop_with_the_halfword_and_pc)
{
	cpu.pc() = 0x00123456;
	// The halfword is read little-endian, so the message prints 0x126B whole.
	bus.load(0x123456, {0x6B, 0x12});
	EXPECT_DEATH(cpu.step(), fatal_text("Unhandled OpCode found : 126b at 00123456\n"));
	for (int b : undefined_bytes) {
		// With a zero second byte the halfword equals b, so %02x produces the same text.
		bus.load(0x123456, {uint8_t(b), 0x00});
		char expected[64];
		std::snprintf(expected, sizeof expected, "Unhandled OpCode found : %02x at 00123456\n", b);
		EXPECT_DEATH(cpu.run(8), fatal_text(expected)) << std::hex << b;
	}
}

TEST_F(v60_opcode_death, undefined_second_bytes_stop_with_their_family_text)
{
	cpu.pc() = 0x2040;
	for (const family_case &f : families) {
		// The first undefined index, with the m bits set to show only the low five count.
		int index = 0;
		while (f.defined.count(index))
			index++;
		bus.load(0x2040, {uint8_t(f.byte), uint8_t(0xE0 | index)});
		EXPECT_DEATH(cpu.step(), fatal_text(printf_text(f.text, 0x2040))) << std::hex << f.byte;
	}
}

} // namespace
