// Multiply, divide and remainder, with their 64-bit forms. Divides never
// trap the host: v60_divide.h holds the rule for a zero divisor and for the
// most negative value by -1.
#include "v60_divide.h"
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;

// Like arith in the two-operand group, but the flags go through set_flags_keep_cy, so CY survives
// a multiply.
template <class T>
u32 multiply(v60_cpu &cpu, v60_alu::result_t<T> (*op)(T, T))
{
	return modify<T>(cpu, size_of<T>, [&](T dst, u32 src) {
		const v60_alu::result_t<T> f = op(dst, T(src));
		set_flags_keep_cy(cpu, f);
		return f.r;
	});
}

// dst is the dividend and receives the result; CY is never changed. A
// destination the divide keeps is not written at all.
template <class T>
u32 divide(v60_cpu &cpu, v60_divide::result_t (*op)(T, T))
{
	// decode_modify yields operand 2's value, and operand 1 is the divisor. When d.store is false
	// the length comes from length(cpu) with no write-back, so the destination keeps its old value
	// while OV, S and Z still take d's values.
	const T dst = decode_modify<T>(cpu, size_of<T>);
	const v60_divide::result_t d = op(dst, T(cpu.m_op1));
	cpu.m_ov = d.ov;
	cpu.m_s = d.s;
	cpu.m_z = d.z;
	return d.store ? finish_modify<T>(cpu, T(d.value)) : length(cpu);
}

// Operand 2 of the 64-bit forms: registers n and n + 1, or two words.
struct pair_t {
	// Every accessor reads m_op2 and m_op2_reg at call time, so a pair_t is only meaningful after
	// decode_operands has run.
	v60_cpu &cpu;

	u32 low() { return cpu.m_op2_reg ? cpu.operand_reg(cpu.m_op2) : cpu.m_program->read32(cpu.m_op2); }
	u32 high() { return cpu.m_op2_reg ? pair_high(cpu, cpu.m_op2) : cpu.m_program->read32(cpu.m_op2 + 4); }
	// The low word goes to register n or the lower address, and the high word to register n + 1 or
	// the address plus 4.
	void write(u32 low, u32 high)
	{
		if (cpu.m_op2_reg) {
			cpu.operand_reg(cpu.m_op2) = low;
			pair_high(cpu, cpu.m_op2) = high;
		} else {
			cpu.m_program->write32(cpu.m_op2, low);
			cpu.m_program->write32(cpu.m_op2 + 4, high);
		}
	}
};

template <bool is_signed>
u32 multiply_wide(v60_cpu &cpu)
{
	// Only the low word of operand 2 is the multiplicand, and the 64-bit product replaces both
	// halves. Signed, 0xFFFFFFFF times 2 is -2, stored as low 0xFFFFFFFE and high 0xFFFFFFFF with
	// S set; unsigned, the same inputs give low 0xFFFFFFFE, high 1 and S clear. OV and CY are not
	// touched.
	cpu.decode_operands(&c::read_am, 2, &c::read_am_address, 3);
	pair_t pair{cpu};
	const u32 a = pair.low();
	uint64_t p;
	if constexpr (is_signed)
		p = uint64_t(int64_t(int32_t(a)) * int64_t(int32_t(cpu.m_op1)));
	else
		p = uint64_t(a) * cpu.m_op1;
	pair.write(u32(p), u32(p >> 32));
	cpu.m_s = (p >> 63) != 0;
	cpu.m_z = p == 0;
	return length(cpu);
}

u32 divide_wide(v60_cpu &cpu, v60_divide::wide_result_t (*op)(u32, u32, u32))
{
	// The pair is a 64-bit dividend given as low and high words, and operand 1 is the 32-bit
	// divisor. When the divide stores, the quotient goes to the low slot and the remainder to the
	// high slot, and OV is written only when d says so.
	cpu.decode_operands(&c::read_am, 2, &c::read_am_address, 3);
	pair_t pair{cpu};
	const u32 low = pair.low();
	const u32 high = pair.high();
	const v60_divide::wide_result_t d = op(low, high, cpu.m_op1);
	if (d.store)
		pair.write(d.quotient, d.remainder);
	if (d.writes_ov)
		cpu.m_ov = d.ov;
	cpu.m_s = d.s;
	cpu.m_z = d.z;
	return length(cpu);
}

} // namespace

c::u32 c::op_mul_b() { return multiply<u8>(*this, v60_alu::mul<u8>); }
c::u32 c::op_mul_h() { return multiply<u16>(*this, v60_alu::mul<u16>); }
c::u32 c::op_mul_w() { return multiply<u32>(*this, v60_alu::mul<u32>); }
c::u32 c::op_mulu_b() { return multiply<u8>(*this, v60_alu::mulu<u8>); }
c::u32 c::op_mulu_h() { return multiply<u16>(*this, v60_alu::mulu<u16>); }
c::u32 c::op_mulu_w() { return multiply<u32>(*this, v60_alu::mulu<u32>); }
c::u32 c::op_mulx() { return multiply_wide<true>(*this); }
c::u32 c::op_mulux() { return multiply_wide<false>(*this); }

c::u32 c::op_div_b() { return divide<u8>(*this, v60_divide::div<u8>); }
c::u32 c::op_div_h() { return divide<u16>(*this, v60_divide::div<u16>); }
c::u32 c::op_div_w() { return divide<u32>(*this, v60_divide::div<u32>); }
c::u32 c::op_divu_b() { return divide<u8>(*this, v60_divide::divu<u8>); }
c::u32 c::op_divu_h() { return divide<u16>(*this, v60_divide::divu<u16>); }
c::u32 c::op_divu_w() { return divide<u32>(*this, v60_divide::divu<u32>); }
c::u32 c::op_rem_b() { return divide<u8>(*this, v60_divide::rem<u8>); }
c::u32 c::op_rem_h() { return divide<u16>(*this, v60_divide::rem<u16>); }
c::u32 c::op_rem_w() { return divide<u32>(*this, v60_divide::rem<u32>); }
c::u32 c::op_remu_b() { return divide<u8>(*this, v60_divide::remu<u8>); }
c::u32 c::op_remu_h() { return divide<u16>(*this, v60_divide::remu<u16>); }
c::u32 c::op_remu_w() { return divide<u32>(*this, v60_divide::remu<u32>); }
c::u32 c::op_divx() { return divide_wide(*this, v60_divide::divx); }
c::u32 c::op_divux() { return divide_wide(*this, v60_divide::divux); }
