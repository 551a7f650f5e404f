// Two-operand data instructions: moves and extensions, exchange, add and
// subtract, compare, logic, negate and not, SETF, the single-bit group and the
// access checks.
#include "v60_operands.h"

using namespace v60_ops;

namespace {

using c = v60_cpu;
using namespace v60_alu;

// Move shape: operand 1 is a value of type S, operand 2 only a destination.
template <class S, class D, class F>
u32 move(v60_cpu &cpu, F f)
{
	// Operand 1 is read at S's size and cut to S before f sees it. f runs before operand 2 is
	// decoded, so any flags f sets (negate, complement, truncate) are already in place when the
	// D-sized result is staged with set_write_value and written through write_second_operand.
	cpu.decode_first_operand(&c::read_am, size_of<S>);
	set_write_value<D>(cpu, f(S(cpu.m_op1)));
	cpu.write_second_operand(size_of<D>);
	return length(cpu);
}

// dst is the value being modified and src is operand 1 as read, cut here to T; op's result f.r is
// what goes back, and set_flags takes the flags from f.
template <class T>
u32 arith(v60_cpu &cpu, result_t<T> (*op)(T, T))
{
	return modify<T>(cpu, size_of<T>, [&](T dst, u32 src) {
		const result_t<T> f = op(dst, T(src));
		set_flags(cpu, f);
		return f.r;
	});
}

// CY is sampled once, before modify runs, so op sees the carry left by the previous instruction
// even though set_flags inside the lambda rewrites CY.
template <class T>
u32 arith_carry(v60_cpu &cpu, result_t<T> (*op)(T, T, bool))
{
	const bool carry = cpu.m_cy != 0;
	return modify<T>(cpu, size_of<T>, [&](T dst, u32 src) {
		const result_t<T> f = op(dst, T(src), carry);
		set_flags(cpu, f);
		return f.r;
	});
}

// Both operands are values: operand 2 may be anything readable.
template <class T>
u32 compare(v60_cpu &cpu)
{
	// The flags are those of operand 2 minus operand 1, and nothing is stored; for bytes, operand
	// 1 = 5 and operand 2 = 3 gives 3 - 5 = 0xFE.
	cpu.decode_operands(&c::read_am, size_of<T>, &c::read_am, size_of<T>);
	set_flags(cpu, sub<T>(T(cpu.m_op2), T(cpu.m_op1)));
	return length(cpu);
}

// op gets dst and src cut to T; the flags come from the result alone through logic, and CY is left
// as it was.
template <class T, class F>
u32 logical(v60_cpu &cpu, F op)
{
	return modify<T>(cpu, size_of<T>, [&](T dst, u32 src) {
		const T r = op(dst, T(src));
		set_flags_keep_cy(cpu, logic<T>(r));
		return r;
	});
}

// Built on the move shape, so operand 2 is only written, never read; the flags come from neg
// applied to operand 1.
template <class T>
u32 negate(v60_cpu &cpu)
{
	return move<T, T>(cpu, [&](T src) {
		const result_t<T> f = neg<T>(src);
		set_flags(cpu, f);
		return f.r;
	});
}

// ~ promotes to int, so T() cuts the result back: for bytes, 0x0F gives 0xF0. The flags are built
// as in the logic group, with CY kept.
template <class T>
u32 complement(v60_cpu &cpu)
{
	return move<T, T>(cpu, [&](T src) {
		const T r = T(~src);
		set_flags_keep_cy(cpu, logic<T>(r));
		return r;
	});
}

// Both operands are decoded as locations, so either can be a register or memory. Both values are
// loaded before either store, which is what lets the swap keep both values.
template <class T>
u32 exchange(v60_cpu &cpu)
{
	cpu.decode_operands(&c::read_am_address, size_of<T>, &c::read_am_address, size_of<T>);
	const T a = load<T>(cpu, cpu.m_op1, cpu.m_op1_reg);
	const T b = load<T>(cpu, cpu.m_op2, cpu.m_op2_reg);
	store<T>(cpu, cpu.m_op1, cpu.m_op1_reg, b);
	store<T>(cpu, cpu.m_op2, cpu.m_op2_reg, a);
	return length(cpu);
}

// The effective address of operand 1, not its contents, is stored as a word: operand 2 is always
// written at size 2 whatever T is, and T only sizes the decode of operand 1.
template <class T>
u32 move_address(v60_cpu &cpu)
{
	cpu.decode_first_operand(&c::read_am_address, size_of<T>);
	cpu.m_amwrite32 = cpu.m_op1;
	cpu.write_second_operand(2);
	return length(cpu);
}

// MOVT: OV when the result, sign-extended back, differs from the source.
template <class S, class D>
u32 truncate(v60_cpu &cpu)
{
	using SS = std::make_signed_t<S>;
	using SD = std::make_signed_t<D>;
	// Only OV is set here. For movt.wb, source 0x000000FF gives 0xFF, which sign-extends back to
	// 0xFFFFFFFF and differs, so OV is 1. Source 0xFFFFFF80 gives 0x80, which extends back to
	// 0xFFFFFF80, so OV is 0.
	return move<S, D>(cpu, [&](S src) {
		const D r = D(src);
		cpu.m_ov = SS(SD(r)) != SS(src);
		return r;
	});
}

// Single-bit change: CY the old bit, Z its complement; S and OV kept.
template <class F>
u32 change_bit(v60_cpu &cpu, F op)
{
	// The bit number is operand 1 modulo 32, so 35 selects bit 3. Operand 2 is always loaded and
	// stored as a whole word, from a register or from memory, and CY and Z are taken from the word
	// before op changes it.
	cpu.decode_operands(&c::read_am, 2, &c::read_am_address, 2);
	const u32 bit = 1u << (cpu.m_op1 & 31);
	const u32 word = load<u32>(cpu, cpu.m_op2, cpu.m_op2_reg);
	cpu.m_cy = (word & bit) != 0;
	cpu.m_z = !cpu.m_cy;
	store<u32>(cpu, cpu.m_op2, cpu.m_op2_reg, op(word, bit));
	return length(cpu);
}

// No access rights exist to check.
u32 access_check(v60_cpu &cpu)
{
	// Both operands are decoded with size 0 only so that length counts their bytes. The flags then
	// always read CY 0, S 0 and Z 1, and OV is left alone.
	cpu.decode_operands(&c::read_am, 0, &c::read_am, 0);
	cpu.m_cy = 0;
	cpu.m_s = 0;
	cpu.m_z = 1;
	return length(cpu);
}

// Bit i moves to bit 7 - i: 0x01 gives 0x80, and 0x06 (bits 1 and 2) gives 0x60 (bits 6 and 5).
constexpr uint8_t reverse_bits(uint8_t v)
{
	uint8_t r = 0;
	for (int i = 0; i < 8; i++)
		if (v & (1 << i))
			r |= uint8_t(0x80 >> i);
	return r;
}

// Identity, so plain MOV uses the same move shape as the extending and reversing forms.
template <class T> T same(T v) { return v; }

} // namespace

