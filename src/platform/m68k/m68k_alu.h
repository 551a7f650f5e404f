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

template <int S> inline uint32_t add(m68k_cpu& c, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(s & mask_of<S>) + (d & mask_of<S>);
    uint32_t r = uint32_t(wide) & mask_of<S>;
    set_nz<S>(c, r);
    c.m_v = msb<S>((s ^ r) & (d ^ r));
    c.m_c = c.m_x = uint32_t(wide >> bits_of<S>) & 1;
    return r;
}

// ADDX: as ADD with X added in; Z is only ever cleared.
template <int S> inline uint32_t addx(m68k_cpu& c, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(s & mask_of<S>) + (d & mask_of<S>) + c.m_x;
    uint32_t r = uint32_t(wide) & mask_of<S>;
    c.m_n = msb<S>(r);
    if (r) c.m_z = 0;
    c.m_v = msb<S>((s ^ r) & (d ^ r));
    c.m_c = c.m_x = uint32_t(wide >> bits_of<S>) & 1;
    return r;
}

// d - s
template <int S> inline uint32_t sub(m68k_cpu& c, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(d & mask_of<S>) - (s & mask_of<S>);
    uint32_t r = uint32_t(wide) & mask_of<S>;
    set_nz<S>(c, r);
    c.m_v = msb<S>((s ^ d) & (r ^ d));
    c.m_c = c.m_x = uint32_t(wide >> bits_of<S>) & 1;
    return r;
}

template <int S> inline uint32_t subx(m68k_cpu& c, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(d & mask_of<S>) - (s & mask_of<S>) - c.m_x;
    uint32_t r = uint32_t(wide) & mask_of<S>;
    c.m_n = msb<S>(r);
    if (r) c.m_z = 0;
    c.m_v = msb<S>((s ^ d) & (r ^ d));
    c.m_c = c.m_x = uint32_t(wide >> bits_of<S>) & 1;
    return r;
}

// CMP: the flags of d - s, X untouched.
template <int S> inline void cmp(m68k_cpu& c, uint32_t s, uint32_t d) {
    uint64_t wide = uint64_t(d & mask_of<S>) - (s & mask_of<S>);
    uint32_t r = uint32_t(wide) & mask_of<S>;
    set_nz<S>(c, r);
    c.m_v = msb<S>((s ^ d) & (r ^ d));
    c.m_c = uint32_t(wide >> bits_of<S>) & 1;
}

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

template <int S> inline uint32_t lsl(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d; }
    uint32_t r;
    if (n > uint32_t(B)) { r = 0; c.m_c = c.m_x = 0; }
    else {
        r = uint32_t(uint64_t(d) << n) & mask_of<S>;
        c.m_c = c.m_x = d >> (B - n) & 1;
    }
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t lsr(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d; }
    uint32_t r;
    if (n > uint32_t(B)) { r = 0; c.m_c = c.m_x = 0; }
    else {
        r = uint32_t(uint64_t(d) >> n);
        c.m_c = c.m_x = d >> (n - 1) & 1;
    }
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t rol(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d; }
    uint32_t k = n % B;
    uint32_t r = k ? uint32_t((uint64_t(d) << k | uint64_t(d) >> (B - k)) & mask_of<S>) : d;
    c.m_c = r & 1;
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t ror(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    d &= mask_of<S>;
    c.m_v = 0;
    if (n == 0) { c.m_c = 0; set_nz<S>(c, d); return d; }
    uint32_t k = n % B;
    uint32_t r = k ? uint32_t((uint64_t(d) >> k | uint64_t(d) << (B - k)) & mask_of<S>) : d;
    c.m_c = msb<S>(r);
    set_nz<S>(c, r);
    return r;
}

// ROXL/ROXR rotate through X: a ring of B + 1 bits.
template <int S> inline uint32_t roxl(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    uint64_t ring = uint64_t(d & mask_of<S>) | uint64_t(c.m_x) << B;
    uint32_t k = n % (B + 1);
    uint64_t ring_mask = (uint64_t(1) << (B + 1)) - 1;
    if (k) ring = ((ring << k) | (ring >> (B + 1 - k))) & ring_mask;
    uint32_t r = uint32_t(ring) & mask_of<S>;
    c.m_x = uint32_t(ring >> B) & 1;
    c.m_c = c.m_x;
    c.m_v = 0;
    set_nz<S>(c, r);
    return r;
}

template <int S> inline uint32_t roxr(m68k_cpu& c, uint32_t d, uint32_t n) {
    constexpr int B = bits_of<S>;
    uint64_t ring = uint64_t(d & mask_of<S>) | uint64_t(c.m_x) << B;
    uint32_t k = n % (B + 1);
    uint64_t ring_mask = (uint64_t(1) << (B + 1)) - 1;
    if (k) ring = ((ring >> k) | (ring << (B + 1 - k))) & ring_mask;
    uint32_t r = uint32_t(ring) & mask_of<S>;
    c.m_x = uint32_t(ring >> B) & 1;
    c.m_c = c.m_x;
    c.m_v = 0;
    set_nz<S>(c, r);
    return r;
}

}  // namespace m68k
