// The unprefixed instructions, decoded by the fields of the opcode
// (x = bits 7-6, y = bits 5-3, z = bits 2-0). With a DD or FD prefix the same
// code runs with IX or IY in place of HL.
#include "z80_alu.h"
#include "z80_cpu.h"

using namespace z80_alu;

// CB, DD, ED and FD count their own T-states; every other opcode adds its table entry and runs
// with HL as itself.
void z80_cpu::execute(u8 op) {
    switch (op) {
    case 0xCB: execute_cb(); break;
    case 0xDD: execute_index(use_ix); break;
    // The ED sub-opcode goes through fetch_opcode, so it steps R like a second opcode fetch.
    case 0xED: execute_ed(fetch_opcode()); break;
    case 0xFD: execute_index(use_iy); break;
    default:
        m_cycles += z80_tables::cycles_main[op];
        execute_main(op, use_hl);
        break;
    }
}

// op is the y field: ADD, ADC, SUB, SBC, AND, XOR, OR, CP in that order. ADC and SBC read the
// carry before the call changes it, and CP leaves A unchanged.
void z80_cpu::execute_alu(int op, u8 value) {
    switch (op & 7) {
    case 0: m_a = add8(m_a, value, 0, m_f); break;
    case 1: m_a = add8(m_a, value, (m_f & C) ? 1 : 0, m_f); break;
    case 2: m_a = sub8(m_a, value, 0, m_f); break;
    case 3: m_a = sub8(m_a, value, (m_f & C) ? 1 : 0, m_f); break;
    case 4: m_a = and8(m_a, value, m_f); break;
    case 5: m_a = xor8(m_a, value, m_f); break;
    case 6: m_a = or8(m_a, value, m_f); break;
    default: cp8(m_a, value, m_f); break;
    }
}

