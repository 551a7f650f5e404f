// Operand layout of formats I and II: two addressing-mode fields, or one field
// and a register named in the operand byte.
#include "v60_operands.h"

namespace {

// A register named in the operand byte, as the decoder kind would give it.
void register_operand(v60_cpu &c, v60_cpu::instruction_handler decoder, v60_cpu::u8 size, v60_cpu::u32 n,
		      v60_cpu::u32 &op, v60_cpu::u8 &is_reg)
{
	// A decoder that returns addresses gets the register number with the register flag set, so the
	// caller goes through operand_reg. Any other decoder gets the register's value cut to the size
	// code: 0 is a byte, 1 a halfword, anything else the whole word.
	if (decoder == &v60_cpu::read_am_address) {
		op = n;
		is_reg = 1;
		return;
	}
	// For example, size 1 with the register holding 0x12345678 gives 0x5678.
	const v60_cpu::u32 r = c.m_reg[n];
	op = size == 0 ? (r & 0xFF) : size == 1 ? (r & 0xFFFF) : r;
}

} // namespace

// The decoder takes its size, m bit and field address from these members, so they must be set
// before the call. It leaves its result in m_amresult and m_amflag and returns the field's byte
// length.
v60_cpu::u32 v60_ops::decode_field(v60_cpu &c, v60_cpu::instruction_handler decoder, u8 size, u8 modebit,
				  u32 modeaddr, u32 &op, u8 &is_reg)
{
	c.m_opsize = size;
	c.m_modebit = modebit;
	c.m_modeaddr = modeaddr;
	const u32 length = (c.*decoder)();
	op = c.m_amresult;
	is_reg = c.m_amflag;
	return length;
}

void v60_cpu::decode_operands(instruction_handler decoder1, u8 size1, instruction_handler decoder2, u8 size2)
{
	const u32 pc = m_reg[reg_pc];
	const u8 b = m_bus->read8(pc + 1);
	// With bit 7 set, both operands are fields: field 1 is at PC + 2 with m bit 6, and field 2
	// follows it with m bit 5. Otherwise bits 0-4 name a register, and bit 5 says whether that
	// register is operand 2 or operand 1.
	if (b & 0x80) {
		m_oplength1 = v60_ops::decode_field(*this, decoder1, size1, b & 0x40, pc + 2, m_op1, m_op1_reg);
		m_oplength2 = v60_ops::decode_field(*this, decoder2, size2, b & 0x20, pc + 2 + m_oplength1, m_op2, m_op2_reg);
	} else if (b & 0x20) {
		register_operand(*this, decoder2, size2, b & 0x1F, m_op2, m_op2_reg);
		// A register named in the operand byte takes no bytes of its own, so length() counts only
		// the other field.
		m_oplength2 = 0;
		m_oplength1 = v60_ops::decode_field(*this, decoder1, size1, b & 0x40, pc + 2, m_op1, m_op1_reg);
	} else {
		register_operand(*this, decoder1, size1, b & 0x1F, m_op1, m_op1_reg);
		m_oplength1 = 0;
		m_oplength2 = v60_ops::decode_field(*this, decoder2, size2, b & 0x40, pc + 2, m_op2, m_op2_reg);
	}
}

void v60_cpu::decode_first_operand(instruction_handler decoder, u8 size)
{
	const u32 pc = m_reg[reg_pc];
	const u8 b = m_bus->read8(pc + 1);
	// The byte is kept so that write_second_operand and decode_second_operand can find this layout
	// later in the same instruction.
	m_subop_flags = b;
	// 0xA0 tests bits 7 and 5; if either is set, operand 1 is a field at PC + 2.
	if (b & 0xA0) {
		m_oplength1 = v60_ops::decode_field(*this, decoder, size, b & 0x40, pc + 2, m_op1, m_op1_reg);
	} else {
		m_op1_reg = 0;
		register_operand(*this, decoder, size, b & 0x1F, m_op1, m_op1_reg);
		m_oplength1 = 0;
	}
}

// Relies on m_subop_flags from decode_first_operand and on m_amwrite8/16/32 already holding the
// value.
void v60_cpu::write_second_operand(u8 size)
{
	const u32 pc = m_reg[reg_pc];
	const u8 b = m_subop_flags;
	m_opsize = size;
	if (b & 0x80) {
		m_modebit = b & 0x20;
		m_modeaddr = pc + 2 + m_oplength1;
		m_oplength2 = write_am();
	} else if (b & 0x20) {
		u32 &r = m_reg[b & 0x1F];
		switch (size) {
		// A narrow write keeps the register's upper bits, so writing 0xAB at size 0 into
		// 0x12345678 gives 0x123456AB.
		case 0: r = (r & ~0xFFu) | m_amwrite8; break;
		case 1: r = (r & ~0xFFFFu) | m_amwrite16; break;
		default: r = m_amwrite32; break;
		}
		m_oplength2 = 0;
	} else {
		// Here operand 1 was the register, so operand 2's field starts at PC + 2 and takes m bit
		// 6.
		m_modebit = b & 0x40;
		m_modeaddr = pc + 2;
		m_oplength2 = write_am();
	}
}
