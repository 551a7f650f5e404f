// The instruction types other than branches: ALU operations with loads or a
// transfer, the control word, immediates and register loads.
#include "mb86233.h"
#include "mb86233_log.h"

namespace {

using endpoint_t = mb86233_cpu::endpoint_t;
using space = endpoint_t::space;

// Example: 0x00800000 becomes 0xFF800000, and 0x007FFFFF is unchanged.
uint32_t sign_extend_24(uint32_t w)
{
    return uint32_t(int32_t(w << 8) >> 8);
}

// Bits 0-8 hold the operand form that address() decodes.
uint16_t field1(uint32_t w)
{
    return w & 0x1FF;
}

// Bits 9-17 hold the second operand form.
uint16_t field2(uint32_t w)
{
    return (w >> 9) & 0x1FF;
}

// The offset is added after the address unit has formed the address, and the sum wraps in 16 bits.
endpoint_t data(int unit, uint16_t field, uint16_t offset = 0)
{
    return {space::data, uint8_t(unit), field, offset};
}

endpoint_t port(int unit, uint16_t field)
{
    return {space::port, uint8_t(unit), field, 0};
}

endpoint_t program(int unit, uint16_t field)
{
    return {space::program, uint8_t(unit), field, 0};
}

// The register number is kept in `unit`, reduced modulo 64; field and offset stay unused.
endpoint_t reg(uint32_t number)
{
    return {space::reg, uint8_t(number & 63), 0, 0};
}

// With both ends set to nowhere, transfer skips the load and the store, so only the ALU steps run.
constexpr endpoint_t nowhere = {space::none, 0, 0, 0};

} // namespace

// Only data addresses take the offset. Port and program addresses are the unit's address alone.
uint32_t mb86233_cpu::load(const endpoint_t &from)
{
    switch (from.where) {
    case space::data:
        return m_bus->data_read(uint16_t(address(from.unit, from.field) + from.offset));
    case space::port:
        return m_bus->io_read(address(from.unit, from.field));
    case space::program:
        return m_bus->fetch(address(from.unit, from.field));
    case space::reg:
        return read_reg(from.unit);
    default:
        return 0;
    }
}

// A program endpoint falls to the default case and stores nothing.
void mb86233_cpu::store(const endpoint_t &to, uint32_t value)
{
    switch (to.where) {
    case space::data:
        m_bus->data_write(uint16_t(address(to.unit, to.field) + to.offset), value);
        break;
    case space::port:
        m_bus->io_write(address(to.unit, to.field), value);
        break;
    case space::reg:
        write_reg(to.unit, value);
        break;
    default:
        break;
    }
}

// The order of one transfer: ALU pre, the read (which may stall), the read's
// post-modify, the integer ALU post, the write with its post-modify, the
// float ALU post.
void mb86233_cpu::transfer(uint32_t alu_op, const endpoint_t &from, const endpoint_t &to)
{
    // The ALU reads A, B, D and P before this transfer changes any of them.
    alu_pre(alu_op);
    uint32_t value = 0;
    if (from.where != space::none) {
        value = load(from);
        // A stall returns before any post-modify or ALU post, so the retry sees the same
        // registers.
        if (m_stalling)
            return;
        // A register endpoint has no address unit, because its `unit` holds a register number.
        if (from.where != space::reg)
            post_modify(from.unit, from.field);
    }
    // The integer post runs before the store, so a store to register 25 (all of D) overwrites an
    // integer result. A float result is stored after the store and wins over it.
    alu_post_int();
    if (to.where != space::none) {
        store(to, value);
        if (to.where != space::reg)
            post_modify(to.unit, to.field);
    }
    alu_post_float();
}

// Loads A through unit 0 and B through unit 1, while the ALU op in bits 21-25 runs on the old
// values.
void mb86233_cpu::op_lab(uint32_t w)
{
    const uint16_t f1 = field1(w);
    const uint16_t f2 = field2(w);
    endpoint_t from_a, from_b;
    switch (sub_bits(w)) {
    case 0:
    case 1:
        from_a = data(0, f1);
        from_b = port(1, f2);
        break;
    case 3:
        from_a = data(0, f1);
        from_b = data(1, f2, 512);
        break;
    case 4:
        from_a = data(0, f1, 512);
        from_b = data(1, f2);
        break;
    // Subtypes 2, 5, 6 and 7 run the ALU without loading.
    default:
        alu_pre((w >> 21) & 31);
        mb86233_log("unhandled lab subop %x\n", unsigned(sub_bits(w)));
        mb86233_log("%x\n", unsigned(m_ppc));
        alu_post_int();
        alu_post_float();
        return;
    }
    // Both loads happen before any post-modify or register write. If the second load stalls,
    // nothing has changed and the first read repeats on the retry.
    alu_pre((w >> 21) & 31);
    const uint32_t a = load(from_a);
    if (m_stalling)
        return;
    const uint32_t b = load(from_b);
    if (m_stalling)
        return;
    post_modify(0, f1);
    post_modify(1, f2);
    m_a = a;
    m_b = b;
    alu_post_int();
    alu_post_float();
}

