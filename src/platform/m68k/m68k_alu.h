#pragma once
// The 68000's arithmetic and logic: each function computes a result of
// S bytes (1, 2 or 4) and sets the condition codes as the data sheet says.
#include "m68k_cpu.h"

#include <cstdint>

namespace m68k {

template <int S> constexpr uint32_t mask_of = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr int bits_of = S * 8;

template <int S> inline uint32_t msb(uint32_t v) { return v >> (bits_of<S> - 1) & 1; }
template <int S> inline int32_t sign_extend(uint32_t v) {
    if constexpr (S == 1) return int8_t(v);
    else if constexpr (S == 2) return int16_t(v);
    else return int32_t(v);
}

template <int S> inline void set_nz(m68k_cpu& c, uint32_t r) {
    c.m_n = msb<S>(r);
    c.m_z = (r & mask_of<S>) == 0;
}

// MOVE, AND, OR, EOR, NOT, CLR, TST, SWAP, EXT: N and Z from the result, V = C = 0.
template <int S> inline uint32_t logic(m68k_cpu& c, uint32_t r) {
    r &= mask_of<S>;
    set_nz<S>(c, r);
    c.m_v = c.m_c = 0;
    return r;
}

// d + s + carry. The extended forms (ADDX, SUBX, NEGX) only ever clear Z,
// so a multi-word result is zero only when every word was.
template <int S, bool Extended> inline uint32_t add_with(m68k_cpu& c, uint32_t s, uint32_t d, uint32_t carry) {
    uint64_t wide = uint64_t(s & mask_of<S>) + (d & mask_of<S>) + carry;
    uint32_t r = uint32_t(wide) & mask_of<S>;
    c.m_n = msb<S>(r);
    if (!Extended) c.m_z = r == 0;
    else if (r) c.m_z = 0;
    c.m_v = msb<S>((s ^ r) & (d ^ r));
    c.m_c = c.m_x = uint32_t(wide >> bits_of<S>) & 1;
    return r;
}

// d - s - borrow; X follows C unless this is a compare.
template <int S, bool Extended, bool SetX = true>
inline uint32_t sub_with(m68k_cpu& c, uint32_t s, uint32_t d, uint32_t borrow) {
    uint64_t wide = uint64_t(d & mask_of<S>) - (s & mask_of<S>) - borrow;
    uint32_t r = uint32_t(wide) & mask_of<S>;
    c.m_n = msb<S>(r);
    if (!Extended) c.m_z = r == 0;
    else if (r) c.m_z = 0;
    c.m_v = msb<S>((s ^ d) & (r ^ d));
    c.m_c = uint32_t(wide >> bits_of<S>) & 1;
    if (SetX) c.m_x = c.m_c;
    return r;
}

template <int S> inline uint32_t add(m68k_cpu& c, uint32_t s, uint32_t d) { return add_with<S, false>(c, s, d, 0); }
template <int S> inline uint32_t addx(m68k_cpu& c, uint32_t s, uint32_t d) { return add_with<S, true>(c, s, d, c.m_x); }
template <int S> inline uint32_t sub(m68k_cpu& c, uint32_t s, uint32_t d) { return sub_with<S, false>(c, s, d, 0); }
template <int S> inline uint32_t subx(m68k_cpu& c, uint32_t s, uint32_t d) { return sub_with<S, true>(c, s, d, c.m_x); }
// CMP: the flags of d - s, X untouched.
template <int S> inline void cmp(m68k_cpu& c, uint32_t s, uint32_t d) { sub_with<S, false, false>(c, s, d, 0); }

// ABCD: packed decimal d + s + X. The carries out of each nibble decide the
// correction; V reports bit 7 turned on by the correction.
inline uint32_t abcd(m68k_cpu& c, uint32_t s, uint32_t d) {
    s &= 0xFF; d &= 0xFF;
    uint32_t sum = s + d + c.m_x;
    uint32_t low = (s & 0xF) + (d & 0xF) + c.m_x;
    uint32_t corr = 0;
    if (low > 9) corr += 6;
    if (sum > 0x99) corr += 0x60;
    uint32_t r = sum + corr;
    c.m_x = c.m_c = sum > 0x99;
    c.m_v = (~sum & r) >> 7 & 1;
    r &= 0xFF;
    c.m_n = r >> 7;
    if (r) c.m_z = 0;
    return r;
}

// SBCD: packed decimal d - s - X.
inline uint32_t sbcd(m68k_cpu& c, uint32_t s, uint32_t d) {
    s &= 0xFF; d &= 0xFF;
    uint32_t diff = d - s - c.m_x;
    uint32_t low = (d & 0xF) - (s & 0xF) - c.m_x;
    uint32_t corr = 0;
    if (low & 0x10) corr += 6;
    uint32_t borrow = diff >> 8 & 1;
    if (borrow) corr += 0x60;
    uint32_t r = diff - corr;
    c.m_x = c.m_c = borrow || (r >> 8 & 1);
    c.m_v = (diff & ~r) >> 7 & 1;
    r &= 0xFF;
    c.m_n = r >> 7;
    if (r) c.m_z = 0;
    return r;
}

// Shifts and rotates by a count of 0-63; C is the last bit shifted out.
template <int S> inline uint32_t asl(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    if (n == 0) { c.m_c = 0; c.m_v = 0; set_nz<S>(c, d); return d; }
    uint32_t r;
    if (n >= uint32_t(B)) {
        r = 0;
        c.m_c = c.m_x = n == uint32_t(B) ? (d & 1) : 0;
        c.m_v = d != 0;
    } else {
        r = uint32_t(uint64_t(d) << n) & mask_of<S>;
        c.m_c = c.m_x = d >> (B - n) & 1;
        // V: the top n+1 bits were not all equal, so the sign changed on the way
        uint32_t top = uint32_t(uint64_t(mask_of<S>) << (B - 1 - n)) & mask_of<S>;
        c.m_v = (d & top) != 0 && (d & top) != top;
    }
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t asr(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    int32_t sd = sign_extend<S>(d);
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d & mask_of<S>; }
    uint32_t r;
    if (n >= uint32_t(B)) {
        r = sd < 0 ? mask_of<S> : 0;
        c.m_c = c.m_x = sd < 0;
    } else {
        r = uint32_t(sd >> n) & mask_of<S>;
        c.m_c = c.m_x = uint32_t(sd >> (n - 1)) & 1;
    }
    set_nz<S>(c, r);
    return r;
}

// LSL/LSR: zeros shifted in; more than B places leaves nothing, C = X = 0.
template <int S, bool Left> inline uint32_t logical_shift(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr uint32_t B = bits_of<S>;
    d &= mask_of<S>;
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d; }
    uint32_t r = 0;
    if (n > B) c.m_c = c.m_x = 0;
    else if (Left) {
        r = uint32_t(uint64_t(d) << n) & mask_of<S>;
        c.m_c = c.m_x = d >> (B - n) & 1;
    } else {
        r = uint32_t(uint64_t(d) >> n);
        c.m_c = c.m_x = d >> (n - 1) & 1;
    }
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t lsl(m68k_cpu& c, uint32_t d, uint32_t n) { return logical_shift<S, true>(c, d, n); }
template <int S> inline uint32_t lsr(m68k_cpu& c, uint32_t d, uint32_t n) { return logical_shift<S, false>(c, d, n); }

template <int S> inline uint32_t rotate_left(uint32_t d, uint32_t k) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    return k ? uint32_t((uint64_t(d) << k | uint64_t(d) >> (B - k)) & mask_of<S>) : d;
}

