#pragma once
// The Z80's arithmetic and logic: each function computes a result and the
// flags it leaves (in the core's reversed flag order), as the datasheet says.
#include "z80_tables.h"

namespace z80_alu {

using u8 = uint8_t;
using u16 = uint16_t;
constexpr u8 S = z80_cpu::flag_s, Z = z80_cpu::flag_z, Y = z80_cpu::flag_y, H = z80_cpu::flag_h,
             X = z80_cpu::flag_x, PV = z80_cpu::flag_pv, N = z80_cpu::flag_n, C = z80_cpu::flag_c;
using z80_tables::szxy;
using z80_tables::szxyp;
using z80_tables::xy_of;

constexpr u8 bool_flag(bool b, u8 flag) { return b ? flag : 0; }

// ADD and ADC.
inline u8 add8(u8 a, u8 b, int carry, u8& f) {
    int sum = a + b + carry;
    u8 r = static_cast<u8>(sum);
    f = static_cast<u8>(szxy[r] | bool_flag((a ^ b ^ r) & 0x10, H) |
                        bool_flag((a ^ ~b) & (a ^ r) & 0x80, PV) | bool_flag(sum > 0xFF, C));
    return r;
}

// SUB and SBC.
inline u8 sub8(u8 a, u8 b, int carry, u8& f) {
    int diff = a - b - carry;
    u8 r = static_cast<u8>(diff);
    f = static_cast<u8>(szxy[r] | N | bool_flag((a ^ b ^ r) & 0x10, H) |
                        bool_flag((a ^ b) & (a ^ r) & 0x80, PV) | bool_flag(diff < 0, C));
    return r;
}

// CP: SUB's flags, but X and Y come from the operand.
inline void cp8(u8 a, u8 b, u8& f) {
    sub8(a, b, 0, f);
    f = static_cast<u8>((f & ~(X | Y)) | xy_of(b));
}

inline u8 and8(u8 a, u8 b, u8& f) {
    u8 r = a & b;
    f = szxyp[r] | H;
    return r;
}

inline u8 xor8(u8 a, u8 b, u8& f) {
    u8 r = a ^ b;
    f = szxyp[r];
    return r;
}

inline u8 or8(u8 a, u8 b, u8& f) {
    u8 r = a | b;
    f = szxyp[r];
    return r;
}

// INC and DEC keep C.
inline u8 inc8(u8 v, u8& f) {
    u8 r = static_cast<u8>(v + 1);
    f = static_cast<u8>((f & C) | szxy[r] | bool_flag((r & 0x0F) == 0, H) | bool_flag(r == 0x80, PV));
    return r;
}

inline u8 dec8(u8 v, u8& f) {
    u8 r = static_cast<u8>(v - 1);
    f = static_cast<u8>((f & C) | szxy[r] | N | bool_flag((r & 0x0F) == 0x0F, H) |
                        bool_flag(r == 0x7F, PV));
    return r;
}

// ADD HL,rr: H and C from bits 11 and 15, X and Y from the high byte; S, Z, P/V kept.
inline u16 add16(u16 a, u16 b, u8& f) {
    int sum = a + b;
    u16 r = static_cast<u16>(sum);
    f = static_cast<u8>((f & (S | Z | PV)) | xy_of(static_cast<u8>(r >> 8)) |
                        bool_flag((a ^ b ^ r) & 0x1000, H) | bool_flag(sum > 0xFFFF, C));
    return r;
}

// ADC HL,rr and SBC HL,rr: every flag from the 16-bit result.
inline u16 adc16(u16 a, u16 b, int carry, u8& f) {
    int sum = a + b + carry;
    u16 r = static_cast<u16>(sum);
    u8 hi = static_cast<u8>(r >> 8);
    f = static_cast<u8>((szxy[hi] & ~Z) | bool_flag(r == 0, Z) | bool_flag((a ^ b ^ r) & 0x1000, H) |
                        bool_flag((a ^ ~b) & (a ^ r) & 0x8000, PV) | bool_flag(sum > 0xFFFF, C));
    return r;
}

inline u16 sbc16(u16 a, u16 b, int carry, u8& f) {
    int diff = a - b - carry;
    u16 r = static_cast<u16>(diff);
    u8 hi = static_cast<u8>(r >> 8);
    f = static_cast<u8>((szxy[hi] & ~Z) | bool_flag(r == 0, Z) | N |
                        bool_flag((a ^ b ^ r) & 0x1000, H) | bool_flag((a ^ b) & (a ^ r) & 0x8000, PV) |
                        bool_flag(diff < 0, C));
    return r;
}

// RLCA, RRCA, RLA, RRA: C from the bit shifted out, H and N clear, X and Y
// from the result; S, Z and P/V kept.
inline u8 accumulator_flags(u8 f, u8 r, bool carry) {
    return static_cast<u8>((f & (S | Z | PV)) | xy_of(r) | bool_flag(carry, C));
}
inline u8 rlca(u8 a, u8& f) {
    u8 r = static_cast<u8>(a << 1 | a >> 7);
    f = accumulator_flags(f, r, a & 0x80);
    return r;
}
inline u8 rrca(u8 a, u8& f) {
    u8 r = static_cast<u8>(a >> 1 | a << 7);
    f = accumulator_flags(f, r, a & 1);
    return r;
}
inline u8 rla(u8 a, u8& f) {
    u8 r = static_cast<u8>(a << 1 | ((f & C) ? 1 : 0));
    f = accumulator_flags(f, r, a & 0x80);
    return r;
}
inline u8 rra(u8 a, u8& f) {
    u8 r = static_cast<u8>(a >> 1 | ((f & C) ? 0x80 : 0));
    f = accumulator_flags(f, r, a & 1);
    return r;
}

// The CB shifts and rotates: S, Z, P/V parity, X and Y from the result, C
// from the bit shifted out, H and N clear. op is bits 3-5 of the CB opcode.
inline u8 shift(int op, u8 v, u8& f) {
    u8 r = 0;
    bool carry = false;
    switch (op & 7) {
    case 0: r = static_cast<u8>(v << 1 | v >> 7), carry = v & 0x80; break;          // RLC
    case 1: r = static_cast<u8>(v >> 1 | v << 7), carry = v & 1; break;             // RRC
    case 2: r = static_cast<u8>(v << 1 | ((f & C) ? 1 : 0)), carry = v & 0x80; break;  // RL
    case 3: r = static_cast<u8>(v >> 1 | ((f & C) ? 0x80 : 0)), carry = v & 1; break;  // RR
    case 4: r = static_cast<u8>(v << 1), carry = v & 0x80; break;                   // SLA
    case 5: r = static_cast<u8>((v >> 1) | (v & 0x80)), carry = v & 1; break;       // SRA
    case 6: r = static_cast<u8>(v << 1 | 1), carry = v & 0x80; break;               // SLL
    case 7: r = static_cast<u8>(v >> 1), carry = v & 1; break;                      // SRL
    }
    f = static_cast<u8>(szxyp[r] | bool_flag(carry, C));
    return r;
}

// BIT b: Z and P/V when the bit is 0, S for bit 7 set, H set, N clear, C
// kept; X and Y from xy_source (the operand, or MEMPTR's high byte).
inline void bit(int b, u8 v, u8 xy_source, u8& f) {
    bool zero = !(v & (1 << b));
    f = static_cast<u8>((f & C) | H | xy_of(xy_source) | bool_flag(zero, Z | PV) |
                        bool_flag(b == 7 && !zero, S));
}

// A CB operation by bits 7-6 (x) and 5-3 (y): shift or rotate, RES or SET.
inline u8 bit_operation(int x, int y, u8 v, u8& f) {
    switch (x) {
    case 0: return shift(y, v, f);
    case 2: return static_cast<u8>(v & ~(1 << y));
    default: return static_cast<u8>(v | (1 << y));
    }
}

inline u8 daa(u8 a, u8& f) {
    u8 adjust = 0;
    bool carry = f & C;
    if ((a & 0x0F) > 9 || (f & H)) adjust |= 0x06;
    if (a > 0x99 || carry) adjust |= 0x60, carry = true;
    bool subtract = f & N;
    u8 r = subtract ? static_cast<u8>(a - adjust) : static_cast<u8>(a + adjust);
    bool half = subtract ? ((f & H) && (a & 0x0F) < 6) : (a & 0x0F) > 9;
    f = static_cast<u8>(szxyp[r] | (f & N) | bool_flag(half, H) | bool_flag(carry, C));
    return r;
}

inline u8 cpl(u8 a, u8& f) {
    u8 r = static_cast<u8>(~a);
    f = static_cast<u8>((f & (S | Z | PV | C)) | H | N | xy_of(r));
    return r;
}

inline void scf(u8 a, u8& f) { f = static_cast<u8>((f & (S | Z | PV)) | C | xy_of(a)); }

inline void ccf(u8 a, u8& f) {
    f = static_cast<u8>((f & (S | Z | PV)) | bool_flag(f & C, H) | bool_flag(!(f & C), C) | xy_of(a));
}

inline u8 neg(u8 a, u8& f) { return sub8(0, a, 0, f); }

}  // namespace z80_alu
