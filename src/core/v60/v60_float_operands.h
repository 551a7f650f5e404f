// Operand steps shared by the 5C and 5F handlers: both families carry their m
// bits in m_subop_flags and have no register short form.
#pragma once

#include "v60_cpu.h"

#include <bit>

namespace v60_float_operands {

// Operand 1 as a value: a word, or the signed halfword count of sclf.s.
inline v60_cpu::u32 read_source(v60_cpu &cpu, v60_cpu::u8 size)
{
	cpu.m_modebit = cpu.m_subop_flags & 0x40;
	cpu.m_opsize = size;
	cpu.m_modeaddr = cpu.m_reg[v60_cpu::reg_pc] + 2;
	cpu.m_oplength1 = cpu.read_am();
	cpu.m_op1 = cpu.m_amresult;
	cpu.m_op1_reg = cpu.m_amflag;
	return cpu.m_op1;
}

// Operand 2 as a pure destination; returns the instruction's length.
inline v60_cpu::u32 write_destination(v60_cpu &cpu, v60_cpu::u32 value)
{
	cpu.m_amwrite32 = value;
	cpu.m_modebit = cpu.m_subop_flags & 0x20;
	cpu.m_opsize = 2;
	cpu.m_modeaddr = cpu.m_reg[v60_cpu::reg_pc] + 2 + cpu.m_oplength1;
	cpu.m_oplength2 = cpu.write_am();
	return 2 + cpu.m_oplength1 + cpu.m_oplength2;
}

// Operand 2 as a word address (a register number when m_op2_reg is set).
inline void locate_target(v60_cpu &cpu) { cpu.decode_second_operand(&v60_cpu::read_am_address, 2); }

inline v60_cpu::u32 read_target(v60_cpu &cpu)
{
	return cpu.m_op2_reg ? cpu.operand_reg(cpu.m_op2) : cpu.m_program->read32(cpu.m_op2);
}

// Stores into the located operand 2; returns the instruction's length.
inline v60_cpu::u32 write_target(v60_cpu &cpu, v60_cpu::u32 value)
{
	if (cpu.m_op2_reg)
		cpu.operand_reg(cpu.m_op2) = value;
	else
		cpu.m_program->write32(cpu.m_op2, value);
	return 2 + cpu.m_oplength1 + cpu.m_oplength2;
}

inline float as_float(v60_cpu::u32 bits) { return std::bit_cast<float>(bits); }
inline v60_cpu::u32 as_bits(float f) { return std::bit_cast<v60_cpu::u32>(f); }

} // namespace v60_float_operands
