/*
 * Register access, reset and the debug dump of the interpreter. Opcode fields pick 8-bit and
 * 16-bit registers through reg8, reg16 and their setters, and an index_t decides whether H, L and
 * HL mean themselves or the halves of IX or IY. The default callbacks in the anonymous namespace
 * give 0xFF on every read and drop every write, so the processor can run before its owner installs
 * real ones. reset() puts these defaults back, so the owner installs its own after each reset.
 * Flags stay in m_f's reversed bit order and are converted only where AF is seen whole.
 */
#include "z80_cpu.h"

#include <cstdio>

namespace {

// Stand-ins until the owner installs its callbacks: an empty bus.
uint8_t open_bus_read(void*, uint16_t) { return 0xFF; }
void open_bus_write(void*, uint16_t, uint8_t) {}
// Port callbacks take the processor itself rather than m_user, to match port_in_fn and
// port_out_fn.
uint8_t open_port_in(z80_cpu*, uint8_t) { return 0xFF; }
void open_port_out(z80_cpu*, uint8_t, uint8_t) {}

}  // namespace

// Only the callbacks are set here; every register takes its initializer from the header, and those
// values are the same ones reset() gives.
z80_cpu::z80_cpu()
    : m_read(open_bus_read), m_write(open_bus_write), m_port_in(open_port_in), m_port_out(open_port_out) {}

void z80_cpu::reset() {
    // The owner's callbacks and m_user are dropped as well, so they have to be installed again
    // after every reset.
    m_read = open_bus_read;
    m_write = open_bus_write;
    m_port_in = open_port_in;
    m_port_out = open_port_out;
    m_user = nullptr;
    m_cycles = 0;
    m_pc = 0;
    m_sp = 0xFFFF;
    m_a = 0xFF;
    m_f = 0xFF;
    m_ix = m_iy = m_wz = 0;
    m_b = m_c = m_d = m_e = m_h = m_l = 0;
    m_a2 = m_b2 = m_c2 = m_d2 = m_e2 = m_h2 = m_l2 = m_f2 = 0;
    m_i = m_r = 0;
    m_ei_delay = 0;
    m_im = 0;
    m_irq_data = 0;
    // Only the two interrupt flip-flops, HALT and the two pending requests are cleared; any other
    // bits of m_state are kept.
    m_state &= static_cast<u8>(~(state_iff1 | state_iff2 | state_halted | state_irq | state_nmi));
}

void z80_cpu::dump() const {
    // AF is shown as the program sees it, with F in standard order.
    u16 af = static_cast<u16>(m_a << 8 | standard_flags());
    std::printf("PC: %04X, AF: %04X, BC: %04X, DE: %04X, HL: %04X, SP: %04X, IX: %04X, IY: %04X, "
                "I: %02X, R: %02X",
                static_cast<unsigned>(m_pc), static_cast<unsigned>(af), static_cast<unsigned>(bc()),
                static_cast<unsigned>(de()), static_cast<unsigned>(hl()), static_cast<unsigned>(m_sp),
                static_cast<unsigned>(m_ix), static_cast<unsigned>(m_iy), static_cast<unsigned>(m_i),
                static_cast<unsigned>(m_r));
    unsigned bytes[4];
    // The four bytes at PC go through m_read, so a bus callback with side effects sees these reads
    // too; the address wraps past 0xFFFF.
    for (int n = 0; n < 4; n++) bytes[n] = m_read(m_user, static_cast<u16>(m_pc + n));
    std::printf("\t(%02X %02X %02X %02X), cyc: %lu\n", bytes[0], bytes[1], bytes[2], bytes[3],
                static_cast<unsigned long>(m_cycles));
}

z80_cpu::u8 z80_cpu::reg8(int r, index_t x) const {
    switch (r) {
    case 0: return m_b;
    case 1: return m_c;
    case 2: return m_d;
    case 3: return m_e;
    // With use_ix, r = 4 gives the high byte of IX and r = 5 the low byte, e.g. IX = 0x1234 gives
    // 0x12 and 0x34.
    case 4: return x == use_hl ? m_h : static_cast<u8>((x == use_ix ? m_ix : m_iy) >> 8);
    case 5: return x == use_hl ? m_l : static_cast<u8>(x == use_ix ? m_ix : m_iy);
    // 6 is never passed, so the default case stands for 7, which is A.
    default: return m_a;
    }
}

void z80_cpu::set_reg8(int r, index_t x, u8 v) {
    switch (r) {
    case 0: m_b = v; break;
    case 1: m_c = v; break;
    case 2: m_d = v; break;
    case 3: m_e = v; break;
    case 4:
        // Writing one half of IX or IY keeps the other half: IX = 0x1234 with v = 0xAB as r = 4
        // gives 0xAB34.
        if (x == use_hl) m_h = v;
        else set_index_reg(x, static_cast<u16>((index_reg(x) & 0x00FF) | v << 8));
        break;
    case 5:
        if (x == use_hl) m_l = v;
        else set_index_reg(x, static_cast<u16>((index_reg(x) & 0xFF00) | v));
        break;
    default: m_a = v; break;
    }
}

z80_cpu::u16 z80_cpu::reg16(int p, index_t x) const {
    // Only the low two bits of p count, so 3 is SP here and AF in reg16_af.
    switch (p & 3) {
    case 0: return bc();
    case 1: return de();
    case 2: return index_reg(x);
    default: return m_sp;
    }
}

void z80_cpu::set_reg16(int p, index_t x, u16 v) {
    switch (p & 3) {
    case 0: set_bc(v); break;
    case 1: set_de(v); break;
    case 2: set_index_reg(x, v); break;
    default: m_sp = v; break;
    }
}

z80_cpu::u16 z80_cpu::reg16_af(int p, index_t x) const {
    // For AF, A goes in the high byte and F, converted to standard order, in the low byte, as PUSH
    // AF stores it.
    return (p & 3) == 3 ? static_cast<u16>(m_a << 8 | standard_flags()) : reg16(p, x);
}

void z80_cpu::set_reg16_af(int p, index_t x, u16 v) {
    if ((p & 3) == 3) {
        m_a = v >> 8;
        // The low byte arrives in standard order and is reversed into m_f.
        set_standard_flags(v & 0xFF);
    } else {
        set_reg16(p, x, v);
    }
}

void z80_cpu::set_index_reg(index_t x, u16 v) {
    if (x == use_hl) set_hl(v);
    else if (x == use_ix) m_ix = v;
    else m_iy = v;
}

z80_cpu::u16 z80_cpu::memory_operand(index_t x) {
    if (x == use_hl) return hl();
    // For IX or IY the signed displacement is fetched from PC, so the call must come where d
    // follows the opcode; IX = 0x1000 with d = 0xFE gives 0x0FFE, which is also left in MEMPTR.
    auto d = static_cast<int8_t>(fetch8());
    m_wz = static_cast<u16>(index_reg(x) + d);
    return m_wz;
}

bool z80_cpu::condition(int cc) const {
    switch (cc & 7) {
    // cc follows the opcode order NZ, Z, NC, C, PO, PE, P, M, where PO means P/V clear.
    case 0: return !(m_f & flag_z);
    case 1: return m_f & flag_z;
    case 2: return !(m_f & flag_c);
    case 3: return m_f & flag_c;
    case 4: return !(m_f & flag_pv);
    case 5: return m_f & flag_pv;
    case 6: return !(m_f & flag_s);
    default: return m_f & flag_s;
    }
}
