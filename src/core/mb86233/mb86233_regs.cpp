// The register file as the register-number operands see it (numbers modulo
// 64). The exponent and mantissa views of A, B, D and P split a float into
// bits 23-30 and sign + bits 0-22.
#include "mb86233.h"
#include "mb86233_log.h"

namespace {

// These are the exponent bits 23-30 of an IEEE single.
constexpr uint32_t exponent_bits = 0x7F800000;

// Returns the biased exponent, 0-255, unsigned.
uint32_t exponent_of(uint32_t r)
{
    return (r >> 23) & 0xFF;
}

// The sign spread over the exponent field, so the word reads as a signed
// fixed-point mantissa.
uint32_t mantissa_of(uint32_t r)
{
    // Example: 0xC0400000 (-3.0) reads as 0xFFC00000, and 0x40400000 reads as 0x00400000.
    return (r & 0x80000000) ? (r | exponent_bits) : (r & ~exponent_bits);
}

void set_exponent(uint32_t &r, uint32_t value)
{
    // Only the low 8 bits of value are used; the sign and fraction are kept.
    r = (r & ~exponent_bits) | ((value & 0xFF) << 23);
}

void set_mantissa(uint32_t &r, uint32_t value)
{
    // Bit 23 of value becomes the sign and bits 0-22 the fraction. This inverts mantissa_of, so
    // 0xFFC00000 restores sign 1 and fraction 0x400000.
    r = (r & exponent_bits) | ((value & 0x800000) << 8) | (value & 0x7FFFFF);
}

// A, B, D and P each take three numbers: the whole word, its exponent and
// its mantissa.
enum class part { whole, exponent, mantissa };

struct float_view_t {
    uint32_t *reg;
    part what;
};

float_view_t float_view(mb86233_cpu &c, int number)
{
    // The part is the offset from the first number. For example, 16 is all of A, 17 its exponent
    // and 18 its mantissa.
    auto at = [&](uint32_t &reg, int first) { return float_view_t{&reg, part(number - first)}; };
    switch (number) {
    case 16: case 17: case 18:
        return at(c.m_a, 16);
    case 19: case 20: case 21:
        return at(c.m_b, 19);
    case 25: case 26: case 27:
        return at(c.m_d, 25);
    case 28: case 29: case 30:
        return at(c.m_p, 28);
    default:
        return {nullptr, part::whole};
    }
}

} // namespace

uint32_t mb86233_cpu::read_reg(int number)
{
    number &= 63;
    // The float views are checked first, so numbers 16-21 and 25-30 never reach the switch below.
    if (const float_view_t v = float_view(*this, number); v.reg) {
        switch (v.what) {
        case part::whole:
            return *v.reg;
        case part::exponent:
            return exponent_of(*v.reg);
        default:
            return mantissa_of(*v.reg);
        }
    }
    switch (number) {
    case 0: case 1: case 2: case 3:
        return m_ar[number];
    case 12:
        return m_c0;
    case 13:
        return m_c1;
    case 31:
        return m_shift;
    case 52:
        return m_reg52;
    default:
        // Numbers 32-47 reach the bus as 0-15; for example, 40 becomes 8.
        if (number >= 32 && number < 48)
            return m_bus->extreg_read(number & 31);
        // Numbers 5, 6, 8, 10 and 60 can be written but have no case here, so they are logged and
        // read as 0.
        mb86233_log("unimplemented read_reg(%02x) (%x)\n", unsigned(number), unsigned(m_ppc));
        return 0;
    }
}

void mb86233_cpu::write_reg(int number, uint32_t value)
{
    number &= 63;
    if (const float_view_t v = float_view(*this, number); v.reg) {
        switch (v.what) {
        case part::whole:
            *v.reg = value;
            break;
        case part::exponent:
            set_exponent(*v.reg, value);
            break;
        default:
            set_mantissa(*v.reg, value);
            break;
        }
        return;
    }
    switch (number) {
    case 0: case 1: case 2: case 3:
        // The value is cut to 16 bits.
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
        // Example: value 2 gives a mask of (8 << 2) - 1 = 31, and 7 gives 1023; only the low 3
        // bits count.
        m_modulo_exp = uint8_t(value & 7);
        m_modulo_mask = uint16_t((8 << m_modulo_exp) - 1);
        break;
    case 12:
        m_c0 = uint8_t(value);
        // The done bit follows the new value, so writing 1 ends the loop condition at once.
        m_st = m_c0 == 1 ? (m_st | st_c0_done) : (m_st & ~st_c0_done);
        break;
    case 13:
        m_c1 = uint8_t(value);
        m_st = m_c1 == 1 ? (m_st | st_c1_done) : (m_st & ~st_c1_done);
        break;
    case 15:
        // Writes to 15 are dropped without a log entry.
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
