// Interrupt lines and the interrupt entry sequence.
#include "v60_cpu.h"

void v60_cpu::set_irq_line(int state)
{
	m_irq_line = u8(state);
}

void v60_cpu::set_nmi_line(int state)
{
	if (state == 1) {
		if (m_nmi_line == 0) {
			m_nmi_line = 1;
			enter_interrupt(2);
		}
	} else {
		m_nmi_line = 0;
	}
}

void v60_cpu::check_interrupts()
{
	if (!m_irq_line || !(m_reg[reg_psw] & psw_ie))
		return;
	// A pulse is consumed by being taken; a held line stays asserted.
	if (m_irq_line != 1)
		m_irq_line = 0;
	u32 vector = 64;
	if (m_irq_ack)
		vector = u32(m_irq_ack()) + 64;
	enter_interrupt(vector);
}

void v60_cpu::enter_interrupt(u32 vector)
{
	const u32 old = pack_psw();
	// EL 0, IE and bits 16, 17, 27, 29 cleared; IS and bit 31 set.
	write_psw((old & 0xD4F8FFFF) | 0x90000000);
	m_reg[reg_sp] -= 4;
	m_program->write32(m_reg[reg_sp], old);
	m_reg[reg_sp] -= 4;
	m_program->write32(m_reg[reg_sp], m_reg[reg_pc]);
	const u32 old_pc = m_reg[reg_pc];
	m_reg[reg_pc] = m_program->read32(((m_reg[reg_sbr] & 0xFFFFF000) + 4 * vector) & 0xFFFFFF);
	m_irq_taken = true;
	if (m_irq_trace)
		m_irq_trace(int(vector), old_pc, m_reg[reg_pc]);
}
