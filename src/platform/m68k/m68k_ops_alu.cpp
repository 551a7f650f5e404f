// Two-operand arithmetic and logic: ADD, SUB, CMP, AND, OR, EOR in their
// register, memory, address-register, immediate, quick and extended forms.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// Selects compute's operation at compile time; the values are local to this file.
enum kind_t { k_add, k_sub, k_cmp, k_and, k_or, k_eor };

// CMP only sets flags and hands back the destination unchanged. AND, OR and EOR combine the
// operands first and let logic set the flags from the result.
template <int S, int K> inline uint32_t compute(m68k_cpu& c, uint32_t s, uint32_t d) {
    if constexpr (K == k_add) return add<S>(c, s, d);
    else if constexpr (K == k_sub) return sub<S>(c, s, d);
    else if constexpr (K == k_cmp) { cmp<S>(c, s, d); return d; }
    else if constexpr (K == k_and) return logic<S>(c, s & d);
    else if constexpr (K == k_or) return logic<S>(c, s | d);
    else return logic<S>(c, s ^ d);
}

// <ea>,Dn
template <int S, int K> void op_ea_dn(m68k_cpu& c, uint32_t op) {
    // Byte and word forms cost 4; long forms cost 6, or 8 when the source is Dn, An or immediate
    // (not for CMP). For example, ADD.L (A0),D1 costs 6 + 8 = 14, ADD.L D0,D1 costs 8, and CMP.L
    // #imm,D0 costs 6 + 8 = 14.
    int index = ea_index_of_op(op);
    uint32_t s = read_ea<S>(c, mode3(op), reg0(op));
    int dn = reg9(op);
    uint32_t r = compute<S, K>(c, s, c.m_d[dn]);
    if constexpr (K != k_cmp) set_dn<S>(c, dn, r);
    int base = 4;
    if constexpr (S == 4) {
        base = 6;
        if (K != k_cmp && (index <= ea_an || index == ea_imm)) base = 8;
    }
    c.m_icount -= base + ea_cycles<S>(index);
}

// Dn,<ea>: memory destinations, and EOR's data register destination.
template <int S, int K> void op_dn_ea(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // Resolving once means an (An)+ or -(An) destination steps its register only once, even though
    // it is both read and written.
    operand_t o = resolve<S>(c, mode3(op), reg0(op));
    uint32_t r = compute<S, K>(c, c.m_d[reg9(op)], get<S>(c, o));
    put<S>(c, o, r);
    // The Dn case is reached only by EOR, because the other kinds register this form for
    // memory-alterable modes only. For example, ADD.W D0,(A1)+ costs 8 + 4 = 12.
    if (index == ea_dn) c.m_icount -= S == 4 ? 8 : 4;
    else c.m_icount -= (S == 4 ? 12 : 8) + ea_cycles<S>(index);
}

// ADDA, SUBA, CMPA: the source sign-extended to 32 bits, no flags but CMPA's.
template <int S, int K> void op_ea_an(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // Word sources are sign-extended first, so ADDA.W with 0xFFFF subtracts 1 from An rather than
    // adding 65535.
    uint32_t s = uint32_t(sign_extend<S>(read_ea<S>(c, mode3(op), reg0(op))));
    uint32_t& an = c.m_a[reg9(op)];
    int base;
    if constexpr (K == k_cmp) {
        // CMPA always compares all 32 bits, even for the word form, because the source has already
        // been extended.
        cmp<4>(c, s, an);
        base = 6;
    } else {
        an = K == k_add ? an + s : an - s;
        // Word forms cost 8. Long forms cost 6, or 8 for a register or immediate source. For
        // example, ADDA.L (A0),A1 costs 6 + 8 = 14.
        base = S == 2 ? 8 : ((index <= ea_an || index == ea_imm) ? 8 : 6);
    }
    c.m_icount -= base + ea_cycles<S>(index);
}

