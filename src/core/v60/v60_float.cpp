// The single-precision 5C family. Host IEEE arithmetic in its default
// environment: round to nearest even, subnormals kept, nothing traps.
#include "v60_cpu.h"
#include "v60_float_operands.h"

#include <cstdint>

using namespace v60_float_operands;

namespace {

using u32 = v60_cpu::u32;

struct float_result {
	u32 bits;
	uint8_t cy, ov, s, z;
};

// addf, subf, mulf, divf and sclf: Z only for +0.0, so -0.0 reads as negative.
float_result arithmetic(float r)
{
	const u32 bits = as_bits(r);
	return {bits, 0, 0, uint8_t(bits >> 31), uint8_t(bits == 0)};
}

float_result negf(float a)
{
	const u32 bits = as_bits(a) ^ 0x80000000u;
	return {bits, uint8_t(a > 0.0f), 0, uint8_t(bits >> 31), uint8_t(a == 0.0f)};
}

// -0.0 and NaNs fail a < 0.0 and keep their bits.
float_result absf(float a)
{
	const float r = a < 0.0f ? -a : a;
	const u32 bits = as_bits(r);
	return {bits, 0, 0, uint8_t(bits >> 31), uint8_t(r == 0.0f)};
}

// The factor is the integer 2^(|c| mod 32) as a signed word, so |c| mod 32 = 31
// gives -2^31; applied by one rounding multiplication or division.
float sclf(float b, int16_t c)
{
	const u32 magnitude = c < 0 ? u32(-int32_t(c)) : u32(c);
	const float factor = static_cast<float>(static_cast<int32_t>(1u << (magnitude & 31)));
	return c >= 0 ? b * factor : b / factor;
}

// Flags from a result, then the result into the located operand 2.
u32 store(v60_cpu &cpu, const float_result &r)
{
	cpu.m_cy = r.cy;
	cpu.m_ov = r.ov;
	cpu.m_s = r.s;
	cpu.m_z = r.z;
	return write_target(cpu, r.bits);
}

// The read-modify-write forms: f(a, b) with a operand 1 and b operand 2's old value.
template <class operation>
u32 read_modify_write(v60_cpu &cpu, operation f)
{
	const float a = as_float(read_source(cpu, 2));
	locate_target(cpu);
	return store(cpu, arithmetic(f(a, as_float(read_target(cpu)))));
}

} // namespace

v60_cpu::u32 v60_cpu::op_cmpf_s()
{
	const float a = as_float(read_source(*this, 2));
	decode_second_operand(&v60_cpu::read_am, 2);
	const float d = as_float(m_op2) - a;
	m_cy = 0;
	m_ov = 0;
	m_s = d < 0.0f;
	m_z = d == 0.0f;
	return 2 + m_oplength1 + m_oplength2;
}

v60_cpu::u32 v60_cpu::op_movf_s() { return write_destination(*this, read_source(*this, 2)); }

// negf.s never reads its destination's old value.
v60_cpu::u32 v60_cpu::op_negf_s()
{
	const float a = as_float(read_source(*this, 2));
	locate_target(*this);
	return store(*this, negf(a));
}

v60_cpu::u32 v60_cpu::op_absf_s()
{
	const float a = as_float(read_source(*this, 2));
	locate_target(*this);
	return store(*this, absf(a));
}

v60_cpu::u32 v60_cpu::op_sclf_s()
{
	const int16_t c = int16_t(read_source(*this, 1));
	locate_target(*this);
	return store(*this, arithmetic(sclf(as_float(read_target(*this)), c)));
}

v60_cpu::u32 v60_cpu::op_addf_s() { return read_modify_write(*this, [](float a, float b) { return b + a; }); }
v60_cpu::u32 v60_cpu::op_subf_s() { return read_modify_write(*this, [](float a, float b) { return b - a; }); }
v60_cpu::u32 v60_cpu::op_mulf_s() { return read_modify_write(*this, [](float a, float b) { return a * b; }); }
v60_cpu::u32 v60_cpu::op_divf_s() { return read_modify_write(*this, [](float a, float b) { return b / a; }); }
