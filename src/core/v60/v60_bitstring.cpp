// Bit strings (5B): search for a 0 or a 1, move upward or downward. Bit o of
// a string at a is bit (o & 7) of the byte at a + (o >> 3), with o shifted as
// an unsigned word: modulo 2^24 that is the byte floor(o / 8) away for
// negative offsets too, while R27/R28 keep the unreduced 32-bit sums. Each
// destination byte is read before it changes and written once.
#include "v60_cpu.h"

namespace {

using u32 = v60_cpu::u32;
using u8 = v60_cpu::u8;

u32 search(v60_cpu &cpu, u32 wanted)
{
	cpu.decode_operand_length(&v60_cpu::bit_read_am_address, 10);
	const u32 o = cpu.m_ambitoffset, n = cpu.m_len1;
	u32 a = cpu.m_op1 + (o >> 3);
	u32 bit = o & 7;
	cpu.m_op1 = a;
	u8 x = cpu.m_program->read8(a);
	cpu.m_z = 1;
	u32 i = 0;
	for (; i < n; i++) {
		cpu.m_reg[28] = a;
		if (((x >> bit) & 1) == wanted) {
			cpu.m_z = 0;
			break;
		}
		if (bit == 7) {
			a++;
			x = cpu.m_program->read8(a);
			bit = 0;
		} else {
			bit++;
		}
	}
	return cpu.write_operand_after_length(i);
}

inline u8 with_bit(u8 y, u32 bit, u32 value) { return u8((y & ~(1u << bit)) | (value << bit)); }

u32 move_upward(v60_cpu &cpu)
{
	cpu.decode_operand_length_operand(&v60_cpu::bit_read_am_address, 10, &v60_cpu::bit_read_am_address, 10);
	address_space &mem = *cpu.m_program;
	u32 &a1 = cpu.m_op1, &a2 = cpu.m_op2, &b1 = cpu.m_op1_bitoffset, &b2 = cpu.m_op2_bitoffset;
	a1 += b1 >> 3;
	b1 &= 7;
	a2 += b2 >> 3;
	b2 &= 7;
	u8 x = mem.read8(a1), y = mem.read8(a2);
	for (u32 i = 0; i < cpu.m_len1; i++) {
		cpu.m_reg[28] = a1;
		cpu.m_reg[27] = a2;
		y = with_bit(y, b2, (x >> b1) & 1);
		if (++b1 == 8) {
			b1 = 0;
			x = mem.read8(++a1);
		}
		if (++b2 == 8) {
			mem.write8(a2, y);
			b2 = 0;
			y = mem.read8(++a2);
		}
	}
	if (b2 != 0)
		mem.write8(a2, y);
	return 3 + cpu.m_oplength1 + cpu.m_oplength2;
}

u32 move_downward(v60_cpu &cpu)
{
	cpu.decode_operand_length_operand(&v60_cpu::bit_read_am_address, 10, &v60_cpu::bit_read_am_address, 10);
	address_space &mem = *cpu.m_program;
	u32 &a1 = cpu.m_op1, &a2 = cpu.m_op2, &b1 = cpu.m_op1_bitoffset, &b2 = cpu.m_op2_bitoffset;
	const u32 last1 = b1 + cpu.m_len1 - 1, last2 = b2 + cpu.m_len1 - 1;
	a1 += last1 >> 3;
	b1 = last1 & 7;
	a2 += last2 >> 3;
	b2 = last2 & 7;
	u8 x = mem.read8(a1), y = mem.read8(a2);
	for (u32 i = 0; i < cpu.m_len1; i++) {
		cpu.m_reg[28] = a1;
		cpu.m_reg[27] = a2;
		y = with_bit(y, b2, (x >> b1) & 1);
		if (b1 == 0) {
			b1 = 7;
			x = mem.read8(--a1);
		} else {
			b1--;
		}
		if (b2 == 0) {
			mem.write8(a2, y);
			y = mem.read8(--a2);
			b2 = 7;
		} else {
			b2--;
		}
	}
	if (b2 != 7)
		mem.write8(a2, y);
	return 3 + cpu.m_oplength1 + cpu.m_oplength2;
}

} // namespace

v60_cpu::u32 v60_cpu::op_sch0bsu() { return search(*this, 0); }
v60_cpu::u32 v60_cpu::op_sch1bsu() { return search(*this, 1); }
v60_cpu::u32 v60_cpu::op_movbsu() { return move_upward(*this); }
v60_cpu::u32 v60_cpu::op_movbsd() { return move_downward(*this); }
