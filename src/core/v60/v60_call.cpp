// Subroutines and frames: BSR/RSR, CALL/RET, JMP/JSR, PREPARE/DISPOSE, and
// the stack instructions PUSH/POP and PUSHM/POPM.
#include "v60_operands.h"

using namespace v60_ops;

v60_cpu::u32 v60_cpu::op_bsr()
{
	const u32 at = pc();
	push32(*this, at + 3);
	pc() = at + u32(int32_t(int16_t(m_bus->read16(at + 1))));
	return 0;
}

v60_cpu::u32 v60_cpu::op_rsr()
{
	pc() = pop32(*this);
	return 0;
}

// Frame [SP] = return address, [SP + 4] = the caller's AP; a register
// operand gives its number in place of an address.
v60_cpu::u32 v60_cpu::op_call()
{
	decode_operands(&v60_cpu::read_am_address, 0, &v60_cpu::read_am_address, 2);
	push32(*this, m_reg[reg_ap]);
	m_reg[reg_ap] = m_op2;
	push32(*this, pc() + length(*this));
	pc() = m_op1;
	return 0;
}

// Pops CALL's frame and drops n bytes of arguments.
v60_cpu::u32 v60_cpu::op_ret()
{
	format3_setup(*this, 2);
	read_am();
	const u32 n = m_amresult;
	pc() = pop32(*this);
	m_reg[reg_ap] = pop32(*this);
	sp() += n;
	return 0;
}

// A register has no address to jump to: an impossible state.
v60_cpu::u32 v60_cpu::op_jmp()
{
	format3_setup(*this, 0);
	read_am_address();
	V60_CHECK(m_amflag == 0);
	pc() = m_amresult;
	return 0;
}

v60_cpu::u32 v60_cpu::op_jsr()
{
	format3_setup(*this, 0);
	m_oplength1 = read_am_address();
	V60_CHECK(m_amflag == 0);
	push32(*this, pc() + 1 + m_oplength1);
	pc() = m_amresult;
	return 0;
}

v60_cpu::u32 v60_cpu::op_prepare()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	push32(*this, m_reg[reg_fp]);
	m_reg[reg_fp] = sp();
	sp() -= m_amresult;
	return 1 + m_oplength1;
}

v60_cpu::u32 v60_cpu::op_dispose()
{
	sp() = m_reg[reg_fp];
	m_reg[reg_fp] = pop32(*this);
	return 1;
}

// The operand is read before SP moves, so PUSH [SP] pushes the old top.
v60_cpu::u32 v60_cpu::op_push()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	push32(*this, m_amresult);
	return 1 + m_oplength1;
}

// SP moves before the destination is decoded.
v60_cpu::u32 v60_cpu::op_pop()
{
	m_amwrite32 = pop32(*this);
	format3_setup(*this, 2);
	m_oplength1 = write_am();
	return 1 + m_oplength1;
}

// Bit 31 of the mask is PSW, pushed first (highest); R0 ends lowest.
v60_cpu::u32 v60_cpu::op_pushm()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	const u32 mask = m_amresult;
	if (mask & 0x80000000)
		push32(*this, pack_psw());
	for (int r = 30; r >= 0; r--)
		if (mask & (1u << r))
			push32(*this, m_reg[r]);
	return 1 + m_oplength1;
}

// Only PSW bits 0-15 come back from the stack, so no stack pointer moves.
v60_cpu::u32 v60_cpu::op_popm()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	const u32 mask = m_amresult;
	for (int r = 0; r <= 30; r++)
		if (mask & (1u << r))
			m_reg[r] = pop32(*this);
	if (mask & 0x80000000) {
		write_psw((pack_psw() & 0xFFFF0000) | m_program->read16(sp()));
		sp() += 4;
	}
	return 1 + m_oplength1;
}
