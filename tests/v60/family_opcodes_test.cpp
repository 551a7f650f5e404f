// Every second byte of the floating-point, string, bit-string, bit-field and
// decimal families that has an instruction runs through the first-byte table
// and comes back with its length.
#include "v60_exec_fixture.h"

#include <set>

namespace {

using namespace v60_asm;

// One instruction and the length run must report for it.
struct encoded {
	bytes insn;
	uint32_t length;
};

std::vector<encoded> family_instructions()
{
	std::vector<encoded> out;
	// Direct operands take five bytes, registers one and the Disp8 forms two; the lengths below
	// are sums of these, layout_a being 1+1+5+1+5+1=14.
	const operand d1 = direct(0x6000), d2 = direct(0x6100), r1 = reg(1), r2 = reg(2);
	const operand b1 = disp_r(3, 5, 8), b2 = disp_r(4, -3, 8);
	for (uint8_t family : {0x58, 0x5A}) {
		for (uint8_t sub : {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C})
			out.push_back({layout_a(family, sub, d1, 3, d2, len_reg(5)), 14});
		for (uint8_t sub : {0x18, 0x19, 0x1A, 0x1B})
			out.push_back({layout_b2(family, sub, d1, 4, r2), 9});
	}
	for (uint8_t sub : {0x00, 0x02})
		out.push_back({layout_b2(0x5B, sub, b1, 20, r2), 6});
	for (uint8_t sub : {0x08, 0x09})
		out.push_back({layout_b2(0x5B, sub, b1, 20, b2), 7});
	for (uint8_t sub : {0x00, 0x08, 0x09, 0x0A, 0x18, 0x19, 0x1A, 0x1B})
		out.push_back({two_fields(0x5C, sub, r1, d2), 8});
	// A halfword immediate takes three bytes: 1+1+3+1=6.
	out.push_back({two_fields(0x5C, 0x10, imm(2, 1), r2), 6});
	for (uint8_t sub : {0x00, 0x01})
		out.push_back({two_fields(0x5F, sub, d1, r2), 8});
	for (uint8_t sub : {0x08, 0x09, 0x0A})
		out.push_back({layout_b2(0x5D, sub, b1, 7, d2), 10});
	for (uint8_t sub : {0x18, 0x19})
		out.push_back({layout_c(0x5D, sub, r1, b2, 7), 6});
	for (uint8_t sub : {0x00, 0x01, 0x02})
		out.push_back({layout_c(0x59, sub, r1, d2, 0), 9});
	out.push_back({layout_c(0x59, 0x10, r1, d2, 0x30), 9});
	out.push_back({layout_c(0x59, 0x18, d1, r2, 0x30), 9});
	return out;
}

using v60_family_opcodes = v60_exec_fixture;

TEST_F(v60_family_opcodes, every_assigned_second_byte_runs)
{
	std::set<std::pair<int, int>> seen;
	// Reset before each instruction: R1 holds 1.0f's pattern, R3 and R4 are the bases of b1 and
	// b2, and R5 is the length register len_reg(5) names.
	for (const encoded &e : family_instructions()) {
		cpu.m_reg[1] = 0x3F800000;
		cpu.m_reg[3] = 0x6200;
		cpu.m_reg[4] = 0x6300;
		cpu.m_reg[5] = 6;
		EXPECT_EQ(run(e.insn), e.length) << std::hex << int(e.insn[0]) << " " << int(e.insn[1] & 0x1F);
		// Keyed by first byte and the low five bits of the second, where the sub value sits.
		seen.insert({e.insn[0], e.insn[1] & 0x1F});
	}
	// 12 + 12 string, 4 bit-string, 9 + 2 floating-point, 5 bit-field, 5 decimal.
	EXPECT_EQ(seen.size(), 49u);
}

} // namespace
