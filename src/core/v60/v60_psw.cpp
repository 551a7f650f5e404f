// PSW packing and writing with the stack-pointer banking of IS and EL.
#include "v60_cpu.h"

// Folds the four flag bytes into PSW bits 0-3 of m_reg. Any nonzero byte sets its bit, and the
// stored PSW is up to date after the call.
v60_cpu::u32 v60_cpu::pack_psw()
{
	u32 &psw = m_reg[reg_psw];
	psw = (psw & ~0xFu) | (m_cy ? psw_cy : 0) | (m_ov ? psw_ov : 0) | (m_s ? psw_s : 0) |
	      (m_z ? psw_z : 0);
	return psw;
}

static inline v60_cpu::u32 level_of(v60_cpu::u32 psw)
{
	return (psw >> v60_cpu::psw_el_shift) & 3;
}

// SP is banked: when IS changes, or EL changes while IS stays clear, the outgoing SP is saved to
// ISP or the old level's slot, and SP is loaded from the new one. An EL change while IS stays set
// moves nothing.
void v60_cpu::write_psw(u32 value)
{
	const u32 old = m_reg[reg_psw];
	bool bank = false;
	if ((old ^ value) & psw_is) {
		m_reg[(old & psw_is) ? reg_isp : reg_l0sp + level_of(old)] = m_reg[reg_sp];
		bank = true;
	} else if (!(old & psw_is) && level_of(old) != level_of(value)) {
		m_reg[reg_l0sp + level_of(old)] = m_reg[reg_sp];
		bank = true;
	}
	m_reg[reg_psw] = value;
	if (bank)
		m_reg[reg_sp] = m_reg[(value & psw_is) ? reg_isp : reg_l0sp + level_of(value)];
	// Set flags keep their bit's own value (8, 4, 2, 1).
	m_cy = u8(value & psw_cy);
	m_ov = u8(value & psw_ov);
	m_s = u8(value & psw_s);
	m_z = u8(value & psw_z);
}

// Bit 28 is set only for interrupts. The old packed PSW is returned so that the caller can push
// it.
v60_cpu::u32 v60_cpu::exception_psw(bool is_interrupt, u32 level)
{
	const u32 old = pack_psw();
	write_psw((((level << psw_el_shift) | (old & 0xFCFFFFFF)) & 0xD7F8FFFF) |
		  (is_interrupt ? 0x10000000u : 0) | 0x80000000u);
	return old;
}

// Copies SP into the slot the current IS and EL select, without touching the PSW.
void v60_cpu::save_sp()
{
	const u32 psw = m_reg[reg_psw];
	m_reg[(psw & psw_is) ? reg_isp : reg_l0sp + level_of(psw)] = m_reg[reg_sp];
}

void v60_cpu::load_sp()
{
	const u32 psw = m_reg[reg_psw];
	m_reg[reg_sp] = m_reg[(psw & psw_is) ? reg_isp : reg_l0sp + level_of(psw)];
}