// ---- moves ----
c::u32 c::op_mov_b() { return move<u8, u8>(*this, same<u8>); }
c::u32 c::op_mov_h() { return move<u16, u16>(*this, same<u16>); }
c::u32 c::op_mov_w() { return move<u32, u32>(*this, same<u32>); }
// Sign extension runs through the signed type of the source size: byte 0x80 becomes -128 and then
// 0xFF80.
c::u32 c::op_movs_bh() { return move<u8, u16>(*this, [](u8 v) { return u16(int16_t(int8_t(v))); }); }
c::u32 c::op_movs_bw() { return move<u8, u32>(*this, [](u8 v) { return u32(int32_t(int8_t(v))); }); }
c::u32 c::op_movs_hw() { return move<u16, u32>(*this, [](u16 v) { return u32(int32_t(int16_t(v))); }); }
// Zero extension: byte 0x80 becomes 0x0080.
c::u32 c::op_movz_bh() { return move<u8, u16>(*this, [](u8 v) { return u16(v); }); }
c::u32 c::op_movz_bw() { return move<u8, u32>(*this, [](u8 v) { return u32(v); }); }
c::u32 c::op_movz_hw() { return move<u16, u32>(*this, [](u16 v) { return u32(v); }); }
c::u32 c::op_rvbit() { return move<u8, u8>(*this, reverse_bits); }
// The byte order of the word is reversed: 0x11223344 becomes 0x44332211.
c::u32 c::op_rvbyt() { return move<u32, u32>(*this, [](u32 v) { return __builtin_bswap32(v); }); }
c::u32 c::op_movt_hb() { return truncate<u16, u8>(*this); }
c::u32 c::op_movt_wb() { return truncate<u32, u8>(*this); }
c::u32 c::op_movt_wh() { return truncate<u32, u16>(*this); }
c::u32 c::op_movea_b() { return move_address<u8>(*this); }
c::u32 c::op_movea_h() { return move_address<u16>(*this); }
c::u32 c::op_movea_w() { return move_address<u32>(*this); }
c::u32 c::op_xch_b() { return exchange<u8>(*this); }
c::u32 c::op_xch_h() { return exchange<u16>(*this); }
c::u32 c::op_xch_w() { return exchange<u32>(*this); }

// Registers n and n + 1 or two words, low word first.
c::u32 c::op_mov_d()
{
	// Operand size 3 is passed for both operands. All 8 bytes are read before any are written, so
	// overlapping pairs still get the original words: with operand 1 at R0 and operand 2 at R1, R1
	// receives the old R0 and R2 the old R1.
	decode_operands(&c::read_am_address, 3, &c::read_am_address, 3);
	u32 low, high;
	if (m_op1_reg) {
		low = operand_reg(m_op1);
		high = pair_high(*this, m_op1);
	} else {
		low = m_program->read32(m_op1);
		high = m_program->read32(m_op1 + 4);
	}
	if (m_op2_reg) {
		operand_reg(m_op2) = low;
		pair_high(*this, m_op2) = high;
	} else {
		m_program->write32(m_op2, low);
		m_program->write32(m_op2 + 4, high);
	}
	return length(*this);
}

