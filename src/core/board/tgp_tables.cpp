// The table ports: sine and cosine, arctangent, reciprocal and inverse
// square root looked up in the `copro_tables` region.
#include "tgp_lle.h"

namespace {

constexpr uint32_t sign_bit = 0x80000000u;

uint32_t exponent(uint32_t f) { return (f >> 23) & 0xFF; }

// e's sign and mantissa with a new exponent, taken modulo 256.
uint32_t with_exponent(uint32_t e, uint32_t exp) { return (e & 0x807FFFFFu) | (exp & 0xFF) << 23; }

}  // namespace

// An angle of 0x10000 units to the turn; the table holds the first quadrant
// of the sine, the second is read backwards and the lower half flips sign.
uint32_t torvik::tgp_lle::table_sincos(const table_view& t, uint16_t port, uint32_t arg) {
    const uint32_t a = uint32_t(port - 32) * 0x4000 + arg;
    const uint32_t i = a & 0x3FFF;
    uint32_t w;
    if (!(a & 0x4000)) w = t[i];
    else w = i == 0 ? t[0x3FFF] : t[0x4000 - i];
    if (a & 0x8000) w ^= sign_bit;
    return w;
}

// The table word packs two angles, one per half; the low nibbles of each
// byte group carry corrections applied from the word's own bits. The signs
// of the three other operands then choose the half and the octant.
uint32_t torvik::tgp_lle::table_atan(const table_view& t, const uint32_t args[4]) {
    const uint32_t d = args[3];
    uint32_t w = (d & 0xC000) ? t[0x7FFF] : t[0x4000 + (d & 0x3FFF)];
    const uint32_t s = w + (w >> 16);
    if (s & 0x001) w -= (w & 0x00F) == 0x00E ? 0x001 : 0x0010000;
    if (s & 0x010) w -= (w & 0x0F0) == 0x0E0 ? 0x010 : 0x0100000;
    if (s & 0x100) w -= (w & 0xF00) == 0xE00 ? 0x100 : 0x1000000;

    const uint32_t sign0 = args[0] >> 31, sign1 = args[1] >> 31, sign2 = args[2] >> 31;
    uint32_t r = ((sign0 ^ sign1) != sign2) ? w >> 16 : w & 0xFFFF;
    if (sign2) {
        r += 0x4000;
        if (sign1) r += 0x8000;
    } else if (sign0) {
        r += 0x8000;
    }
    return r & 0xFFFF;
}

// A pair per top 13 mantissa bits of x; the exponent is worked out here.
uint32_t torvik::tgp_lle::table_recip(const table_view& t, uint16_t port, uint32_t x) {
    const uint32_t e = t[0x8000 + ((x >> 9) & 0x3FFE) + (port & 1)];
    uint32_t r = with_exponent(e, exponent(e) - exponent(x) + 127);
    if (x & sign_bit) r ^= sign_bit;
    return r;
}

// A pair per top 12 mantissa bits and the exponent's lowest bit.
uint32_t torvik::tgp_lle::table_rsqrt(const table_view& t, uint16_t port, uint32_t x) {
    const uint32_t e = t[(((x >> 10) & 0x3FFE) + (port & 1)) ^ 0xE000];
    uint32_t r = with_exponent(e, exponent(e) - (exponent(x) >> 1) + 63);
    if (!(port & 1)) r &= ~sign_bit;
    return r;
}
