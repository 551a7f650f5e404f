// One step: an instruction (a NOP while halted), then the EI delay, then a
// pending NMI or maskable interrupt.
#include "z80_cpu.h"

void z80_cpu::step() {
    if (m_state & state_halted) {
        step_r();  // the halted processor keeps refreshing
        execute(0x00);
    } else {
        execute(fetch_opcode());
    }
    if (m_ei_delay) {
        if (--m_ei_delay == 0) m_state |= state_iff1 | state_iff2;
        return;  // never an interrupt right after EI
    }
    interrupts();
}

void z80_cpu::interrupts() {
    if (m_state & state_nmi) {
        // IFF2 keeps IFF1 so that RETN can restore it.
        m_state &= static_cast<u8>(~(state_iff1 | state_halted | state_nmi));
        step_r();
        m_cycles += 11;
        push(m_pc);
        m_pc = m_wz = 0x0066;
        return;
    }
    if (!(m_state & state_iff1) || !(m_state & state_irq)) return;
    m_state &= static_cast<u8>(~(state_iff1 | state_iff2 | state_halted | state_irq));
    step_r();
    switch (m_im) {
    case 0:  // the device's byte runs as an opcode
        m_cycles += 11;
        step_r();
        execute(m_irq_data);
        break;
    case 1:
        m_cycles += 13;
        push(m_pc);
        m_pc = m_wz = 0x0038;
        break;
    default: {
        m_cycles += 19;
        u16 vector = read16(static_cast<u16>(m_i << 8 | m_irq_data));
        push(m_pc);
        m_pc = m_wz = vector;
        break;
    }
    }
}