// ORI, ANDI, SUBI, ADDI, EORI, CMPI
template <int S, int K> void op_imm(m68k_cpu& c, uint32_t op) {
    // The immediate words come before the destination's extension words in the stream, so they
    // must be fetched before resolve.
    uint32_t s = fetch_immediate<S>(c);
    int index = ea_index_of_op(op);
    operand_t o = resolve<S>(c, mode3(op), reg0(op));
    uint32_t r = compute<S, K>(c, s, get<S>(c, o));
    if constexpr (K != k_cmp) put<S>(c, o, r);
    // A Dn destination costs 8 for byte or word; for long it costs 16, or 14 for CMPI. Memory
    // costs 8 or 12 for CMPI, and 12 or 20 otherwise, plus the EA time.
    if (index == ea_dn) c.m_icount -= S == 4 ? (K == k_cmp ? 14 : 16) : 8;
    else if constexpr (K == k_cmp) c.m_icount -= (S == 4 ? 12 : 8) + ea_cycles<S>(index);
    else c.m_icount -= (S == 4 ? 20 : 12) + ea_cycles<S>(index);
}

// ADDQ, SUBQ: 1-8; an address register takes all 32 bits and no flags.
template <int S, int K> void op_quick(m68k_cpu& c, uint32_t op) {
    // The 3-bit field maps 1-7 to themselves and 0 to 8. For example, for opcode 0x5048, op >> 9
    // is 40, (40 - 1) & 7 is 7, and adding 1 gives 8.
    uint32_t s = uint32_t(((op >> 9) - 1) & 7) + 1;
    int index = ea_index_of_op(op);
    // An address register destination costs 8 whatever the size.
    if (index == ea_an) {
        uint32_t& an = c.m_a[reg0(op)];
        an = K == k_add ? an + s : an - s;
        c.m_icount -= 8;
        return;
    }
    operand_t o = resolve<S>(c, mode3(op), reg0(op));
    put<S>(c, o, compute<S, K>(c, s, get<S>(c, o)));
    if (index == ea_dn) c.m_icount -= S == 4 ? 8 : 4;
    else c.m_icount -= (S == 4 ? 12 : 8) + ea_cycles<S>(index);
}

// ADDX, SUBX: Dy,Dx or -(Ay),-(Ax).
template <int S, int K> void op_extended(m68k_cpu& c, uint32_t op) {
    int rx = reg9(op), ry = reg0(op);
    // Bit 3 picks the -(Ay),-(Ax) form. The source is decremented first, so with rx equal to ry
    // the two operands are adjacent: ADDX.W -(A0),-(A0) with A0 = 0x1004 reads the source at
    // 0x1002 and the destination at 0x1000.
    if (op & 8) {
        uint32_t s = m68k_cpu::read<S>(ea_address<S>(c, 4, ry));
        uint32_t a = ea_address<S>(c, 4, rx);
        uint32_t d = m68k_cpu::read<S>(a);
        m68k_cpu::write<S>(a, K == k_add ? addx<S>(c, s, d) : subx<S>(c, s, d));
        c.m_icount -= S == 4 ? 30 : 18;
    } else {
        uint32_t s = c.m_d[ry], d = c.m_d[rx];
        set_dn<S>(c, rx, K == k_add ? addx<S>(c, s, d) : subx<S>(c, s, d));
        c.m_icount -= S == 4 ? 8 : 4;
    }
}

// CMPM (Ay)+,(Ax)+
template <int S> void op_cmpm(m68k_cpu& c, uint32_t op) {
    // The source is stepped before the destination, so CMPM (A0)+,(A0)+ compares two consecutive
    // elements.
    uint32_t s = m68k_cpu::read<S>(ea_address<S>(c, 3, reg0(op)));
    uint32_t d = m68k_cpu::read<S>(ea_address<S>(c, 3, reg9(op)));
    cmp<S>(c, s, d);
    c.m_icount -= S == 4 ? 20 : 12;
}

// Size bits 7-6 of the opcode: 0x00 for byte, 0x40 for word, 0x80 for long.
template <int S> constexpr uint16_t size_bits = S == 1 ? 0x00 : S == 2 ? 0x40 : 0x80;
// Byte operations cannot use an address register as their operand.
template <int S> constexpr uint16_t no_byte_an(uint16_t ok) { return S == 1 ? ok & ~2 : ok; }

