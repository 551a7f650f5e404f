// The ED group: port I/O through C, 16-bit arithmetic and loads, NEG, RETN,
// RETI, IM, the I and R transfers, RRD/RLD and the block instructions.
#include <cstdio>

#include "z80_alu.h"
#include "z80_cpu.h"

using namespace z80_alu;

// Unknown ED opcodes are only reported on stderr; their T-states have already been added, and
// execution goes on with the next byte.
void z80_cpu::call_unknown_ed(u8 op) {
    std::fprintf(stderr, "unknown ED opcode: %02X\n", static_cast<unsigned>(op));
}

void z80_cpu::execute_ed(u8 op) {
    // The whole table cost is added before decoding, so a repeating block instruction only adds
    // its extra 5 T-states later.
    m_cycles += z80_tables::cycles_ed[op];
    // Block opcodes are 0xA0-0xA3, 0xA8-0xAB, 0xB0-0xB3 and 0xB8-0xBB, which are the values in
    // 0xA0-0xBF with bit 2 clear.
    if (op >= 0xA0 && op < 0xC0 && (op & 0x04) == 0) {
        execute_block(op);
        return;
    }
    if (op < 0x40 || op >= 0x80) {
        call_unknown_ed(op);
        return;
    }
    // y picks the register or operation and z the column; for the 16-bit forms p picks BC, DE, HL
    // or SP and q the variant.
    const int y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (z) {
    case 0: {  // IN r,(C); ED 70 sets the flags only. X and Y stay as they were.
        u8 v = port_read(m_c);
        m_wz = static_cast<u16>(bc() + 1);
        // Carry, X and Y are kept; S, Z and parity come from the byte read, and H and N end up
        // clear because szxyp holds neither.
        m_f = static_cast<u8>((m_f & (C | X | Y)) | (szxyp[v] & ~(X | Y)));
        if (y != 6) set_reg8(y, use_hl, v);
        break;
    }
    case 1:  // OUT (C),r; ED 71 sends 0
        port_write(m_c, y == 6 ? 0 : reg8(y, use_hl));
        m_wz = static_cast<u16>(bc() + 1);
        break;
    case 2: {
        u16 v = hl();
        m_wz = static_cast<u16>(v + 1);
        // q = 1 is ADC HL,rr and q = 0 is SBC HL,rr; both take the carry as it stood before the
        // instruction.
        int carry = (m_f & C) ? 1 : 0;
        set_hl(q ? adc16(v, reg16(p, use_hl), carry, m_f) : sbc16(v, reg16(p, use_hl), carry, m_f));
        break;
    }
    case 3: {
        u16 nn = fetch16();
        // q = 0 stores rr at nn low byte first and q = 1 loads it; HL here is always HL, never an
        // index register.
        if (!q) write16(nn, reg16(p, use_hl));
        else set_reg16(p, use_hl, read16(nn));
        m_wz = static_cast<u16>(nn + 1);
        break;
    }
    // Every y in this column is NEG.
    case 4: m_a = neg(m_a, m_f); break;
    case 5:
        // y = 1 (RETI) leaves IFF1 as it is, and every other y copies IFF2 into IFF1 before
        // returning.
        if (y != 1) {  // RETN and its mirrors: IFF1 = IFF2
            m_state = static_cast<u8>((m_state & ~state_iff1) | ((m_state & state_iff2) ? state_iff1 : 0));
        }
        m_pc = m_wz = pop();
        break;
    case 6:
        if (y == 1 || y == 5) call_unknown_ed(op);
        else m_im = (y & 3) == 0 ? 0 : (y & 3) == 2 ? 1 : 2;
        break;
    default:
        switch (y) {
        case 0: m_i = m_a; break;
        case 1: m_r = m_a; break;
        case 2:
        case 3:
            m_a = y == 2 ? m_i : m_r;
            m_f = static_cast<u8>((m_f & C) | szxy[m_a] | ((m_state & state_iff2) ? PV : 0));
            break;
        case 4:
        case 5: {  // RRD, RLD
            u16 address = hl();
            u8 v = read8(address);
            // RRD moves the low nibble of (HL) into A and A's old low nibble into the top of (HL):
            // A = 0x12 and (HL) = 0x34 give A = 0x14 and (HL) = 0x23.
            u8 nibble = m_a & 0x0F;
            if (y == 4) {
                m_a = static_cast<u8>((m_a & 0xF0) | (v & 0x0F));
                v = static_cast<u8>(nibble << 4 | v >> 4);
            } else {
                // RLD with A = 0x12 and (HL) = 0x34 gives A = 0x13 and (HL) = 0x42.
                m_a = static_cast<u8>((m_a & 0xF0) | v >> 4);
                v = static_cast<u8>(v << 4 | nibble);
            }
            write8(address, v);
            m_wz = static_cast<u16>(address + 1);
            m_f = static_cast<u8>((m_f & C) | szxyp[m_a]);
            break;
        }
        default: call_unknown_ed(op); break;
        }
        break;
    }
}

