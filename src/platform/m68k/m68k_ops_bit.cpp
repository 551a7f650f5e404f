// Single-bit instructions (BTST, BCHG, BCLR, BSET), Scc and TAS. A data
// register holds 32 bits to test; memory is tested a byte at a time.
#include "m68k_decode.h"
#include "m68k_ea.h"

namespace m68k {
namespace {

// Each value doubles as opcode bits 7-6 through K << 6 in add_kind.
enum kind_t { k_tst, k_chg, k_clr, k_set };

template <int K> inline uint32_t apply(uint32_t v, uint32_t bit) {
    if constexpr (K == k_chg) return v ^ bit;
    else if constexpr (K == k_clr) return v & ~bit;
    else if constexpr (K == k_set) return v | bit;
    else return v;
}

// Dynamic (bit number in Dn) when Static is false, else an immediate word.
template <int K, bool Static> void op_bit(m68k_cpu& c, uint32_t op) {
    // A static bit number comes from an extension word, which is fetched before any of the EA's
    // own extension words.
    uint32_t number = Static ? c.fetch16() : c.m_d[reg9(op)];
    int index = ea_index_of_op(op);
    // On a register the bit number wraps modulo 32, and Z takes the bit's old value. BCLR costs 8
    // or 10, BCHG and BSET 6 or 8 (bits 16 and up cost the higher value), BTST 6, and the static
    // form adds 4. For example, BSET #20,D0 costs 8 + 4 = 12.
    if (index == ea_dn) {
        uint32_t n = number & 31;
        uint32_t bit = 1u << n;
        uint32_t& d = c.m_d[reg0(op)];
        c.m_z = (d & bit) == 0;
        d = apply<K>(d, bit);
        int cycles;
        if constexpr (K == k_tst) cycles = 6;
        else if constexpr (K == k_clr) cycles = n < 16 ? 8 : 10;
        else cycles = n < 16 ? 6 : 8;
        c.m_icount -= cycles + (Static ? 4 : 0);
        return;
    }
    // In memory only one byte is touched, so the bit number wraps modulo 8.
    uint32_t bit = 1u << (number & 7);
    // Only dynamic BTST can reach this, since the static BTST pattern excludes immediate. The
    // immediate is fetched as a word, and only its low byte is tested.
    if (index == ea_imm) {
        c.m_z = (fetch_immediate<1>(c) & bit) == 0;
        c.m_icount -= 10;
        return;
    }
    uint32_t a = ea_address<1>(c, mode3(op), reg0(op));
    uint32_t v = m68k_cpu::read8(a);
    c.m_z = (v & bit) == 0;
    if constexpr (K != k_tst) m68k_cpu::write8(a, apply<K>(v, bit));
    // For example, BCHG #3,(A0) costs 8 + 4 + 4 = 16.
    c.m_icount -= (K == k_tst ? 4 : 8) + ea_cycles<1>(index) + (Static ? 4 : 0);
}

void op_scc(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // The condition code in bits 11-8 picks the test; the byte becomes 0xFF when it holds and 0
    // otherwise. A register costs 6 when true and 4 when false.
    bool t = c.condition(op >> 8);
    uint32_t v = t ? 0xFF : 0;
    if (index == ea_dn) {
        set_dn<1>(c, reg0(op), v);
        c.m_icount -= t ? 6 : 4;
        return;
    }
    m68k_cpu::write8(ea_address<1>(c, mode3(op), reg0(op)), v);
    c.m_icount -= 8 + ea_cycles<1>(index);
}

// TAS: test a byte and set its bit 7 in one indivisible read-modify-write.
void op_tas(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    // Resolving once makes the read and the write hit the same address. Flags come from the byte
    // before bit 7 is set.
    operand_t o = resolve<1>(c, mode3(op), reg0(op));
    uint32_t v = logic<1>(c, get<1>(c, o));
    put<1>(c, o, v | 0x80);
    c.m_icount -= index == ea_dn ? 4 : 10 + ea_cycles<1>(index);
}

template <int K> void add_kind(pattern_list& l) {
    // BTST can test any data mode, including PC-relative. The other three must be able to write,
    // so they take data-alterable modes only.
    constexpr uint16_t ok = K == k_tst ? ea_data : ea_data_alterable;
    l.push_back({0xF1C0, uint16_t(0x0100 | K << 6), ok, 0, op_bit<K, false>});
    l.push_back({0xFFC0, uint16_t(0x0800 | K << 6), K == k_tst ? uint16_t(ea_data & ~(1 << ea_imm)) : ok, 0,
                 op_bit<K, true>});
}

}  // namespace

void add_bit_patterns(pattern_list& l) {
    add_kind<k_tst>(l);
    add_kind<k_chg>(l);
    add_kind<k_clr>(l);
    add_kind<k_set>(l);
    // The mask leaves the condition in bits 11-8 free. Mode 1 is not data-alterable, so the 0x50C8
    // encodings are left to DBcc.
    l.push_back({0xF0C0, 0x50C0, ea_data_alterable, 0, op_scc});
    l.push_back({0xFFC0, 0x4AC0, ea_data_alterable, 0, op_tas});
}

}  // namespace m68k
