// The two address units. Unit 0 (the datasheet's unit 1) adds r0 and r2,
// unit 1 (unit 2) adds r1 and r3. A 9-bit operand field picks the form:
//   bits 8-7 = 00           direct, f & 0x7F
//   bits 8-7 = 01 or 10     (f & 0x7F) + index + base
//   bits 8-7 = 11, bits 6-5 00: index + base, 01: index,
//                           10: (index & modulo) + base, 11: index & modulo
// Post-modify (bit 8 set) steps the index register by the unit's default
// increment, or by bits 0-4 as a signed number when bit 7 is also set.
//
// Included by mb86233.h: these run for almost every instruction and are
// kept inline.
#pragma once

inline uint16_t mb86233_cpu::address(int unit, uint16_t f) const
{
    const uint16_t base = m_ar[unit];
    const uint16_t index = m_ar[unit + 2];
    switch (f >> 7 & 3) {
    case 0:
        return f & 0x7F;
    case 1:
    case 2:
        return uint16_t((f & 0x7F) + index + base);
    default:
        switch (f >> 5 & 3) {
        case 0:
            return uint16_t(index + base);
        case 1:
            return index;
        case 2:
            return uint16_t((index & m_modulo_mask) + base);
        default:
            return index & m_modulo_mask;
        }
    }
}

inline void mb86233_cpu::post_modify(int unit, uint16_t f)
{
    if (!(f & 0x100))
        return;
    uint16_t step;
    if (f & 0x80)
        step = uint16_t(int((f & 0x1F) ^ 0x10) - 0x10);  // signed 5-bit
    else
        step = unit == 0 ? m_inc1 : m_inc2;
    m_ar[unit + 2] = uint16_t(m_ar[unit + 2] + step);
}
