// Port input and output through the I/O space.
//
// A stalled IN (the board found the geometry FIFO empty) returns 0 so the
// run loop executes it again. Its port operand is decoded on every attempt,
// so an autoincrement or autodecrement of the port register is undone on a
// stall: the register steps once per completed instruction.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;

// Operand 1 was decoded from a field (not a register in the operand byte)
// and that field is [R+] or [-R]: put R back.
void undo_port_step(v60_cpu &cpu, c::u32 step)
{
	if (!(cpu.m_subop_flags & 0xA0) || !cpu.m_modebit)
		return;
	const unsigned field = cpu.m_modebyte >> 5;
	if (field == 4)
		cpu.operand_reg(cpu.m_modebyte) -= step;
	else if (field == 5)
		cpu.operand_reg(cpu.m_modebyte) += step;
}

template <class T>
c::u32 port_in(v60_cpu &cpu)
{
	cpu.decode_first_operand(&c::read_am_address, size_of<T>);
	T value;
	if constexpr (sizeof(T) == 1)
		value = cpu.m_io->read8(cpu.m_op1);
	else if constexpr (sizeof(T) == 2)
		value = cpu.m_io->read16(cpu.m_op1);
	else
		value = cpu.m_io->read32(cpu.m_op1);
	if (cpu.m_stall) {
		cpu.m_stall = 0;
		undo_port_step(cpu, sizeof(T));
		return 0;
	}
	set_write_value<T>(cpu, value);
	cpu.write_second_operand(size_of<T>);
	return length(cpu);
}

template <class T>
c::u32 port_out(v60_cpu &cpu)
{
	cpu.decode_operands(&c::read_am, size_of<T>, &c::read_am_address, 2);
	if constexpr (sizeof(T) == 1)
		cpu.m_io->write8(cpu.m_op2, T(cpu.m_op1));
	else if constexpr (sizeof(T) == 2)
		cpu.m_io->write16(cpu.m_op2, T(cpu.m_op1));
	else
		cpu.m_io->write32(cpu.m_op2, cpu.m_op1);
	return length(cpu);
}

} // namespace

c::u32 c::op_in_b() { return port_in<u8>(*this); }
c::u32 c::op_in_h() { return port_in<u16>(*this); }
c::u32 c::op_in_w() { return port_in<u32>(*this); }
c::u32 c::op_out_b() { return port_out<u8>(*this); }
c::u32 c::op_out_h() { return port_out<u16>(*this); }
c::u32 c::op_out_w() { return port_out<u32>(*this); }
