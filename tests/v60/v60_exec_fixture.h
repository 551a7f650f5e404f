// A core on flat memory that runs one encoded instruction at a time, for the
// instruction-family tests.
#pragma once

#include "v60_cpu.h"
#include "v60_encoder.h"
#include "v60_test_buses.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

struct v60_exec_fixture : ::testing::Test {
	static constexpr uint32_t code = 0x1000;

	v60_flat_bus bus;
	v60_cpu cpu{bus};

	v60_exec_fixture() { cpu.reset(); }

	// Runs the instruction at code and returns how far PC moved.
	uint32_t run(const v60_asm::bytes &insn)
	{
		bus.load(code, insn);
		cpu.pc() = code;
		cpu.step();
		return cpu.pc() - code;
	}

	void set_flags(int cy, int ov, int s, int z)
	{
		cpu.m_cy = uint8_t(cy);
		cpu.m_ov = uint8_t(ov);
		cpu.m_s = uint8_t(s);
		cpu.m_z = uint8_t(z);
	}

	// Flags as 0/1 in the order CY, OV, S, Z.
	std::array<int, 4> flags() const
	{
		return {cpu.m_cy != 0, cpu.m_ov != 0, cpu.m_s != 0, cpu.m_z != 0};
	}

	uint16_t peek16(uint32_t a) { return uint16_t(bus.peek8(a) | bus.peek8(a + 1) << 8); }
};
