#pragma once
// Effective addresses: the mode and register fields of an opcode decoded to
// an address or a register, with the extension words fetched on the way.
#include "m68k_alu.h"

namespace m68k {

// Mode index used by the timing and validity tables: modes 0-6 are
// themselves, mode 7 becomes 7 + register (abs.w, abs.l, d16(PC), d8(PC,Xn), #).
enum ea_index_t {
    ea_dn, ea_an, ea_ind, ea_postinc, ea_predec, ea_disp, ea_index, ea_absw, ea_absl,
    ea_pcdisp, ea_pcindex, ea_imm,
};
inline int ea_index_of(int mode, int reg) { return mode < 7 ? mode : 7 + reg; }
inline int ea_index_of_op(uint32_t op) { return ea_index_of(op >> 3 & 7, op & 7); }

// Cycles the addressing mode adds: bytes and words, then long words.
constexpr uint8_t ea_cycles_bw[16] = {0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4};
constexpr uint8_t ea_cycles_l[16] = {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8};
template <int S> inline int ea_cycles(int index) {
    return S == 4 ? ea_cycles_l[index & 15] : ea_cycles_bw[index & 15];
}

// Validity classes, one bit per mode index.
constexpr uint16_t ea_all = 0xFFF;
constexpr uint16_t ea_data = 0xFFD;                       // no An
constexpr uint16_t ea_memory = 0xFFC;
constexpr uint16_t ea_control = 0x7E4;                    // (An), d16, index, abs, PC forms
constexpr uint16_t ea_alterable = 0x1FF;
constexpr uint16_t ea_data_alterable = 0x1FD;
constexpr uint16_t ea_memory_alterable = 0x1FC;
constexpr uint16_t ea_control_alterable = 0x1E4;

// Brief extension word: d8(base, Xn.W/L).
inline uint32_t indexed(m68k_cpu& c, uint32_t base) {
    uint32_t ext = c.fetch16();
    uint32_t xn = ext & 0x8000 ? c.m_a[ext >> 12 & 7] : c.m_d[ext >> 12 & 7];
    if (!(ext & 0x800)) xn = uint32_t(int32_t(int16_t(xn)));
    return base + xn + uint32_t(int32_t(int8_t(ext)));
}

// Address of a memory operand of S bytes; (An)+ and -(An) step the register
// (by 2 for a byte on A7, which stays even).
template <int S> inline uint32_t ea_address(m68k_cpu& c, int mode, int reg) {
    constexpr uint32_t step = S;
    switch (mode) {
    case 2: return c.m_a[reg];
    case 3: {
        uint32_t a = c.m_a[reg];
        c.m_a[reg] += (S == 1 && reg == 7) ? 2 : step;
        return a;
    }
    case 4:
        c.m_a[reg] -= (S == 1 && reg == 7) ? 2 : step;
        return c.m_a[reg];
    case 5: return c.m_a[reg] + uint32_t(int32_t(int16_t(c.fetch16())));
    case 6: return indexed(c, c.m_a[reg]);
    default:
        switch (reg) {
        case 0: return uint32_t(int32_t(int16_t(c.fetch16())));
        case 1: return c.fetch32();
        case 2: {
            uint32_t base = c.m_pc;
            return base + uint32_t(int32_t(int16_t(c.fetch16())));
        }
        default: return indexed(c, c.m_pc);
        }
    }
}

template <int S> inline uint32_t fetch_immediate(m68k_cpu& c) {
    if constexpr (S == 1) return c.fetch16() & 0xFF;
    else if constexpr (S == 2) return c.fetch16();
    else return c.fetch32();
}

// Reads a source operand of any mode.
template <int S> inline uint32_t read_ea(m68k_cpu& c, int mode, int reg) {
    switch (mode) {
    case 0: return c.m_d[reg] & mask_of<S>;
    case 1: return c.m_a[reg] & mask_of<S>;
    case 7:
        if (reg == 4) return fetch_immediate<S>(c);
        [[fallthrough]];
    default: return m68k_cpu::read<S>(ea_address<S>(c, mode, reg));
    }
}

template <int S> inline void set_dn(m68k_cpu& c, int reg, uint32_t v) {
    c.m_d[reg] = (c.m_d[reg] & ~mask_of<S>) | (v & mask_of<S>);
}

// A resolved destination: a data register or a memory address, read and
// written once each for read-modify-write instructions.
struct operand_t {
    int mode;
    int reg;
    uint32_t address;
};

template <int S> inline operand_t resolve(m68k_cpu& c, int mode, int reg) {
    operand_t o{mode, reg, 0};
    if (mode >= 2) o.address = ea_address<S>(c, mode, reg);
    return o;
}
template <int S> inline uint32_t get(m68k_cpu& c, const operand_t& o) {
    if (o.mode == 0) return c.m_d[o.reg] & mask_of<S>;
    if (o.mode == 1) return c.m_a[o.reg] & mask_of<S>;
    return m68k_cpu::read<S>(o.address);
}
template <int S> inline void put(m68k_cpu& c, const operand_t& o, uint32_t v) {
    if (o.mode == 0) set_dn<S>(c, o.reg, v);
    else if (o.mode == 1) c.m_a[o.reg] = v;
    else m68k_cpu::write<S>(o.address, v);
}

}  // namespace m68k
