// Single-operand arithmetic (NEG, NEGX, NOT, CLR, TST, EXT, SWAP) and the
// packed decimal instructions (ABCD, SBCD, NBCD).
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

enum kind_t { k_neg, k_negx, k_not, k_clr };

template <int S, int K> void op_unary(m68k_cpu& c, uint32_t op) {
    // The operand is resolved once, and both get and put use it.
    int index = ea_index_of_op(op);
    operand_t o = resolve<S>(c, mode3(op), reg0(op));
    uint32_t r;
    // CLR never reads its operand; its result is logic on 0.
    if constexpr (K == k_clr) r = logic<S>(c, 0);
    else {
        uint32_t d = get<S>(c, o);
        // NEG passes d first and 0 second to sub, as the negation 0 - d; NEGX does the same
        // through subx.
        if constexpr (K == k_neg) r = sub<S>(c, d, 0);
        else if constexpr (K == k_negx) r = subx<S>(c, d, 0);
        else r = logic<S>(c, ~d);
    }
    put<S>(c, o, r);
    // A data register costs 4 cycles, 6 for long; memory costs 8, 12 for long, plus the address
    // cost.
    if (index == ea_dn) c.m_icount -= S == 4 ? 6 : 4;
    else c.m_icount -= (S == 4 ? 12 : 8) + ea_cycles<S>(index);
}

template <int S> void op_tst(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // TST keeps nothing of logic's result; only its effect on c remains.
    logic<S>(c, read_ea<S>(c, mode3(op), reg0(op)));
    c.m_icount -= 4 + ea_cycles<S>(index);
}

void op_ext_w(m68k_cpu& c, uint32_t op) {
    uint32_t& d = c.m_d[reg0(op)];
    // 0x12340080 becomes 0x1234FF80: the low byte is sign-extended to a word and the upper word is
    // kept.
    d = (d & 0xFFFF0000) | logic<2>(c, uint32_t(int32_t(int8_t(d))));
    c.m_icount -= 4;
}

void op_ext_l(m68k_cpu& c, uint32_t op) {
    uint32_t& d = c.m_d[reg0(op)];
    // 0x00008000 becomes 0xFFFF8000.
    d = logic<4>(c, uint32_t(int32_t(int16_t(d))));
    c.m_icount -= 4;
}

void op_swap(m68k_cpu& c, uint32_t op) {
    uint32_t& d = c.m_d[reg0(op)];
    // 0x12345678 becomes 0x56781234.
    d = logic<4>(c, d << 16 | d >> 16);
    c.m_icount -= 4;
}

// ABCD, SBCD: Dy,Dx or -(Ay),-(Ax).
template <bool Add> void op_bcd(m68k_cpu& c, uint32_t op) {
    int rx = reg9(op), ry = reg0(op);
    // Bit 3 selects the memory form: both addresses use mode 4, on Ay first and then Ax, and the
    // source is read before the destination address is formed.
    if (op & 8) {
        uint32_t s = m68k_cpu::read8(ea_address<1>(c, 4, ry));
        uint32_t a = ea_address<1>(c, 4, rx);
        uint32_t d = m68k_cpu::read8(a);
        m68k_cpu::write8(a, Add ? abcd(c, s, d) : sbcd(c, s, d));
        c.m_icount -= 18;
    } else {
        uint32_t s = c.m_d[ry], d = c.m_d[rx];
        set_dn<1>(c, rx, Add ? abcd(c, s, d) : sbcd(c, s, d));
        c.m_icount -= 6;
    }
}

void op_nbcd(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    operand_t o = resolve<1>(c, mode3(op), reg0(op));
    // NBCD passes the operand as source and 0 as destination to sbcd.
    put<1>(c, o, sbcd(c, get<1>(c, o), 0));
    c.m_icount -= index == ea_dn ? 6 : 8 + ea_cycles<1>(index);
}

template <int S> void add_size(pattern_list& l) {
    constexpr uint16_t sz = S == 1 ? 0x00 : S == 2 ? 0x40 : 0x80;
    l.push_back({0xFFC0, uint16_t(0x4000 | sz), ea_data_alterable, 0, op_unary<S, k_negx>});
    l.push_back({0xFFC0, uint16_t(0x4200 | sz), ea_data_alterable, 0, op_unary<S, k_clr>});
    l.push_back({0xFFC0, uint16_t(0x4400 | sz), ea_data_alterable, 0, op_unary<S, k_neg>});
    l.push_back({0xFFC0, uint16_t(0x4600 | sz), ea_data_alterable, 0, op_unary<S, k_not>});
    l.push_back({0xFFC0, uint16_t(0x4A00 | sz), ea_data_alterable, 0, op_tst<S>});
}

}  // namespace

void add_unary_patterns(pattern_list& l) {
    add_size<1>(l);
    add_size<2>(l);
    add_size<4>(l);
    l.push_back({0xFFF8, 0x4880, 0, 0, op_ext_w});
    l.push_back({0xFFF8, 0x48C0, 0, 0, op_ext_l});
    l.push_back({0xFFF8, 0x4840, 0, 0, op_swap});
    l.push_back({0xFFC0, 0x4800, ea_data_alterable, 0, op_nbcd});
    // 0xF1F0 leaves free Rx (bits 9-11), the form bit 3 and Ry (bits 0-2).
    l.push_back({0xF1F0, 0xC100, 0, 0, op_bcd<true>});
    l.push_back({0xF1F0, 0x8100, 0, 0, op_bcd<false>});
}

}  // namespace m68k
