#pragma once
// Decode tables of the Z80: T-states per opcode for each group, which DD/FD
// opcodes involve the index register, and the flag tables of 8-bit results.
#include <array>
#include <cstdint>

#include "z80_cpu.h"

namespace z80_tables {

using u8 = uint8_t;

// T-states from the Z80 CPU User Manual. Conditional forms hold the count when
// the condition fails; the prefixes CB, DD, ED and FD hold 0 (their group adds
// the whole).
extern const std::array<u8, 256> cycles_main;
extern const std::array<u8, 256> cycles_ed;
// Whole count of a DD/FD opcode that uses the index register; 0 for the rest,
// which run as the unprefixed opcode after a 4 T-state prefix.
extern const std::array<u8, 256> cycles_index;

constexpr u8 flags_szxy(u8 v) {
    u8 f = 0;
    if (v & 0x80) f |= z80_cpu::flag_s;
    if (v == 0) f |= z80_cpu::flag_z;
    if (v & 0x20) f |= z80_cpu::flag_y;
    if (v & 0x08) f |= z80_cpu::flag_x;
    return f;
}

constexpr bool parity_even(u8 v) {
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return !(v & 1);
}

constexpr std::array<u8, 256> make_szxyp() {
    std::array<u8, 256> t{};
    for (int v = 0; v < 256; v++)
        t[v] = static_cast<u8>(flags_szxy(static_cast<u8>(v)) |
                               (parity_even(static_cast<u8>(v)) ? z80_cpu::flag_pv : 0));
    return t;
}

constexpr std::array<u8, 256> make_szxy() {
    std::array<u8, 256> t{};
    for (int v = 0; v < 256; v++) t[v] = flags_szxy(static_cast<u8>(v));
    return t;
}

// S, Z, Y, X of an 8-bit result; the same with P/V as parity.
inline constexpr std::array<u8, 256> szxy = make_szxy();
inline constexpr std::array<u8, 256> szxyp = make_szxyp();

// X and Y taken from bits 3 and 5 of a byte.
constexpr u8 xy_of(u8 v) {
    return static_cast<u8>((v & 0x20 ? z80_cpu::flag_y : 0) | (v & 0x08 ? z80_cpu::flag_x : 0));
}

}  // namespace z80_tables