// Mask 0xF1C0 fixes the opcode line, direction bit 8 and size, leaving the Dn field and the EA
// free. AND and OR take data sources only, and byte forms exclude An. EOR exists only as Dn,<ea>
// on data-alterable modes, including Dn. CMP has no bit-8 form, because EOR occupies it.
template <int S, int K> void add_sized(pattern_list& l, uint16_t line) {
    constexpr uint16_t sz = size_bits<S>;
    uint16_t src_ok = K == k_and || K == k_or ? ea_data : no_byte_an<S>(ea_all);
    if (K != k_eor) l.push_back({0xF1C0, uint16_t(line | sz), src_ok, 0, op_ea_dn<S, K>});
    if (K == k_eor) l.push_back({0xF1C0, uint16_t(line | 0x100 | sz), ea_data_alterable, 0, op_dn_ea<S, K>});
    else if (K != k_cmp) l.push_back({0xF1C0, uint16_t(line | 0x100 | sz), ea_memory_alterable, 0, op_dn_ea<S, K>});
}

template <int S> void add_size(pattern_list& l) {
    constexpr uint16_t sz = size_bits<S>;
    add_sized<S, k_or>(l, 0x8000);
    add_sized<S, k_sub>(l, 0x9000);
    add_sized<S, k_cmp>(l, 0xB000);
    add_sized<S, k_eor>(l, 0xB000);
    add_sized<S, k_and>(l, 0xC000);
    add_sized<S, k_add>(l, 0xD000);
    l.push_back({0xFFC0, uint16_t(0x0000 | sz), ea_data_alterable, 0, op_imm<S, k_or>});
    l.push_back({0xFFC0, uint16_t(0x0200 | sz), ea_data_alterable, 0, op_imm<S, k_and>});
    l.push_back({0xFFC0, uint16_t(0x0400 | sz), ea_data_alterable, 0, op_imm<S, k_sub>});
    l.push_back({0xFFC0, uint16_t(0x0600 | sz), ea_data_alterable, 0, op_imm<S, k_add>});
    l.push_back({0xFFC0, uint16_t(0x0A00 | sz), ea_data_alterable, 0, op_imm<S, k_eor>});
    l.push_back({0xFFC0, uint16_t(0x0C00 | sz), ea_data_alterable, 0, op_imm<S, k_cmp>});
    // The quick data sits in bits 11-9, which the mask leaves free.
    l.push_back({0xF1C0, uint16_t(0x5000 | sz), no_byte_an<S>(ea_alterable), 0, op_quick<S, k_add>});
    l.push_back({0xF1C0, uint16_t(0x5100 | sz), no_byte_an<S>(ea_alterable), 0, op_quick<S, k_sub>});
    // These encodings reuse Dn,<ea> opcodes with mode 0 or 1, which the memory-alterable class of
    // ADD and SUB never accepts. CMPM likewise takes EOR's mode-1 encodings, which the
    // data-alterable class excludes.
    l.push_back({0xF1F0, uint16_t(0xD100 | sz), 0, 0, op_extended<S, k_add>});
    l.push_back({0xF1F0, uint16_t(0x9100 | sz), 0, 0, op_extended<S, k_sub>});
    l.push_back({0xF1F8, uint16_t(0xB108 | sz), 0, 0, op_cmpm<S>});
}

}  // namespace

void add_alu_patterns(pattern_list& l) {
    add_size<1>(l);
    add_size<2>(l);
    add_size<4>(l);
    // Size field 0x0C0 means word and 0x1C0 means long; every source mode, An included, is
    // allowed.
    l.push_back({0xF1C0, 0xD0C0, ea_all, 0, op_ea_an<2, k_add>});
    l.push_back({0xF1C0, 0xD1C0, ea_all, 0, op_ea_an<4, k_add>});
    l.push_back({0xF1C0, 0x90C0, ea_all, 0, op_ea_an<2, k_sub>});
    l.push_back({0xF1C0, 0x91C0, ea_all, 0, op_ea_an<4, k_sub>});
    l.push_back({0xF1C0, 0xB0C0, ea_all, 0, op_ea_an<2, k_cmp>});
    l.push_back({0xF1C0, 0xB1C0, ea_all, 0, op_ea_an<4, k_cmp>});
}

}  // namespace m68k
