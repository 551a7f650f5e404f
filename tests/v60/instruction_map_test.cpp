// Every first byte outside the 58-5F families (whose own tests cover them)
// either runs an instruction or stops with its exact text.
#include "v60_insn_fixture.h"

#include <cstdio>
#include <set>

namespace {

const std::set<int> undefined_bytes{
	0x03, 0x04, 0x05, 0x06, 0x07, 0x0E, 0x0F, 0x11, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1A,
	0x1E, 0x1F, 0x26, 0x27, 0x28, 0x2A, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35,
	0x36, 0x37, 0x3E, 0x46, 0x4C, 0x56, 0x57, 0x5E, 0x6B, 0x7B, 0x8E, 0x8F, 0x9E, 0x9F,
	0xAE, 0xAF, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xCE, 0xCF,
};

bool family(int b)
{
	return b >= 0x58 && b <= 0x5F && b != 0x5E;
}

// The byte followed by operand bytes every form accepts: format II with two
// registers (R1, R2) for the two-operand bytes, [R3] (even) or R3 (odd) for
// format III, plain displacements for the branches.
v60_asm::bytes probe(int b)
{
	if (b >= 0xD0)
		return {uint8_t(b), 0x63, 0, 0, 0, 0};
	return {uint8_t(b), 0xE0, 0x61, 0x62, 0, 0};
}

struct v60_instruction_map : v60_insn_fixture {
	v60_instruction_map() { restart(); }

	void restart()
	{
		cpu.reset();
		cpu.pc() = code;
		cpu.sp() = 0x8000;
		cpu.m_reg[v60_cpu::reg_sbr] = 0x7000;
		cpu.m_reg[3] = 0x6000;
	}
};

TEST_F(v60_instruction_map, every_defined_byte_runs_with_register_operands)
{
	for (int b = 0; b < 256; b++) {
		if (undefined_bytes.count(b) || family(b) || b == 0xD7 || b == 0xE9)
			continue;
		SCOPED_TRACE(testing::Message() << std::hex << "byte " << b);
		restart();
		const uint32_t moved = exec(probe(b));
		// Every instruction either steps past its bytes or goes somewhere else.
		EXPECT_NE(moved, 0u);
	}
}

using v60_instruction_map_death = v60_instruction_map;

TEST_F(v60_instruction_map_death, register_jumps_and_undefined_bytes_stop_with_their_text)
{
	for (int b : {0xD7, 0xE9}) {
		bus.load(code, probe(b));
		EXPECT_DEATH(cpu.step(), "Assertion `m_amflag == 0' failed") << std::hex << b;
	}
	for (int b : undefined_bytes) {
		bus.load(code, probe(b));
		char text[64];
		std::snprintf(text, sizeof text, "Unhandled OpCode found : %04x at 00001000\n", 0xE000 | b);
		EXPECT_DEATH(cpu.step(), fatal_text(text)) << std::hex << b;
	}
}

} // namespace
