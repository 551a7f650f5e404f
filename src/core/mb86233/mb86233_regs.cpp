// The register file as the register-number operands see it (numbers modulo
// 64). The exponent and mantissa views of A, B, D and P split a float into
// bits 23-30 and sign + bits 0-22.
#include "mb86233.h"
#include "mb86233_log.h"

namespace {

constexpr uint32_t exponent_bits = 0x7F800000;

uint32_t exponent_of(uint32_t r)
{
    return (r >> 23) & 0xFF;
}

// The sign spread over the exponent field, so the word reads as a signed
// fixed-point mantissa.
uint32_t mantissa_of(uint32_t r)
{
    return (r & 0x80000000) ? (r | exponent_bits) : (r & ~exponent_bits);
}

void set_exponent(uint32_t &r, uint32_t value)
{
    r = (r & ~exponent_bits) | ((value & 0xFF) << 23);
}

void set_mantissa(uint32_t &r, uint32_t value)
{
    r = (r & exponent_bits) | ((value & 0x800000) << 8) | (value & 0x7FFFFF);
}

} // namespace

uint32_t mb86233_cpu::read_reg(int number)
{
    number &= 63;
    switch (number) {
    case 0: case 1: case 2: case 3:
        return m_ar[number];
    case 12:
        return m_c0;
    case 13:
        return m_c1;
    case 16:
        return m_a;
    case 17:
        return exponent_of(m_a);
    case 18:
        return mantissa_of(m_a);
    case 19:
        return m_b;
    case 20:
        return exponent_of(m_b);
    case 21:
        return mantissa_of(m_b);
    case 25:
        return m_d;
    case 26:
        return exponent_of(m_d);
    case 27:
        return mantissa_of(m_d);
    case 28:
        return m_p;
    case 29:
        return exponent_of(m_p);
    case 30:
        return mantissa_of(m_p);
    case 31:
        return m_shift;
    case 52:
        return m_reg52;
    default:
        if (number >= 32 && number < 48)
            return m_bus->extreg_read(number & 31);
        mb86233_log("unimplemented read_reg(%02x) (%x)\n", unsigned(number), unsigned(m_ppc));
        return 0;
    }
}

void mb86233_cpu::write_reg(int number, uint32_t value)
{
    number &= 63;
    switch (number) {
    case 0: case 1: case 2: case 3:
        m_ar[number] = uint16_t(value);
        break;
    case 5:
        m_inc1 = uint16_t(value);
        break;
    case 6:
        m_inc2 = uint16_t(value);
        break;
    case 8:
        m_reg8 = uint16_t(value);
        break;
    case 10:
        m_modulo_exp = uint8_t(value & 7);
        m_modulo_mask = uint16_t((8 << m_modulo_exp) - 1);
        break;
    case 12:
        m_c0 = uint8_t(value);
        m_st = m_c0 == 1 ? (m_st | st_c0_done) : (m_st & ~st_c0_done);
        break;
    case 13:
        m_c1 = uint8_t(value);
        m_st = m_c1 == 1 ? (m_st | st_c1_done) : (m_st & ~st_c1_done);
        break;
    case 15:
        break;
    case 16:
        m_a = value;
        break;
    case 17:
        set_exponent(m_a, value);
        break;
    case 18:
        set_mantissa(m_a, value);
        break;
    case 19:
        m_b = value;
        break;
    case 20:
        set_exponent(m_b, value);
        break;
    case 21:
        set_mantissa(m_b, value);
        break;
    case 25:
        m_d = value;
        break;
    case 26:
        set_exponent(m_d, value);
        break;
    case 27:
        set_mantissa(m_d, value);
        break;
    case 28:
        m_p = value;
        break;
    case 29:
        set_exponent(m_p, value);
        break;
    case 30:
        set_mantissa(m_p, value);
        break;
    case 31:
        m_shift = uint8_t(value);
        break;
    case 52:
        m_reg52 = uint8_t(value);
        break;
    case 60:
        m_reg60 = uint16_t(value);
        break;
    default:
        if (number >= 32 && number < 48) {
            m_bus->extreg_write(number & 31, value);
            break;
        }
        mb86233_log("unimplemented write_reg(%02x, %08x) (%x)\n", unsigned(number), unsigned(value),
                    unsigned(m_ppc));
        break;
    }
}
