// MULU, MULS, DIVU, DIVS and CHK: the word multiply and divide, whose times
// depend on the operands, and the bounds check.
#include "m68k_decode.h"
#include "m68k_ea.h"

#include <cstdlib>

namespace m68k {
namespace {

// MULU: 38 + 2 per one bit of the multiplier.
void op_mulu(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    uint32_t s = read_ea<2>(c, mode3(op), reg0(op));
    uint32_t& d = c.m_d[reg9(op)];
    d = logic<4>(c, s * (d & 0xFFFF));
    c.m_icount -= 38 + 2 * __builtin_popcount(s) + ea_cycles<2>(index);
}

// MULS: 38 + 2 per change between neighbouring bits of the multiplier with a 0 below it.
void op_muls(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    uint32_t s = read_ea<2>(c, mode3(op), reg0(op));
    uint32_t& d = c.m_d[reg9(op)];
    d = logic<4>(c, uint32_t(int32_t(int16_t(s)) * int32_t(int16_t(d))));
    c.m_icount -= 38 + 2 * __builtin_popcount((s ^ (s << 1)) & 0xFFFF) + ea_cycles<2>(index);
}

// DIVU's time follows its shift-and-subtract loop: 2 cycles a quotient bit,
// one less when the subtraction happens without a carry out.
int divu_cycles(uint32_t dividend, uint32_t divisor) {
    if ((dividend >> 16) >= divisor) return 10;
    int mcycles = 38;
    uint32_t hdivisor = divisor << 16;
    for (int i = 0; i < 15; i++) {
        uint32_t before = dividend;
        dividend <<= 1;
        if (before & 0x80000000) {
            dividend -= hdivisor;
        } else {
            mcycles += 2;
            if (dividend >= hdivisor) {
                dividend -= hdivisor;
                mcycles--;
            }
        }
    }
    return mcycles * 2;
}

int divs_cycles(int32_t dividend, int16_t divisor) {
    int mcycles = dividend < 0 ? 7 : 6;
    uint32_t adividend = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t adivisor = uint32_t(std::abs(int32_t(divisor))) & 0xFFFF;
    if ((adividend >> 16) >= adivisor) return (mcycles + 2) * 2;
    uint32_t quotient = adividend / adivisor;
    mcycles += 55;
    if (divisor >= 0) mcycles += dividend >= 0 ? -1 : 1;
    for (int i = 0; i < 15; i++) {
        if (!(quotient & 0x8000)) mcycles++;
        quotient <<= 1;
    }
    return mcycles * 2;
}

void zero_divide(m68k_cpu& c, int index) {
    c.m_n = c.m_z = c.m_v = c.m_c = 0;
    c.exception(m68k_cpu::vec_zero_divide, c.m_pc);
    c.m_icount -= 38 + ea_cycles<2>(index);
}

void op_divu(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    uint32_t s = read_ea<2>(c, mode3(op), reg0(op));
    uint32_t& d = c.m_d[reg9(op)];
    if (s == 0) return zero_divide(c, index);
    c.m_icount -= divu_cycles(d, s) + ea_cycles<2>(index);
    uint32_t q = d / s, r = d % s;
    c.m_c = 0;
    if (q > 0xFFFF) {
        c.m_v = 1;
        c.m_n = 1;
        c.m_z = 0;
        return;
    }
    d = r << 16 | q;
    c.m_n = q >> 15 & 1;
    c.m_z = q == 0;
    c.m_v = 0;
}

void op_divs(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    int16_t s = int16_t(read_ea<2>(c, mode3(op), reg0(op)));
    uint32_t& d = c.m_d[reg9(op)];
    if (s == 0) return zero_divide(c, index);
    int32_t n = int32_t(d);
    c.m_icount -= divs_cycles(n, s) + ea_cycles<2>(index);
    c.m_c = 0;
    int64_t q = int64_t(n) / s, r = int64_t(n) % s;
    if (q < -32768 || q > 32767) {
        c.m_v = 1;
        c.m_n = 1;
        c.m_z = 0;
        return;
    }
    d = uint32_t(r) << 16 | (uint32_t(q) & 0xFFFF);
    c.m_n = uint32_t(q) >> 15 & 1;
    c.m_z = q == 0;
    c.m_v = 0;
}

// CHK <ea>,Dn: traps when Dn.w is below 0 or above the bound.
void op_chk(m68k_cpu& c, uint32_t op) {
    int index = ea_index_of_op(op);
    int16_t bound = int16_t(read_ea<2>(c, mode3(op), reg0(op)));
    int16_t v = int16_t(c.m_d[reg9(op)]);
    c.m_z = v == 0;
    c.m_n = v < 0;
    c.m_v = c.m_c = 0;
    if (v < 0 || v > bound) {
        c.exception(m68k_cpu::vec_chk, c.m_pc);
        // Traps on the bound take 38; the rest take 40, unless the 16-bit
        // difference Dn - bound wrapped round to a positive number.
        bool slow = v <= bound && int16_t(uint16_t(v - bound)) <= 0;
        c.m_icount -= (slow ? 40 : 38) + ea_cycles<2>(index);
        return;
    }
    c.m_icount -= 10 + ea_cycles<2>(index);
}

}  // namespace

void add_muldiv_patterns(pattern_list& l) {
    l.push_back({0xF1C0, 0xC0C0, ea_data, 0, op_mulu});
    l.push_back({0xF1C0, 0xC1C0, ea_data, 0, op_muls});
    l.push_back({0xF1C0, 0x80C0, ea_data, 0, op_divu});
    l.push_back({0xF1C0, 0x81C0, ea_data, 0, op_divs});
    l.push_back({0xF1C0, 0x4180, ea_data, 0, op_chk});
}

}  // namespace m68k
