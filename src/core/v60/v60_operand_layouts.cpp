// Operand layouts of the string, bit-string, bit-field, decimal and
// floating-point families: where their addressing-mode fields and length
// bytes sit after the two opcode bytes.
#include "v60_operands.h"

v60_cpu::u32 v60_cpu::length_operand(u32 address)
{
	const u8 l = m_bus->read8(address);
	return (l & 0x80) ? m_reg[l & 0x1F] : l;
}

// The floating-point families keep their m bits in m_subop_flags; operand 1
// was decoded by the handler itself.
void v60_cpu::decode_second_operand(instruction_handler decoder, u8 size)
{
	m_oplength2 = v60_ops::decode_field(*this, decoder, size, m_subop_flags & 0x20, m_reg[reg_pc] + 2 + m_oplength1, m_op2, m_op2_reg);
}

// Field 1, then its length byte.
void v60_cpu::decode_operand_length(instruction_handler decoder, u8 size)
{
	m_oplength1 = v60_ops::decode_field(*this, decoder, size, m_subop & 0x40, m_reg[reg_pc] + 2, m_op1, m_op1_reg);
	m_len1 = length_operand(m_reg[reg_pc] + 2 + m_oplength1);
}

// Field 1, L1, field 2, L2.
void v60_cpu::decode_operands_lengths(instruction_handler decoder1, u8 size1,
				      instruction_handler decoder2, u8 size2)
{
	decode_operand_length(decoder1, size1);
	m_oplength2 = v60_ops::decode_field(*this, decoder2, size2, m_subop & 0x20, m_reg[reg_pc] + 3 + m_oplength1, m_op2, m_op2_reg);
	m_len2 = length_operand(m_reg[reg_pc] + 3 + m_oplength1 + m_oplength2);
}

// Field 1, L1, field 2, keeping both bit offsets.
void v60_cpu::decode_operand_length_operand(instruction_handler decoder1, u8 size1,
					    instruction_handler decoder2, u8 size2)
{
	decode_operand_length(decoder1, size1);
	m_op1_bitoffset = m_ambitoffset;
	m_oplength2 = v60_ops::decode_field(*this, decoder2, size2, m_subop & 0x20, m_reg[reg_pc] + 3 + m_oplength1, m_op2, m_op2_reg);
	m_op2_bitoffset = m_ambitoffset;
}

// Field 1, field 2, then one length byte.
void v60_cpu::decode_operands_length(instruction_handler decoder1, u8 size1,
				     instruction_handler decoder2, u8 size2)
{
	m_oplength1 = v60_ops::decode_field(*this, decoder1, size1, m_subop & 0x40, m_reg[reg_pc] + 2, m_op1, m_op1_reg);
	m_oplength2 = v60_ops::decode_field(*this, decoder2, size2, m_subop & 0x20, m_reg[reg_pc] + 2 + m_oplength1, m_op2, m_op2_reg);
	m_len1 = length_operand(m_reg[reg_pc] + 2 + m_oplength1 + m_oplength2);
}

// Field 2 after field 1 and L1 as a word destination (bit-string search,
// bit-field extract); returns the instruction's length.
v60_cpu::u32 v60_cpu::write_operand_after_length(u32 value)
{
	m_amwrite32 = value;
	m_opsize = 2;
	m_modebit = m_subop & 0x20;
	m_modeaddr = m_reg[reg_pc] + 3 + m_oplength1;
	m_oplength2 = write_am();
	return 3 + m_oplength1 + m_oplength2;
}