// ROL/ROR: C is the last bit rotated round, X is untouched.
template <int S> inline uint32_t rol(m68k_cpu& c, uint32_t d, uint32_t n) {
    uint32_t r = rotate_left<S>(d, n % bits_of<S>);
    c.m_c = n ? r & 1 : 0;
    c.m_v = 0;
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t ror(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr uint32_t B = bits_of<S>;
    uint32_t r = rotate_left<S>(d, (B - n % B) % B);
    c.m_c = n ? msb<S>(r) : 0;
    c.m_v = 0;
    set_nz<S>(c, r);
    return r;
}

// ROXL/ROXR rotate through X: a ring of B + 1 bits; with no count C = X.
template <int S> inline uint32_t rotate_extended(m68k_cpu& c, uint32_t d, uint32_t k) {
    constexpr int B = bits_of<S>;
    uint64_t ring = uint64_t(d & mask_of<S>) | uint64_t(c.m_x) << B;
    uint64_t ring_mask = (uint64_t(1) << (B + 1)) - 1;
    if (k) ring = ((ring << k) | (ring >> (B + 1 - k))) & ring_mask;
    uint32_t r = uint32_t(ring) & mask_of<S>;
    c.m_x = c.m_c = uint32_t(ring >> B) & 1;
    c.m_v = 0;
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t roxl(m68k_cpu& c, uint32_t d, uint32_t n) {
    return rotate_extended<S>(c, d, n % (bits_of<S> + 1));
}

template <int S> inline uint32_t roxr(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr uint32_t ring = bits_of<S> + 1;
    return rotate_extended<S>(c, d, (ring - n % ring) % ring);
}

}  // namespace m68k
