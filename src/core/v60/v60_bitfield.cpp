// Bit fields (5D): extract with sign extension, zero extension or left
// justification; insert right- or left-justified. Widths are taken modulo
// 32, so a 32-bit width has an empty mask: extracts give 0 and inserts
// change nothing.
#include "v60_cpu.h"

namespace {

using u32 = v60_cpu::u32;

u32 width_mask(u32 w) { return (1u << (w & 31)) - 1; }

enum class extract_form { sign, zero, left };

u32 extract(v60_cpu &cpu, extract_form form)
{
	cpu.decode_operand_length(&v60_cpu::bit_read_am, 11);
	const u32 w = cpu.m_len1 & 31, mask = width_mask(cpu.m_len1);
	cpu.m_len1 = mask;
	const u32 o = cpu.m_ambitoffset;
	// Bits of the field beyond bit 31 of the word read as 0.
	const u32 v = o < 32 ? (cpu.m_op1 >> o) & mask : 0;
	u32 r = v;
	if (w == 0)
		r = 0;
	else if (form == extract_form::sign && (v >> (w - 1)) & 1)
		r = v | ~mask;
	else if (form == extract_form::left)
		r = v << ((32 - w) & 31);
	return cpu.write_operand_after_length(r);
}

u32 insert(v60_cpu &cpu, bool left)
{
	cpu.decode_operands_length(&v60_cpu::read_am, 2, &v60_cpu::bit_read_am_address, 11);
	const u32 w = cpu.m_len1 & 31, mask = width_mask(cpu.m_len1);
	cpu.m_len1 = mask;
	const u32 source = left ? cpu.m_op1 >> ((32 - w) & 31) : cpu.m_op1;
	const u32 o = cpu.m_ambitoffset;
	cpu.m_op2 += o >> 3;
	const u32 b = o & 7;
	cpu.m_ambitoffset = b;
	// Field bits that would lie above bit 31 of the word are lost.
	const u32 x = cpu.m_program->read32(cpu.m_op2);
	cpu.m_program->write32(cpu.m_op2, ((source & mask) << b) | (x & ~(mask << b)));
	return 3 + cpu.m_oplength1 + cpu.m_oplength2;
}

} // namespace

v60_cpu::u32 v60_cpu::op_extbfs() { return extract(*this, extract_form::sign); }
v60_cpu::u32 v60_cpu::op_extbfz() { return extract(*this, extract_form::zero); }
v60_cpu::u32 v60_cpu::op_extbfl() { return extract(*this, extract_form::left); }
v60_cpu::u32 v60_cpu::op_insbfr() { return insert(*this, false); }
v60_cpu::u32 v60_cpu::op_insbfl() { return insert(*this, true); }
