// Runs single instructions placed at a fixed address on the logging bus.
#pragma once

#include "v60_encoder.h"
#include "v60_fixture.h"

struct v60_insn_fixture : v60_fixture {
	static constexpr uint32_t code = 0x1000;

	v60_insn_fixture()
	{
		cpu.sp() = 0x8000;
		bus.logging = false;
	}

	// Runs the instruction at code; returns how far PC moved from it.
	uint32_t exec(const v60_asm::bytes &insn)
	{
		bus.load(code, insn);
		cpu.pc() = code;
		cpu.step();
		return cpu.pc() - code;
	}

	// Flag bytes reduced to bits, as PSW's low nibble (CY OV S Z).
	uint32_t flags() const
	{
		return (cpu.m_cy ? 8u : 0u) | (cpu.m_ov ? 4u : 0u) | (cpu.m_s ? 2u : 0u) | (cpu.m_z ? 1u : 0u);
	}

	// Flag bytes from PSW's low nibble, as write_psw leaves them (8, 4, 2, 1).
	void set_flags(uint32_t nibble) { cpu.write_psw((cpu.psw() & ~0xFu) | (nibble & 0xF)); }
};

// Flag nibbles for expectations.
constexpr uint32_t f_cy = 8, f_ov = 4, f_s = 2, f_z = 1;
