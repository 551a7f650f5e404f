// Shifts and rotates: ASL/ASR, LSL/LSR, ROXL/ROXR, ROL/ROR on a data register
// by an immediate 1-8 or a register count, and on a memory word by one.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// The values go straight into opcodes (bits 3-4 of the register forms, bits 9-10 of the memory
// forms), so their order is fixed by the encoding.
enum kind_t { k_as, k_ls, k_rox, k_ro };

template <int S, int K, bool Left> inline uint32_t shift(m68k_cpu& c, uint32_t d, uint32_t n) {
    if constexpr (K == k_as) return Left ? asl<S>(c, d, n) : asr<S>(c, d, n);
    else if constexpr (K == k_ls) return Left ? lsl<S>(c, d, n) : lsr<S>(c, d, n);
    else if constexpr (K == k_rox) return Left ? roxl<S>(c, d, n) : roxr<S>(c, d, n);
    else return Left ? rol<S>(c, d, n) : ror<S>(c, d, n);
}

// Register form: 6 (8 for long) + 2 per bit shifted.
template <int S, int K, bool Left> void op_shift_reg(m68k_cpu& c, uint32_t op) {
    // Bit 5 set: the count is the low 6 bits of the data register in bits 9-11 (0-63). Clear: bits
    // 9-11 are an immediate where 0 means 8, as ((0 - 1) & 7) + 1 = 8, while 3 gives 3.
    uint32_t n = op & 0x20 ? c.m_d[reg9(op)] & 63 : uint32_t((reg9(op) - 1) & 7) + 1;
    int dn = reg0(op);
    set_dn<S>(c, dn, shift<S, K, Left>(c, c.m_d[dn], n));
    // A word shifted by 8 costs 6 + 16 = 22 cycles; a long shifted by a register count of 63 costs
    // 8 + 126 = 134.
    c.m_icount -= (S == 4 ? 8 : 6) + 2 * int(n);
}

template <int K, bool Left> void op_shift_mem(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    operand_t o = resolve<2>(c, mode3(op), reg0(op));
    put<2>(c, o, shift<2, K, Left>(c, get<2>(c, o), 1));
    c.m_icount -= 8 + ea_cycles<2>(index);
}

template <int S, int K, bool Left> void add_reg(pattern_list& l) {
    constexpr uint16_t sz = S == 1 ? 0x00 : S == 2 ? 0x40 : 0x80;
    // Mask 0xF1D8 leaves free the count field (bits 9-11), bit 5 and the register (bits 0-2);
    // LSL.W comes out as 0xE000 | 0x100 | 0x40 | 1 << 3 = 0xE148.
    l.push_back({0xF1D8, uint16_t(0xE000 | (Left ? 0x100 : 0) | sz | K << 3), 0, 0,
                 op_shift_reg<S, K, Left>});
}

template <int K> void add_kind(pattern_list& l) {
    add_reg<1, K, false>(l);
    add_reg<2, K, false>(l);
    add_reg<4, K, false>(l);
    add_reg<1, K, true>(l);
    add_reg<2, K, true>(l);
    add_reg<4, K, true>(l);
    // Size field 11 marks the memory forms, always a word shifted by one; the mask leaves only the
    // effective address free.
    l.push_back({0xFFC0, uint16_t(0xE0C0 | K << 9), ea_memory_alterable, 0, op_shift_mem<K, false>});
    l.push_back({0xFFC0, uint16_t(0xE1C0 | K << 9), ea_memory_alterable, 0, op_shift_mem<K, true>});
}

}  // namespace

void add_shift_patterns(pattern_list& l) {
    add_kind<k_as>(l);
    add_kind<k_ls>(l);
    add_kind<k_rox>(l);
    add_kind<k_ro>(l);
}

}  // namespace m68k
