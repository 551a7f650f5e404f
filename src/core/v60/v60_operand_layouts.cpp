// Operand layouts of the string, bit-string, bit-field, decimal and
// floating-point families: where their addressing-mode fields and length
// bytes sit after the two opcode bytes.
#include "v60_cpu.h"

v60_cpu::u32 v60_cpu::length_operand(u32 address)
{
	const u8 l = m_bus->read8(address);
	return (l & 0x80) ? m_reg[l & 0x1F] : l;
}

// The floating-point families keep their m bits in m_subop_flags; operand 1
// was decoded by the handler itself.
void v60_cpu::decode_second_operand(instruction_handler decoder, u8 size)
{
	m_modebit = m_subop_flags & 0x20;
	m_opsize = size;
	m_modeaddr = m_reg[reg_pc] + 2 + m_oplength1;
	m_oplength2 = (this->*decoder)();
	m_op2 = m_amresult;
	m_op2_reg = m_amflag;
}

// Field 1, then its length byte.
void v60_cpu::decode_operand_length(instruction_handler decoder, u8 size)
{
	m_modebit = m_subop & 0x40;
	m_opsize = size;
	m_modeaddr = m_reg[reg_pc] + 2;
	m_oplength1 = (this->*decoder)();
	m_op1_reg = m_amflag;
	m_op1 = m_amresult;
	m_len1 = length_operand(m_reg[reg_pc] + 2 + m_oplength1);
}

// Field 1, L1, field 2, L2.
void v60_cpu::decode_operands_lengths(instruction_handler decoder1, u8 size1,
				      instruction_handler decoder2, u8 size2)
{
	decode_operand_length(decoder1, size1);
	m_opsize = size2;
	m_modebit = m_subop & 0x20;
	m_modeaddr = m_reg[reg_pc] + 3 + m_oplength1;
	m_oplength2 = (this->*decoder2)();
	m_op2_reg = m_amflag;
	m_op2 = m_amresult;
	m_len2 = length_operand(m_reg[reg_pc] + 3 + m_oplength1 + m_oplength2);
}

// Field 1, L1, field 2, keeping both bit offsets.
void v60_cpu::decode_operand_length_operand(instruction_handler decoder1, u8 size1,
					    instruction_handler decoder2, u8 size2)
{
	decode_operand_length(decoder1, size1);
	m_op1_bitoffset = m_ambitoffset;
	m_opsize = size2;
	m_modebit = m_subop & 0x20;
	m_modeaddr = m_reg[reg_pc] + 3 + m_oplength1;
	m_oplength2 = (this->*decoder2)();
	m_op2_reg = m_amflag;
	m_op2 = m_amresult;
	m_op2_bitoffset = m_ambitoffset;
}

// Field 1, field 2, then one length byte.
void v60_cpu::decode_operands_length(instruction_handler decoder1, u8 size1,
				     instruction_handler decoder2, u8 size2)
{
	m_modebit = m_subop & 0x40;
	m_opsize = size1;
	m_modeaddr = m_reg[reg_pc] + 2;
	m_oplength1 = (this->*decoder1)();
	m_op1_reg = m_amflag;
	m_op1 = m_amresult;
	m_opsize = size2;
	m_modebit = m_subop & 0x20;
	m_modeaddr = m_reg[reg_pc] + 2 + m_oplength1;
	m_oplength2 = (this->*decoder2)();
	m_op2_reg = m_amflag;
	m_op2 = m_amresult;
	m_len1 = length_operand(m_reg[reg_pc] + 2 + m_oplength1 + m_oplength2);
}
