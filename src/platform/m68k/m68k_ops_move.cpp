// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA and EXG.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// MOVE: 4 cycles plus both operands' times; writing through -(An) costs no
// more than through (An).
template <int S> void op_move(m68k_cpu& c, uint32_t op) {
    // MOVE sets its flags from the value moved. The destination has its register in bits 11-9 and
    // its mode in bits 8-6. The source is read first, so its extension words come before the
    // destination's.
    int src_index = ea_index_of_op(op);
    uint32_t v = logic<S>(c, read_ea<S>(c, mode3(op), reg0(op)));
    int dmode = op >> 6 & 7, dreg = reg9(op);
    int dst_index = ea_index_of(dmode, dreg);
    if (dmode == 0) set_dn<S>(c, dreg, v);
    else m68k_cpu::write<S>(ea_address<S>(c, dmode, dreg), v);
    // For example, MOVE.W D0,-(A1) costs 4 + 0 + 4 = 8.
    if (dst_index == ea_predec) dst_index = ea_ind;
    c.m_icount -= 4 + ea_cycles<S>(src_index) + ea_cycles<S>(dst_index);
}

template <int S> void op_movea(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // MOVEA sign-extends word sources and leaves the flags unchanged.
    c.m_a[reg9(op)] = uint32_t(sign_extend<S>(read_ea<S>(c, mode3(op), reg0(op))));
    c.m_icount -= 4 + ea_cycles<S>(index);
}

void op_moveq(m68k_cpu& c, uint32_t op) {
    // The low byte is sign-extended to 32 bits, so 0x7080 loads 0xFFFFFF80 into D0.
    c.m_d[reg9(op)] = logic<4>(c, uint32_t(int32_t(int8_t(op))));
    c.m_icount -= 4;
}

// Register n of a MOVEM list: D0-D7 then A0-A7.
inline uint32_t& list_reg(m68k_cpu& c, int n) { return n < 8 ? c.m_d[n] : c.m_a[n - 8]; }

// MOVEM registers to memory. Through -(An) the list is reversed (bit 0 is
// A7) and stored downwards; An itself is stored with its starting value.
template <int S> void op_movem_to_mem(m68k_cpu& c, uint32_t op) {
    // The register mask is fetched before any of the EA's extension words.
    uint32_t list = c.fetch16();
    int mode = mode3(op), reg = reg0(op);
    int index = ea_index_of(mode, reg);
    int count = 0;
    // For example, -(A7) with S = 4, A7 = 0x1000 and list bits 0 and 15 first stores A7's starting
    // value 0x1000 at 0x0FFC, then D0 at 0x0FF8, and A7 ends at 0x0FF8.
    if (mode == 4) {
        uint32_t a = c.m_a[reg];
        uint32_t start = a;
        for (int bit = 0; bit < 16; bit++) {
            if (!(list >> bit & 1)) continue;
            a -= S;
            int n = 15 - bit;
            uint32_t v = n == 8 + reg ? start : list_reg(c, n);
            m68k_cpu::write<S>(a, v);
            count++;
        }
        c.m_a[reg] = a;
        // Costs 8, plus 4 a word or 8 a long for each register.
        c.m_icount -= 8 + count * (S == 4 ? 8 : 4);
        return;
    }
    // Control modes store upwards from one computed address and leave every address register
    // unchanged.
    uint32_t a = ea_address<S>(c, mode, reg);
    for (int n = 0; n < 16; n++) {
        if (!(list >> n & 1)) continue;
        m68k_cpu::write<S>(a, list_reg(c, n));
        a += S;
        count++;
    }
    static constexpr uint8_t base[16] = {0, 0, 8, 0, 0, 12, 14, 12, 16};
    c.m_icount -= base[index] + count * (S == 4 ? 8 : 4);
}

// MOVEM memory to registers; words are sign-extended into the whole
// register. Through (An)+ the address register ends past the last word read.
template <int S> void op_movem_to_reg(m68k_cpu& c, uint32_t op) {
    uint32_t list = c.fetch16();
    int mode = mode3(op), reg = reg0(op);
    int index = ea_index_of(mode, reg);
    // (An)+ is read directly rather than through ea_address, which would step An by only one
    // element.
    uint32_t a = mode == 3 ? c.m_a[reg] : ea_address<S>(c, mode, reg);
    int count = 0;
    for (int n = 0; n < 16; n++) {
        if (!(list >> n & 1)) continue;
        list_reg(c, n) = uint32_t(sign_extend<S>(m68k_cpu::read<S>(a)));
        a += S;
        count++;
    }
    // The end address is written after the loads, so it replaces any value the list loaded into An
    // itself.
    if (mode == 3) c.m_a[reg] = a;
    static constexpr uint8_t base[16] = {0, 0, 12, 12, 0, 16, 18, 16, 20, 16, 18};
    c.m_icount -= base[index] + count * (S == 4 ? 8 : 4);
}

