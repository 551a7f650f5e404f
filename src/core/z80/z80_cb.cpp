// The CB group: shifts and rotates, BIT, RES and SET on a register or (HL).
#include "z80_alu.h"
#include "z80_cpu.h"

using namespace z80_alu;

void z80_cpu::execute_cb() {
    const u8 op = fetch_opcode();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (z != 6) {
        m_cycles += 8;
        u8 v = reg8(z, use_hl);
        if (x == 1) bit(y, v, v, m_f);
        else set_reg8(z, use_hl, bit_operation(x, y, v, m_f));
        return;
    }
    const u16 address = hl();
    u8 v = read8(address);
    if (x == 1) {  // BIT b,(HL): X and Y from MEMPTR
        m_cycles += 12;
        bit(y, v, static_cast<u8>(m_wz >> 8), m_f);
        return;
    }
    m_cycles += 15;
    write8(address, bit_operation(x, y, v, m_f));
}