void z80_cpu::execute_main(u8 op, index_t x) {
    // The parameter x is the index selection, so the top field of the opcode is taken directly as
    // op >> 6.
    const int y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (op >> 6) {
    case 0:
        switch (z) {
        case 0:
            if (y == 0) break;  // NOP
            if (y == 1) {       // EX AF,AF'
                u8 t = m_a;
                m_a = m_a2, m_a2 = t;
                // m_f2 is held in standard order, so F is converted out of and into m_f's reversed
                // order as it is swapped.
                t = standard_flags();
                set_standard_flags(m_f2);
                m_f2 = t;
            } else if (y == 2) {  // DJNZ
                auto e = static_cast<int8_t>(fetch8());
                // B is decremented first and the jump is taken while it is non-zero: B = 1 falls
                // through with B = 0, and B = 0 wraps to 255 and jumps.
                if (--m_b) {
                    m_pc = m_wz = static_cast<u16>(m_pc + e);
                    m_cycles += 5;
                }
            } else if (y == 3) {  // JR e
                auto e = static_cast<int8_t>(fetch8());
                m_pc = static_cast<u16>(m_pc + e);
            } else {  // JR cc,e
                auto e = static_cast<int8_t>(fetch8());
                // y - 4 gives NZ, Z, NC and C for y = 4 to 7; the displacement is fetched either
                // way, so PC passes it when the jump is not taken.
                if (condition(y - 4)) {
                    m_pc = m_wz = static_cast<u16>(m_pc + e);
                    m_cycles += 5;
                }
            }
            break;
        case 1:
            if (!q) {
                set_reg16(p, x, fetch16());
            } else {  // ADD HL,rr
                u16 hl_value = index_reg(x);
                // MEMPTR becomes the old HL, IX or IY plus one.
                m_wz = static_cast<u16>(hl_value + 1);
                set_index_reg(x, add16(hl_value, reg16(p, x), m_f));
            }
            break;
        case 2: {
            if (p < 2) {
                u16 address = p == 0 ? bc() : de();
                if (!q) {
                    write8(address, m_a);
                    // A goes into the high byte of MEMPTR and the address plus one into the low
                    // byte: A = 0x55 stored at 0x12FF gives 0x5500.
                    m_wz = static_cast<u16>(m_a << 8 | ((address + 1) & 0xFF));
                } else {
                    m_a = read8(address);
                    m_wz = static_cast<u16>(address + 1);
                }
                break;
            }
            u16 nn = fetch16();
            // p = 2 moves HL or the index register to and from nn; p = 3 moves A.
            if (p == 2 && !q) write16(nn, index_reg(x));
            else if (p == 2) set_index_reg(x, read16(nn));
            else if (!q) write8(nn, m_a);
            else m_a = read8(nn);
            // Only LD (nn),A uses the A-high form of MEMPTR; the other three take nn + 1.
            m_wz = (p == 3 && !q) ? static_cast<u16>(m_a << 8 | ((nn + 1) & 0xFF))
                                  : static_cast<u16>(nn + 1);
            break;
        }
        // 16-bit INC and DEC change no flags and wrap, so 0xFFFF + 1 gives 0.
        case 3: set_reg16(p, x, static_cast<u16>(reg16(p, x) + (q ? -1 : 1))); break;
        case 4:
        case 5:
            if (y == 6) {
                // With a prefix, memory_operand fetches d before the read, because d is the byte
                // that follows the opcode.
                u16 address = memory_operand(x);
                u8 v = read8(address);
                write8(address, z == 4 ? inc8(v, m_f) : dec8(v, m_f));
            } else {
                set_reg8(y, x, z == 4 ? inc8(reg8(y, x), m_f) : dec8(reg8(y, x), m_f));
            }
            break;
        case 6:
            if (y == 6) {
                // d is fetched before n because the bytes follow the opcode in the order d, then
                // n.
                u16 address = memory_operand(x);
                write8(address, fetch8());
            } else {
                set_reg8(y, x, fetch8());
            }
            break;
        default:
            switch (y) {
            case 0: m_a = rlca(m_a, m_f); break;
            case 1: m_a = rrca(m_a, m_f); break;
            case 2: m_a = rla(m_a, m_f); break;
            case 3: m_a = rra(m_a, m_f); break;
            case 4: m_a = daa(m_a, m_f); break;
            case 5: m_a = cpl(m_a, m_f); break;
            case 6: scf(m_a, m_f); break;
            default: ccf(m_a, m_f); break;
            }
            break;
        }
        break;
    case 1:
        if (op == 0x76) {
            m_state |= state_halted;  // PC already points past HALT
        } else if (y == 6) {  // LD (HL),r: H and L keep their meaning
            u16 address = memory_operand(x);
            write8(address, reg8(z, use_hl));
        } else if (z == 6) {
            // LD r,(IX+d) likewise loads the real H or L, while register-to-register moves with a
            // prefix use the index halves.
            set_reg8(y, use_hl, read8(memory_operand(x)));
        } else {
            set_reg8(y, x, reg8(z, x));
        }
        break;
    // z = 6 takes (HL) or (IX+d) as the operand; any other z takes a register or an index half.
    case 2: execute_alu(y, z == 6 ? read8(memory_operand(x)) : reg8(z, x)); break;
    default:
        switch (z) {
        case 0:  // RET cc
            // A taken RET cc adds 6 T-states to the not-taken count in the table.
            if (condition(y)) {
                m_pc = m_wz = pop();
                m_cycles += 6;
            }
            break;
        case 1:
            if (!q) {
                // p = 3 pops into AF, and the low byte is reversed into m_f.
                set_reg16_af(p, x, pop());
            } else if (p == 0) {  // RET
                m_pc = m_wz = pop();
            } else if (p == 1) {  // EXX
                u8 t;
                // BC, DE and HL are swapped with their shadows, while AF, IX and IY stay as they
                // are.
                t = m_b, m_b = m_b2, m_b2 = t;
                t = m_c, m_c = m_c2, m_c2 = t;
                t = m_d, m_d = m_d2, m_d2 = t;
                t = m_e, m_e = m_e2, m_e2 = t;
                t = m_h, m_h = m_h2, m_h2 = t;
                t = m_l, m_l = m_l2, m_l2 = t;
            } else if (p == 2) {  // JP (HL)
                m_pc = index_reg(x);
            } else {  // LD SP,HL
                m_sp = index_reg(x);
            }
            break;
        case 2:  // JP cc,nn
            m_wz = fetch16();
            // MEMPTR takes nn whether or not the jump is taken.
            if (condition(y)) m_pc = m_wz;
            break;
        case 3:
            switch (y) {
            case 0: m_pc = m_wz = fetch16(); break;  // JP nn
            case 2: {                                 // OUT (n),A
                u8 n = fetch8();
                port_write(n, m_a);
                m_wz = static_cast<u16>(m_a << 8 | ((n + 1) & 0xFF));
                break;
            }
            case 3: {  // IN A,(n)
                u8 n = fetch8();
                // MEMPTR is A:n plus one, using A before the port read replaces it.
                m_wz = static_cast<u16>((m_a << 8 | n) + 1);
                m_a = port_read(n);
                break;
            }
            case 4: {  // EX (SP),HL
                u16 v = read16(m_sp);
                write16(m_sp, index_reg(x));
                set_index_reg(x, v);
                // MEMPTR gets the value taken from the stack.
                m_wz = v;
                break;
            }
            case 5: {  // EX DE,HL: never the index register
                u8 t;
                t = m_d, m_d = m_h, m_h = t;
                t = m_e, m_e = m_l, m_l = t;
                break;
            }
            case 6: m_state &= static_cast<u8>(~(state_iff1 | state_iff2)); break;  // DI
            // EI only arms the delay. step() sets IFF1 and IFF2 at the end of this same step but
            // skips the interrupt check, so the earliest interrupt comes after the next
            // instruction.
            case 7: m_ei_delay = 1; break;                                           // EI
            default: break;  // CB is a prefix
            }
            break;
        case 4: {  // CALL cc,nn
            m_wz = fetch16();
            if (condition(y)) {
                // The pushed return address is PC after nn; a taken call adds 7 T-states.
                push(m_pc);
                m_pc = m_wz;
                m_cycles += 7;
            }
            break;
        }
        case 5:
            if (!q) {
                // For p = 3, AF is pushed with F in standard order.
                push(reg16_af(p, x));
            } else if (p == 0) {  // CALL nn
                m_wz = fetch16();
                push(m_pc);
                m_pc = m_wz;
            }
            break;
        case 6: execute_alu(y, fetch8()); break;
        default:  // RST
            push(m_pc);
            // y * 8 gives the restart address, e.g. y = 7 gives 0x0038.
            m_pc = m_wz = static_cast<u16>(y * 8);
            break;
        }
        break;
    }
}
