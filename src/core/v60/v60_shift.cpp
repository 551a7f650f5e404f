// Shifts and rotates: operand 1's low byte is a signed count, positive to the
// left. The arithmetic, counts beyond the width included, is in v60_alu.h.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;

template <class T>
u32 shift(v60_cpu &cpu, v60_alu::result_t<T> (*op)(T, int8_t))
{
	cpu.decode_operands(&c::read_am, 0, &c::read_am_address, size_of<T>);
	const v60_alu::result_t<T> f = op(load<T>(cpu, cpu.m_op2, cpu.m_op2_reg), int8_t(uint8_t(cpu.m_op1)));
	set_flags(cpu, f);
	store<T>(cpu, cpu.m_op2, cpu.m_op2_reg, f.r);
	return length(cpu);
}

template <class T>
u32 rotate_carry(v60_cpu &cpu)
{
	cpu.decode_operands(&c::read_am, 0, &c::read_am_address, size_of<T>);
	const v60_alu::result_t<T> f =
		v60_alu::rotc<T>(load<T>(cpu, cpu.m_op2, cpu.m_op2_reg), int8_t(uint8_t(cpu.m_op1)), cpu.m_cy != 0);
	set_flags(cpu, f);
	store<T>(cpu, cpu.m_op2, cpu.m_op2_reg, f.r);
	return length(cpu);
}

} // namespace

c::u32 c::op_shl_b() { return shift<u8>(*this, v60_alu::shl<u8>); }
c::u32 c::op_shl_h() { return shift<u16>(*this, v60_alu::shl<u16>); }
c::u32 c::op_shl_w() { return shift<u32>(*this, v60_alu::shl<u32>); }
c::u32 c::op_sha_b() { return shift<u8>(*this, v60_alu::sha<u8>); }
c::u32 c::op_sha_h() { return shift<u16>(*this, v60_alu::sha<u16>); }
c::u32 c::op_sha_w() { return shift<u32>(*this, v60_alu::sha<u32>); }
c::u32 c::op_rot_b() { return shift<u8>(*this, v60_alu::rot<u8>); }
c::u32 c::op_rot_h() { return shift<u16>(*this, v60_alu::rot<u16>); }
c::u32 c::op_rot_w() { return shift<u32>(*this, v60_alu::rot<u32>); }
c::u32 c::op_rotc_b() { return rotate_carry<u8>(*this); }
c::u32 c::op_rotc_h() { return rotate_carry<u16>(*this); }
c::u32 c::op_rotc_w() { return rotate_carry<u32>(*this); }
