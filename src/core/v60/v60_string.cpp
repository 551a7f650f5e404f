// Character strings: 58 works on bytes, 5A on halfwords. Lengths count
// elements and are used as given (a register may hold up to 2^32 - 1); every
// element goes through the bus one access at a time, in the order the
// instruction defines, so overlapping strings behave as that order implies.
//
// The Z flag of the downward search and skip (schcd, skpcd) follows the upward
// forms' rule on purpose: Z = 1 exactly when no element met the test.
#include "v60_cpu.h"

namespace {

using u32 = v60_cpu::u32;

// Elements of e bytes (1 or 2) at base + e * i, addresses wrapping at 32 bits
// before the address space takes them modulo 2^24.
template <u32 e>
struct elements {
	v60_cpu &cpu;

	u32 read(u32 base, u32 i) const
	{
		return e == 1 ? cpu.m_program->read8(base + i) : cpu.m_program->read16(base + 2 * i);
	}
	void write(u32 base, u32 i, u32 v) const
	{
		if (e == 1)
			cpu.m_program->write8(base + i, uint8_t(v));
		else
			cpu.m_program->write16(base + 2 * i, uint16_t(v));
	}
	// R26's low byte or halfword: the fill and stop character.
	u32 character() const { return e == 1 ? cpu.m_reg[26] & 0xFF : cpu.m_reg[26] & 0xFFFF; }
};

template <u32 e, bool fill, bool stop>
u32 compare(v60_cpu &cpu)
{
	cpu.decode_operands_lengths(&v60_cpu::read_am_address, 0, &v60_cpu::read_am_address, 0);
	const elements<e> el{cpu};
	const u32 s1 = cpu.m_op1, s2 = cpu.m_op2, n1 = cpu.m_len1, n2 = cpu.m_len2;
	if (fill) {
		for (u32 i = n1; i < n2; i++)
			el.write(s1, i, el.character());
		for (u32 i = n2; i < n1; i++)
			el.write(s2, i, el.character());
	}
	cpu.m_s = 0;
	cpu.m_z = 0;
	if (stop)
		cpu.m_cy = 1;
	const u32 n = n1 < n2 ? n1 : n2;
	u32 i = 0;
	for (; i < n; i++) {
		const u32 a = el.read(s1, i), b = el.read(s2, i);
		if (b < a) {
			cpu.m_s = 1;
			break;
		}
		if (a < b)
			break;
		if (stop && a == el.character()) {
			cpu.m_cy = 0;
			break;
		}
	}
	cpu.m_reg[28] = n1 + e * i;
	cpu.m_reg[27] = n2 + e * i;
	if (i == n) {
		cpu.m_s = n1 > n2;
		cpu.m_z = n1 == n2;
	}
	return 4 + cpu.m_oplength1 + cpu.m_oplength2;
}

template <u32 e, bool fill, bool stop>
u32 move_upward(v60_cpu &cpu)
{
	cpu.decode_operands_lengths(&v60_cpu::read_am_address, e - 1, &v60_cpu::read_am_address, e - 1);
	const elements<e> el{cpu};
	const u32 s1 = cpu.m_op1, s2 = cpu.m_op2, n1 = cpu.m_len1, n2 = cpu.m_len2;
	const u32 c = n1 < n2 ? n1 : n2;
	u32 k = 0;
	for (; k < c; k++) {
		const u32 x = el.read(s1, k);
		el.write(s2, k, x);
		if (stop && x == el.character())
			break;
	}
	cpu.m_reg[28] = s1 + e * k;
	cpu.m_reg[27] = s2 + e * k;
	if (fill && n1 < n2) {
		for (u32 i = k; i < n2; i++)
			el.write(s2, i, el.character());
		cpu.m_reg[27] = s2 + e * n2;
	}
	return 4 + cpu.m_oplength1 + cpu.m_oplength2;
}

template <u32 e, bool fill>
u32 move_downward(v60_cpu &cpu)
{
	cpu.decode_operands_lengths(&v60_cpu::read_am_address, e - 1, &v60_cpu::read_am_address, e - 1);
	const elements<e> el{cpu};
	const u32 s1 = cpu.m_op1, s2 = cpu.m_op2, n1 = cpu.m_len1, n2 = cpu.m_len2;
	const u32 c = n1 < n2 ? n1 : n2;
	for (u32 i = c; i-- > 0;)
		el.write(s2, i, el.read(s1, i));
	cpu.m_reg[28] = s1 + e * (n1 - 1 - c);
	cpu.m_reg[27] = s2 + e * (n2 - 1 - c);
	if (fill && n1 < n2) {
		for (u32 i = n2; i-- > c;)
			el.write(s2, i, el.character());
		cpu.m_reg[27] = s2 - e;
	}
	return 4 + cpu.m_oplength1 + cpu.m_oplength2;
}

// Search stops at the first element equal to the character, skip at the
// first that differs. Not found: R27 = N1 upward, -1 downward.
template <u32 e, bool skip, bool upward>
u32 search(v60_cpu &cpu)
{
	cpu.decode_operand_length_operand(&v60_cpu::read_am_address, e - 1, &v60_cpu::read_am, e - 1);
	const elements<e> el{cpu};
	const u32 s1 = cpu.m_op1, n1 = cpu.m_len1;
	const u32 ch = e == 1 ? cpu.m_op2 & 0xFF : cpu.m_op2 & 0xFFFF;
	const u32 none = upward ? n1 : 0xFFFFFFFFu;
	u32 found = none;
	if (upward) {
		for (u32 i = 0; i < n1; i++)
			if ((el.read(s1, i) == ch) != skip) {
				found = i;
				break;
			}
	} else {
		for (u32 i = n1; i-- > 0;)
			if ((el.read(s1, i) == ch) != skip) {
				found = i;
				break;
			}
	}
	cpu.m_reg[27] = found;
	cpu.m_reg[28] = s1 + e * found;
	cpu.m_z = found == none;
	return 3 + cpu.m_oplength1 + cpu.m_oplength2;
}

} // namespace