// ---- add, subtract, compare ----
c::u32 c::op_add_b() { return arith<u8>(*this, add<u8>); }
c::u32 c::op_add_h() { return arith<u16>(*this, add<u16>); }
c::u32 c::op_add_w() { return arith<u32>(*this, add<u32>); }
// ADDC and SUBC share arith_carry, which feeds the incoming CY to addc and subc.
c::u32 c::op_addc_b() { return arith_carry<u8>(*this, addc<u8>); }
c::u32 c::op_addc_h() { return arith_carry<u16>(*this, addc<u16>); }
c::u32 c::op_addc_w() { return arith_carry<u32>(*this, addc<u32>); }
c::u32 c::op_sub_b() { return arith<u8>(*this, sub<u8>); }
c::u32 c::op_sub_h() { return arith<u16>(*this, sub<u16>); }
c::u32 c::op_sub_w() { return arith<u32>(*this, sub<u32>); }
c::u32 c::op_subc_b() { return arith_carry<u8>(*this, subc<u8>); }
c::u32 c::op_subc_h() { return arith_carry<u16>(*this, subc<u16>); }
c::u32 c::op_subc_w() { return arith_carry<u32>(*this, subc<u32>); }
c::u32 c::op_cmp_b() { return compare<u8>(*this); }
c::u32 c::op_cmp_h() { return compare<u16>(*this); }
c::u32 c::op_cmp_w() { return compare<u32>(*this); }

// ---- logic, negate, not ----
c::u32 c::op_and_b() { return logical<u8>(*this, [](u8 d, u8 s) { return u8(d & s); }); }
c::u32 c::op_and_h() { return logical<u16>(*this, [](u16 d, u16 s) { return u16(d & s); }); }
c::u32 c::op_and_w() { return logical<u32>(*this, [](u32 d, u32 s) { return d & s; }); }
c::u32 c::op_or_b() { return logical<u8>(*this, [](u8 d, u8 s) { return u8(d | s); }); }
c::u32 c::op_or_h() { return logical<u16>(*this, [](u16 d, u16 s) { return u16(d | s); }); }
c::u32 c::op_or_w() { return logical<u32>(*this, [](u32 d, u32 s) { return d | s; }); }
c::u32 c::op_xor_b() { return logical<u8>(*this, [](u8 d, u8 s) { return u8(d ^ s); }); }
c::u32 c::op_xor_h() { return logical<u16>(*this, [](u16 d, u16 s) { return u16(d ^ s); }); }
c::u32 c::op_xor_w() { return logical<u32>(*this, [](u32 d, u32 s) { return d ^ s; }); }
c::u32 c::op_neg_b() { return negate<u8>(*this); }
c::u32 c::op_neg_h() { return negate<u16>(*this); }
c::u32 c::op_neg_w() { return negate<u32>(*this); }
c::u32 c::op_not_b() { return complement<u8>(*this); }
c::u32 c::op_not_h() { return complement<u16>(*this); }
c::u32 c::op_not_w() { return complement<u32>(*this); }

// ---- conditions and bits ----

// The destination byte is 1 when condition (low 4 bits of operand 1) holds.
c::u32 c::op_setf()
{
	// Size 0 decodes operand 1 as a byte; only its low 4 bits choose among 16 conditions, so 0x13
	// selects condition 3. Flags are normalized before condition reads them, and the byte written
	// is exactly 0 or 1.
	decode_first_operand(&c::read_am, 0);
	normalize_flags(*this);
	m_amwrite8 = condition(*this, m_op1 & 15) ? 1 : 0;
	write_second_operand(0);
	return length(*this);
}

c::u32 c::op_test1()
{
	// Both operands are plain values, so operand 2 may be an immediate; only CY and Z change and
	// nothing is written. Operand 1 = 33 with operand 2 = 2 tests bit 1, giving CY 1 and Z 0.
	decode_operands(&c::read_am, 2, &c::read_am, 2);
	m_cy = ((m_op2 >> (m_op1 & 31)) & 1) != 0;
	m_z = !m_cy;
	return length(*this);
}

// set1, clr1 and not1 differ only in how the selected bit is changed; their flags report the bit
// as it was before the change.
c::u32 c::op_set1() { return change_bit(*this, [](u32 w, u32 b) { return w | b; }); }
c::u32 c::op_clr1() { return change_bit(*this, [](u32 w, u32 b) { return w & ~b; }); }
c::u32 c::op_not1() { return change_bit(*this, [](u32 w, u32 b) { return w ^ b; }); }

// The three checks share one body, so all of them report the same flags.
c::u32 c::op_chkar() { return access_check(*this); }
c::u32 c::op_chkaw() { return access_check(*this); }
c::u32 c::op_chkae() { return access_check(*this); }
