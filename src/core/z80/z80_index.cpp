// The DD and FD prefixes: IX or IY in place of HL, and the DDCB/FDCB forms
// on (IX+d) and (IY+d).
#include "z80_alu.h"
#include "z80_cpu.h"

using namespace z80_alu;

void z80_cpu::execute_index_cb(index_t index) {
    // d comes before the sub-opcode, and neither counts as an opcode fetch.
    auto d = static_cast<int8_t>(fetch8());
    const u8 op = fetch8();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    m_wz = static_cast<u16>(index_reg(index) + d);
    u8 v = read8(m_wz);
    if (x == 1) {
        m_cycles += 20;
        bit(y, v, static_cast<u8>(m_wz >> 8), m_f);
        return;
    }
    m_cycles += 23;
    u8 r = bit_operation(x, y, v, m_f);
    write8(m_wz, r);
    if (z != 6) set_reg8(z, use_hl, r);  // the undocumented register copy
}

void z80_cpu::execute_index(index_t index) {
    const u8 op = fetch_opcode();
    if (op == 0xCB) {
        execute_index_cb(index);
    } else if (u8 t = z80_tables::cycles_index[op]) {
        m_cycles += t;
        execute_main(op, index);
    } else {
        // The prefix has no effect on this opcode: 4 T-states, then the opcode as it stands.
        m_cycles += 4;
        execute(op);
    }
}
