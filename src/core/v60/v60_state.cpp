// Construction and reset of the V60 state.
#include "v60_cpu.h"

#include <cstring>

// Both address spaces wrap the same bus; the flag in each selects I/O.
v60_cpu::v60_cpu(v60_bus &bus)
	: m_icount_ptr(&m_icount), m_irq_taken(false), m_bus(&bus),
	  m_program_space{&bus, false}, m_io_space{&bus, true},
	  m_program(&m_program_space), m_io(&m_io_space), m_start_pc(0xFFFFFFF0)
{
	// Undefined until reset on the real part; zero here so nothing reads junk.
	std::memset(m_reg, 0, sizeof(m_reg));
	m_cy = m_ov = m_s = m_z = 0;
	m_irq_line = m_nmi_line = 0;
	m_ppc = 0;
	m_icount = 0;
	m_stall = 0;
	clear_scratch();
}

// This is the per-instruction decode state, cleared so that no stale operand carries over.
void v60_cpu::clear_scratch()
{
	m_op1 = m_op2 = 0;
	m_op1_reg = m_op2_reg = 0;
	m_subop_flags = 0;
	m_len1 = m_len2 = 0;
	m_subop = 0;
	m_op1_bitoffset = m_op2_bitoffset = 0;
	m_amflag = 0;
	m_amresult = 0;
	m_ambitoffset = 0;
	m_oplength1 = m_oplength2 = 0;
	m_modeaddr = 0;
	m_modebit = 0;
	m_modebyte = m_modebyte2 = 0;
	m_amwrite8 = 0;
	m_amwrite16 = 0;
	m_amwrite32 = 0;
	m_opsize = 0;
}

void v60_cpu::reset()
{
	m_irq_line = 0;
	m_nmi_line = 0;
	std::memset(m_reg, 0, sizeof(m_reg));
	// The start PC is cut to 24 bits, so the default 0xFFFFFFF0 starts at 0xFFFFF0.
	m_reg[reg_pc] = m_start_pc & 0xFFFFFF;
	// The PSW is written directly rather than through write_psw, so no stack banking happens and
	// SP stays 0 from the memset.
	m_reg[reg_psw] = 0x10000000;
	m_reg[reg_sycw] = 0x70;
	m_reg[reg_tkcw] = 0xE000;
	m_reg[reg_pir] = 0x6000;
	m_reg[reg_psw2] = 0xF002;
	// The flag bytes are cleared to match the PSW's zero low bits.
	m_cy = m_ov = m_s = m_z = 0;
	m_icount = 0;
	m_stall = 0;
	clear_scratch();
}
