// The driving interface: initialisation, reset, the cycle-budgeted run loop,
// the interrupt input and register access.
#include "m68k_cpu.h"

#include <cstdio>
#include <cstdlib>

// The one processor instance that every function below reads or changes; there is no way to
// address a second CPU through this interface.
m68k_cpu m68k_state;

// The table is built at most once; m68k_execute and reset also build it when it is missing, so
// calling this first is optional.
void m68k_init() {
    if (!m68k_cpu::s_table_built) m68k_cpu::build_table();
}

void m68k_set_cpu_type(unsigned type) {
    // Any type other than the plain 68000 prints the requested number and aborts the process
    // instead of returning.
    if (type != M68K_CPU_TYPE_68000) {
        std::fprintf(stderr, "m68k: only the plain 68000 (type 1) is built in, not type %u\n", type);
        std::abort();
    }
}

void m68k_pulse_reset() { m68k_state.reset(); }

// Returns the cycles actually used, which can exceed the request because the last instruction is
// charged in full. For example, asking for 10 and running two 8-cycle instructions leaves m_icount
// at -6 and returns 16.
int m68k_execute(int cycles) {
    m68k_cpu& c = m68k_state;
    if (!m68k_cpu::s_table_built) m68k_cpu::build_table();
    c.m_icount = cycles;
    while (c.m_icount > 0) {
        c.step();
        // A stopped processor sleeps through the rest of the request.
        if (c.m_stopped && !c.m_trace_pending && !c.m_nmi_pending && c.m_irq_level <= c.m_mask) {
            // Zeroing the remaining budget makes a sleeping CPU report exactly the requested
            // cycles. The test mirrors step(), which does nothing while stopped unless trace, NMI
            // or an unmasked level is pending.
            if (c.m_icount > 0) c.m_icount = 0;
            break;
        }
    }
    return cycles - c.m_icount;
}

void m68k_set_irq(unsigned level) {
    level &= 7;
    // Level 7 is edge-triggered: only a change to 7 from a lower level queues the NMI, so holding
    // the line at 7 does not retrigger it.
    if (level == 7 && m68k_state.m_irq_level != 7) m68k_state.m_nmi_pending = true;
    m68k_state.m_irq_level = level;
}

unsigned m68k_get_reg(m68k_register_t reg) {
    const m68k_cpu& c = m68k_state;
    // D and A registers are indexed by their offset from D0 and A0; unrecognised registers read as
    // 0.
    if (reg <= M68K_REG_D7) return c.m_d[reg - M68K_REG_D0];
    if (reg <= M68K_REG_A7) return c.m_a[reg - M68K_REG_A0];
    switch (reg) {
    case M68K_REG_PC: return c.m_pc;
    case M68K_REG_SR: return c.get_sr();
    case M68K_REG_SP: return c.m_a[7];
    case M68K_REG_USP: return c.get_usp();
    case M68K_REG_SSP: return c.get_ssp();
    default: return 0;
    }
}

void m68k_set_reg(m68k_register_t reg, unsigned value) {
    m68k_cpu& c = m68k_state;
    if (reg <= M68K_REG_D7) { c.m_d[reg - M68K_REG_D0] = value; return; }
    if (reg <= M68K_REG_A7) { c.m_a[reg - M68K_REG_A0] = value; return; }
    switch (reg) {
    case M68K_REG_PC: c.m_pc = value; break;
    case M68K_REG_SR: c.set_sr(value); break;
    case M68K_REG_SP: c.m_a[7] = value; break;
    // The stack pointer for the current mode lives in m_a[7], and the other one is parked in m_usp
    // or m_ssp, so which field is written depends on m_s.
    case M68K_REG_USP: if (c.m_s) c.m_usp = value; else c.m_a[7] = value; break;
    case M68K_REG_SSP: if (c.m_s) c.m_a[7] = value; else c.m_ssp = value; break;
    default: break;
    }
}
