// Shifts and rotates: operand 1's low byte is a signed count, positive to the
// left. The arithmetic, counts beyond the width included, is in v60_alu.h.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;

// op(value, count, carry in) gives the result and every flag.
template <class T, class F>
u32 shift(v60_cpu &cpu, F op)
{
	const bool carry = cpu.m_cy != 0;
	return modify<T>(cpu, 0, [&](T v, u32 count) {
		const v60_alu::result_t<T> f = op(v, int8_t(uint8_t(count)), carry);
		set_flags(cpu, f);
		return f.r;
	});
}

// The forms that take no carry in.
template <class T, v60_alu::result_t<T> (*op)(T, int8_t)>
v60_alu::result_t<T> plain(T v, int8_t count, bool)
{
	return op(v, count);
}

} // namespace

c::u32 c::op_shl_b() { return shift<u8>(*this, plain<u8, v60_alu::shl<u8>>); }
c::u32 c::op_shl_h() { return shift<u16>(*this, plain<u16, v60_alu::shl<u16>>); }
c::u32 c::op_shl_w() { return shift<u32>(*this, plain<u32, v60_alu::shl<u32>>); }
c::u32 c::op_sha_b() { return shift<u8>(*this, plain<u8, v60_alu::sha<u8>>); }
c::u32 c::op_sha_h() { return shift<u16>(*this, plain<u16, v60_alu::sha<u16>>); }
c::u32 c::op_sha_w() { return shift<u32>(*this, plain<u32, v60_alu::sha<u32>>); }
c::u32 c::op_rot_b() { return shift<u8>(*this, plain<u8, v60_alu::rot<u8>>); }
c::u32 c::op_rot_h() { return shift<u16>(*this, plain<u16, v60_alu::rot<u16>>); }
c::u32 c::op_rot_w() { return shift<u32>(*this, plain<u32, v60_alu::rot<u32>>); }
c::u32 c::op_rotc_b() { return shift<u8>(*this, v60_alu::rotc<u8>); }
c::u32 c::op_rotc_h() { return shift<u16>(*this, v60_alu::rotc<u16>); }
c::u32 c::op_rotc_w() { return shift<u32>(*this, v60_alu::rotc<u32>); }
