// Exception processing: traps, interrupts, trace and reset.
#include "m68k_cpu.h"

void m68k_cpu::exception(uint32_t vector, uint32_t return_pc) {
    uint32_t sr = get_sr();
    set_s(1);
    m_t = 0;
    m_trace_pending = false;
    push32(return_pc);
    push16(sr);
    m_pc = read32(vector * 4);
}

// Autovectored interrupt: the mask rises to the level taken.
void m68k_cpu::take_interrupt(unsigned level) {
    m_stopped = false;
    if (level == 7) m_nmi_pending = false;
    exception(vec_autovector + level, m_pc);
    m_mask = level;
    m_icount -= 44;
}

void m68k_cpu::reset() {
    if (!s_table_built) build_table();
    m_stopped = false;
    m_trace_pending = false;
    m_nmi_pending = false;
    m_s = 1;
    m_t = 0;
    m_mask = 7;
    m_a[7] = read32(0);
    m_pc = read32(4);
}

void m68k_cpu::step() {
    if (m_trace_pending) {
        m_trace_pending = false;
        m_stopped = false;
        exception(vec_trace, m_pc);
        m_icount -= 34;
        return;
    }
    if (m_nmi_pending || m_irq_level > m_mask) {
        take_interrupt(m_nmi_pending ? 7 : m_irq_level);
        return;
    }
    if (m_stopped) return;
    // Trace follows the instruction unless it raised an exception itself,
    // which clears the request.
    m_trace_pending = m_t;
    m_ppc = m_pc;
    m_ir = uint16_t(fetch16());
    s_table[m_ir](*this, m_ir);
}