v60_cpu::u32 v60_cpu::op_cmpc_b() { return compare<1, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_cmpcf_b() { return compare<1, true, false>(*this); }
v60_cpu::u32 v60_cpu::op_cmpcs_b() { return compare<1, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_movcu_b() { return move_upward<1, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcd_b() { return move_downward<1, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcfu_b() { return move_upward<1, true, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcfd_b() { return move_downward<1, true>(*this); }
v60_cpu::u32 v60_cpu::op_movcs_b() { return move_upward<1, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_schcu_b() { return search<1, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_schcd_b() { return search<1, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_skpcu_b() { return search<1, true, true>(*this); }
v60_cpu::u32 v60_cpu::op_skpcd_b() { return search<1, true, false>(*this); }

v60_cpu::u32 v60_cpu::op_cmpc_h() { return compare<2, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_cmpcf_h() { return compare<2, true, false>(*this); }
v60_cpu::u32 v60_cpu::op_cmpcs_h() { return compare<2, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_movcu_h() { return move_upward<2, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcd_h() { return move_downward<2, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcfu_h() { return move_upward<2, true, false>(*this); }
v60_cpu::u32 v60_cpu::op_movcfd_h() { return move_downward<2, true>(*this); }
v60_cpu::u32 v60_cpu::op_movcs_h() { return move_upward<2, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_schcu_h() { return search<2, false, true>(*this); }
v60_cpu::u32 v60_cpu::op_schcd_h() { return search<2, false, false>(*this); }
v60_cpu::u32 v60_cpu::op_skpcu_h() { return search<2, true, true>(*this); }
v60_cpu::u32 v60_cpu::op_skpcd_h() { return search<2, true, false>(*this); }