// LDI/LDD/CPI/CPD/INI/IND/OUTI/OUTD and their repeating forms.
void z80_cpu::execute_block(u8 op) {
    // Bits 0-1 give the kind, bit 3 the direction and bit 4 the repeat, e.g. 0xB8 is kind 0,
    // decrementing and repeating.
    const int kind = op & 3;  // LD, CP, IN, OUT
    const bool decrement = op & 0x08;
    const bool repeating = op & 0x10;
    const int step = decrement ? -1 : 1;
    bool again = false;
    switch (kind) {
    case 0: {
        u8 v = read8(hl());
        write8(de(), v);
        set_hl(static_cast<u16>(hl() + step));
        set_de(static_cast<u16>(de() + step));
        set_bc(static_cast<u16>(bc() - 1));
        // X and Y come from bits 3 and 1 of A plus the byte moved, e.g. A = 0x01 and byte 0x09 sum
        // to 0x0A, which sets both.
        u8 n = static_cast<u8>(m_a + v);
        m_f = static_cast<u8>((m_f & (S | Z | C)) | bool_flag(bc() != 0, PV) | bool_flag(n & 0x08, X) |
                              bool_flag(n & 0x02, Y));
        again = repeating && bc() != 0;
        break;
    }
    case 1: {
        u8 v = read8(hl());
        u8 r = static_cast<u8>(m_a - v);
        bool half = (m_a ^ v ^ r) & 0x10;
        set_hl(static_cast<u16>(hl() + step));
        set_bc(static_cast<u16>(bc() - 1));
        m_wz = static_cast<u16>(m_wz + step);
        // Here X and Y come from A minus (HL), less one more when the half borrow is set.
        u8 n = static_cast<u8>(r - (half ? 1 : 0));
        m_f = static_cast<u8>((m_f & C) | N | (szxy[r] & (S | Z)) | bool_flag(half, H) |
                              bool_flag(bc() != 0, PV) | bool_flag(n & 0x08, X) | bool_flag(n & 0x02, Y));
        // The repeating compare stops when BC reaches zero or when the byte equals A.
        again = repeating && bc() != 0 && r != 0;
        break;
    }
    case 2: {
        u8 v = port_read(m_c);
        m_wz = static_cast<u16>(bc() + step);
        write8(hl(), v);
        set_hl(static_cast<u16>(hl() + step));
        m_b--;
        // Only Z and N are set; every other flag is kept.
        m_f = static_cast<u8>((m_f & ~Z) | N | bool_flag(m_b == 0, Z));
        again = repeating && m_b != 0;
        break;
    }
    default: {
        u8 v = read8(hl());
        m_b--;
        m_wz = static_cast<u16>(bc() + step);
        port_write(m_c, v);
        set_hl(static_cast<u16>(hl() + step));
        m_f = static_cast<u8>((m_f & ~Z) | N | bool_flag(m_b == 0, Z));
        again = repeating && m_b != 0;
        break;
    }
    }
    if (again) {
        // A repeat moves PC back over the two opcode bytes, so the next step runs the instruction
        // again and an interrupt can come between repeats.
        m_pc = static_cast<u16>(m_pc - 2);
        m_wz = static_cast<u16>(m_pc + 1);
        m_cycles += 5;
    }
}