// Bits 18-20 pick the pair. The source uses F1 and the destination uses F2.
void mb86233_cpu::op_mov(uint32_t w)
{
    const uint32_t op = (w >> 21) & 31;
    const uint16_t f1 = field1(w);
    const uint16_t f2 = field2(w);
    switch (sub_bits(w)) {
    case 0:
    case 1:
        transfer(op, data(0, f1), port(1, f2));
        break;
    case 2:
        transfer(op, port(0, f1), data(1, f2));
        break;
    case 3:
        transfer(op, data(0, f1), data(1, f2, 512));
        break;
    case 4:
        transfer(op, data(0, f1, 512), data(1, f2));
        break;
    case 5:
        transfer(op, program(0, f1), data(1, f2));
        break;
    case 6:
        mb86233_log("unhandled ld/mov subop %x (%x)\n", 6u, unsigned(m_ppc));
        transfer(op, nowhere, nowhere);
        break;
    default:
        op_mov_reg(w);
        break;
    }
}

// Transfers between a register (bits 9-14) and one address, all through F1.
void mb86233_cpu::op_mov_reg(uint32_t w)
{
    // This is reached through subtype 7, with bits 15-17 choosing the form. Every address uses
    // unit 1, except the program read, which uses unit 0.
    const uint32_t op = (w >> 21) & 31;
    const uint16_t f1 = field1(w);
    const uint32_t g = (w >> 9) & 63;
    switch ((w >> 15) & 7) {
    case 0:
        transfer(op, reg(g), data(1, f1));
        break;
    case 1:
        transfer(op, reg(g), port(1, f1));
        break;
    case 2:
        transfer(op, data(1, f1, 512), reg(g));
        break;
    case 3:
        transfer(op, data(1, f1), reg(g));
        break;
    case 4:
        transfer(op, port(1, f1), reg(g));
        break;
    case 5:
        transfer(op, program(0, f1), reg(g));
        break;
    case 6:
        // The source register number in bits 0-5 overlaps F1.
        transfer(op, reg(w & 63), reg(g));
        break;
    default:
        mb86233_log("unhandled ld/mov subop 7/%x (%x)\n", 7u, unsigned(m_ppc));
        transfer(op, nowhere, nowhere);
        break;
    }
}

void mb86233_cpu::op_control(uint32_t w)
{
    // Only subtype 5 acts. Its low 16 bits become m_control, whose bits 1-2 set the rounding used
    // by float_to_int.
    const uint32_t sub = (w >> 17) & 7;
    if (sub == 5)
        m_control = uint16_t(w);
    else
        mb86233_log("unimplemented opcode 0d/%x (%x)\n", unsigned(sub), unsigned(m_ppc));
}

void mb86233_cpu::op_immediate(uint32_t w)
{
    // Bits 24-25 pick the target. Target 0 replaces only the low 24 bits of P, unextended, and
    // keeps P's top byte.
    const uint32_t value = sign_extend_24(w);
    switch ((w >> 24) & 3) {
    case 0:
        m_p = (m_p & 0xFF000000) | (w & 0x00FFFFFF);
        break;
    case 1:
        m_a = value;
        break;
    case 2:
        m_b = value;
        break;
    default:
        m_d = value;
        break;
    }
}

// Type 0x0F stores only integer ALU results; a float result computed here is
// not stored.
void mb86233_cpu::op_alu(uint32_t w)
{
    // This type takes its ALU op from bits 20-24, not 21-25 as the other types do.
    const uint32_t sub = (w >> 17) & 7;
    alu_pre((w >> 20) & 31);
    switch (sub) {
    case 0:
        // The clears come after the pre step, so the ALU has already used the old values. The
        // integer post can then overwrite the cleared D.
        if (w & 4)
            m_a = 0;
        if (w & 8)
            m_b = 0;
        if (w & 16)
            m_d = 0;
        alu_post_int();
        break;
    case 1:
    case 3:
        alu_post_int();
        break;
    case 2: {
        // Bit 15 takes the count from the register in bits 0-5; otherwise the count is the word's
        // low byte. Example: a count of 3 makes execute run the next instruction three times.
        const uint32_t count = (w & 0x8000) ? read_reg(w & 63) : w;
        if (m_stalling)
            return;
        m_repeat = uint8_t(count);  // 0 runs the next instruction 256 times
        break;
    }
    default:
        mb86233_log("unimplemented opcode 0f/%x (%x)\n", unsigned(sub), unsigned(m_ppc));
        alu_post_int();
        break;
    }
}

void mb86233_cpu::op_load_reg(uint32_t w)
{
    // Bits 24-27 give registers 16-31. Example: 0x4C000000 is type 0x13, has 0xC in bits 24-27,
    // and writes register 28, all of P.
    write_reg(16 + ((w >> 24) & 15), sign_extend_24(w));
}

void mb86233_cpu::op_unknown(uint32_t w)
{
    // Nothing else happens, so the word acts as a no-op that still costs one cycle in execute.
    mb86233_log("unimplemented opcode type %02x (%x)\n", unsigned(w >> 26), unsigned(m_ppc));
}
