// Every first byte outside the 58-5F families (whose own tests cover them)
// either runs an instruction or stops with its exact text; the undefined
// bytes' text is checked with the opcode table.
#include "v60_insn_fixture.h"

namespace {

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
		if (v60_undefined_first_bytes.count(b) || family(b) || b == 0xD7 || b == 0xE9)
			continue;
		SCOPED_TRACE(testing::Message() << std::hex << "byte " << b);
		restart();
		const uint32_t moved = exec(probe(b));
		// Every instruction either steps past its bytes or goes somewhere else.
		EXPECT_NE(moved, 0u);
	}
}

using v60_instruction_map_death = v60_instruction_map;

TEST_F(v60_instruction_map_death, register_jumps_stop_on_their_check)
{
	for (int b : {0xD7, 0xE9}) {
		bus.load(code, probe(b));
		EXPECT_DEATH(cpu.step(), "Assertion `m_amflag == 0' failed") << std::hex << b;
	}
}

} // namespace
