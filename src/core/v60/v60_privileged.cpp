// System instructions: privileged-register moves, PSW update and read, the
// task-context load and store, level change, and the software exceptions
// TRAP and RETIS/RETIU.
#include "v60_operands.h"

using namespace v60_ops;

using c = v60_cpu;

// Privileged register n is m_reg[36 + n]; 28 (ADTMR1) is the last.
c::u32 c::op_stpr()
{
	decode_first_operand(&c::read_am, 2);
	if (m_op1 > 28)
		v60_fatal("Invalid operand on STPR PC=%x\n", pc());
	m_amwrite32 = m_reg[reg_isp + m_op1];
	write_second_operand(2);
	return length(*this);
}

// Writing a stack-pointer slot changes only the stored copy: no banking.
c::u32 c::op_ldpr()
{
	decode_operands(&c::read_am_address, 2, &c::read_am, 2);
	if (m_op2 > 28)
		v60_fatal("Invalid operand on LDPR PC=%x\n", pc());
	m_reg[reg_isp + m_op2] = m_op1_reg ? operand_reg(m_op1) : m_op1;
	return length(*this);
}

namespace {

// Neither width reaches EL, IS or bit 31, so no stack pointer moves.
c::u32 update_psw(v60_cpu &cpu, c::u32 reach)
{
	cpu.decode_operands(&c::read_am, 2, &c::read_am, 2);
	cpu.m_op1 &= reach;
	cpu.m_op2 &= reach;
	const c::u32 psw = cpu.pack_psw();
	cpu.write_psw((psw & ~cpu.m_op2) | (cpu.m_op1 & cpu.m_op2));
	return length(cpu);
}

} // namespace

c::u32 c::op_updpsw_w() { return update_psw(*this, 0xFFFFFF); }
c::u32 c::op_updpsw_h() { return update_psw(*this, 0xFFFF); }

c::u32 c::op_getpsw()
{
	m_amwrite32 = pack_psw();
	format3_setup(*this, 2);
	m_oplength1 = write_am();
	return 1 + m_oplength1;
}

// The task context block: TKCW, the level stack pointers SYCW bits 8-11
// select, then the registers of the mask from R0 up.
c::u32 c::op_ldtask()
{
	decode_operands(&c::read_am_address, 2, &c::read_am, 2);
	const u32 mask = m_op1;
	u32 a = m_op2;
	write_psw(pack_psw() & ~psw_is);
	m_reg[reg_tr] = a;
	m_reg[reg_tkcw] = m_program->read32(a);
	a += 4;
	for (u32 level = 0; level < 4; level++) {
		if (m_reg[reg_sycw] & (0x100u << level)) {
			m_reg[reg_l0sp + level] = m_program->read32(a);
			a += 4;
		}
	}
	load_sp();
	for (int r = 0; r <= 30; r++) {
		if (mask & (1u << r)) {
			m_reg[r] = m_program->read32(a);
			a += 4;
		}
	}
	return length(*this);
}

// STTASK stores what LDTASK loads, from the interrupt stack.
c::u32 c::op_sttask()
{
	format3_setup(*this, 2);
	m_oplength1 = read_am();
	const u32 mask = m_amresult;
	u32 a = m_reg[reg_tr];
	write_psw(pack_psw() | psw_is);
	m_reg[reg_isp] = sp();
	m_program->write32(a, m_reg[reg_tkcw]);
	a += 4;
	for (u32 level = 0; level < 4; level++) {
		if (m_reg[reg_sycw] & (0x100u << level)) {
			m_program->write32(a, m_reg[reg_l0sp + level]);
			a += 4;
		}
	}
	for (int r = 0; r <= 30; r++) {
		if (mask & (1u << r)) {
			m_program->write32(a, m_reg[r]);
			a += 4;
		}
	}
	return 1 + m_oplength1;
}

// Vector 24 + L on level L's stack (or the interrupt stack when IS is set):
// [SP] = next PC, PSW, the code word, operand 2.
c::u32 c::op_chlvl()
{
	decode_operands(&c::read_am, 0, &c::read_am, 0);
	const u32 level = m_op1;
	if (level > 3)
		v60_fatal("Illegal data field on opCHLVL, PC=%x\n", pc());
	const u32 old = software_exception_psw(*this, level);
	push32(*this, m_op2);
	push32(*this, ((24 + level) << 24) | 8);
	push32(*this, old);
	push32(*this, pc() + length(*this));
	pc() = vector_entry(*this, 24 + level);
	return 0;
}

// Vector 48 + (t & 15) when the condition in t's high nibble holds.
c::u32 c::op_trap()
{
	format3_setup(*this, 0);
	m_oplength1 = read_am();
	const u32 t = m_amresult & 0xFF;
	normalize_flags(*this);
	const u32 next = pc() + 1 + m_oplength1;
	if (!condition(*this, t >> 4))
		return 1 + m_oplength1;
	const u32 number = 48 + (t & 15);
	const u32 old = software_exception_psw(*this, 0);
	push32(*this, (number << 24) | 4);
	push32(*this, old);
	push32(*this, next);
	pc() = vector_entry(*this, number);
	return 0;
}

namespace {

// Pops an interrupt frame and drops n more bytes before PSW banks SP.
c::u32 return_from_interrupt(v60_cpu &cpu)
{
	format3_setup(cpu, 1);
	cpu.read_am();
	const c::u32 n = cpu.m_amresult;
	cpu.pc() = pop32(cpu);
	const c::u32 psw = pop32(cpu);
	cpu.sp() += n;
	cpu.write_psw(psw);
	return 0;
}

} // namespace

c::u32 c::op_retiu() { return return_from_interrupt(*this); }
c::u32 c::op_retis() { return return_from_interrupt(*this); }
