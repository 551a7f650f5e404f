// The run loop and single step: a flat 8 cycles an instruction, interrupts
// looked at only between instructions.
#include "v60_cpu.h"

int v60_cpu::run(int cycles)
{
	m_icount += cycles;
	if (m_irq_line)
		check_interrupts();
	while (m_icount > 0) {
		m_ppc = m_reg[reg_pc];
		if (m_insn_hook)
			m_insn_hook(m_reg[reg_pc]);
		m_icount -= cycles_per_instruction;
		const u8 op = m_bus->read8(m_reg[reg_pc]);
		m_reg[reg_pc] += (this->*opcode_table[op])();
		if (m_irq_line)
			check_interrupts();
	}
	return cycles;
}

v60_cpu::u32 v60_cpu::step()
{
	if (m_irq_line)
		check_interrupts();
	m_ppc = m_reg[reg_pc];
	const u8 op = m_bus->read8(m_reg[reg_pc]);
	m_reg[reg_pc] += (this->*opcode_table[op])();
	return m_ppc;
}