// MOVEP: the register's bytes, high first, to or from every other byte.
void op_movep(m68k_cpu& c, uint32_t op) {
    // Opmode bits 7-6 select word load, long load, word store and long store. A word load keeps
    // the upper half of Dn. A long store of 0x12345678 puts 0x12, 0x34, 0x56 and 0x78 at a, a+2,
    // a+4 and a+6.
    uint32_t a = c.m_a[reg0(op)] + uint32_t(int32_t(int16_t(c.fetch16())));
    uint32_t& d = c.m_d[reg9(op)];
    switch (op >> 6 & 3) {
    case 0:
        d = (d & 0xFFFF0000) | m68k_cpu::read8(a) << 8 | m68k_cpu::read8(a + 2);
        c.m_icount -= 16;
        break;
    case 1:
        d = m68k_cpu::read8(a) << 24 | m68k_cpu::read8(a + 2) << 16 | m68k_cpu::read8(a + 4) << 8 |
            m68k_cpu::read8(a + 6);
        c.m_icount -= 24;
        break;
    case 2:
        m68k_cpu::write8(a, d >> 8);
        m68k_cpu::write8(a + 2, d);
        c.m_icount -= 16;
        break;
    default:
        m68k_cpu::write8(a, d >> 24);
        m68k_cpu::write8(a + 2, d >> 16);
        m68k_cpu::write8(a + 4, d >> 8);
        m68k_cpu::write8(a + 6, d);
        c.m_icount -= 24;
        break;
    }
}

void op_lea(m68k_cpu& c, uint32_t op) {
    static constexpr uint8_t cycles[16] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12};
    int index = ea_index_of_op(op);
    c.m_a[reg9(op)] = ea_address<4>(c, mode3(op), reg0(op));
    c.m_icount -= cycles[index];
}

void op_pea(m68k_cpu& c, uint32_t op) {
    static constexpr uint8_t cycles[16] = {0, 0, 12, 0, 0, 16, 20, 16, 20, 16, 20};
    int index = ea_index_of_op(op);
    // PEA pushes the computed address itself; no memory is read from it.
    c.push32(ea_address<4>(c, mode3(op), reg0(op)));
    c.m_icount -= cycles[index];
}

void op_exg(m68k_cpu& c, uint32_t op) {
    // Opmode 0x40 swaps Dx with Dy, 0x48 swaps Ax with Ay, and 0x88 swaps Dx with Ay.
    uint32_t& x = (op & 0xF8) == 0x48 ? c.m_a[reg9(op)] : c.m_d[reg9(op)];
    uint32_t& y = (op & 0xF8) == 0x40 ? c.m_d[reg0(op)] : c.m_a[reg0(op)];
    uint32_t t = x;
    x = y;
    y = t;
    c.m_icount -= 6;
}

template <int S> void add_move(pattern_list& l, uint16_t line) {
    constexpr uint16_t src_ok = S == 1 ? ea_data : ea_all;
    // Both EA fields are free under mask 0xF000. Byte sources exclude An, and destinations must be
    // data-alterable, so destination mode 1 is left to MOVEA.
    l.push_back({0xF000, line, src_ok, ea_data_alterable, op_move<S>});
    if constexpr (S != 1) l.push_back({0xF1C0, uint16_t(line | 0x40), ea_all, 0, op_movea<S>});
}

}  // namespace

void add_move_patterns(pattern_list& l) {
    // MOVE's size codes are 1 for byte, 3 for word and 2 for long, hence the line order here.
    add_move<1>(l, 0x1000);
    add_move<4>(l, 0x2000);
    add_move<2>(l, 0x3000);
    l.push_back({0xF100, 0x7000, 0, 0, op_moveq});
    // Besides the control-alterable modes, stores admit -(An) and loads admit (An)+.
    l.push_back({0xFFC0, 0x4880, ea_control_alterable | 1 << ea_predec, 0, op_movem_to_mem<2>});
    l.push_back({0xFFC0, 0x48C0, ea_control_alterable | 1 << ea_predec, 0, op_movem_to_mem<4>});
    l.push_back({0xFFC0, 0x4C80, ea_control | 1 << ea_postinc, 0, op_movem_to_reg<2>});
    l.push_back({0xFFC0, 0x4CC0, ea_control | 1 << ea_postinc, 0, op_movem_to_reg<4>});
    // The mask fixes bits 5-3 to 001 and requires bit 8, leaving the opmode and both registers
    // free.
    l.push_back({0xF138, 0x0108, 0, 0, op_movep});
    l.push_back({0xF1C0, 0x41C0, ea_control, 0, op_lea});
    l.push_back({0xFFC0, 0x4840, ea_control, 0, op_pea});
    l.push_back({0xF1F8, 0xC140, 0, 0, op_exg});
    l.push_back({0xF1F8, 0xC148, 0, 0, op_exg});
    l.push_back({0xF1F8, 0xC188, 0, 0, op_exg});
}

}  // namespace m68k
