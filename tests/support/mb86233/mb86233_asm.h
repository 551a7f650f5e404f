// An encoder for MB86233 instruction words, so tests and benchmarks write
// programs by name instead of by hex.
#pragma once

#include <cstdint>

namespace mb86233_asm {

// Register numbers for read_reg/write_reg and the transfer forms.
namespace reg {
constexpr unsigned r0 = 0, r1 = 1, r2 = 2, r3 = 3;
constexpr unsigned inc1 = 5, inc2 = 6, reg8 = 8, modulo = 10;
constexpr unsigned c0 = 12, c1 = 13;
constexpr unsigned a = 16, a_exp = 17, a_mant = 18;
constexpr unsigned b = 19, b_exp = 20, b_mant = 21;
constexpr unsigned d = 25, d_exp = 26, d_mant = 27;
constexpr unsigned p = 28, p_exp = 29, p_mant = 30;
constexpr unsigned shift = 31;
constexpr unsigned ext0 = 32;
constexpr unsigned reg52 = 52, reg60 = 60;
} // namespace reg

// ALU operations.
namespace alu {
constexpr unsigned none = 0, and_ = 1, or_ = 2, xor_ = 3, not_ = 4;
constexpr unsigned fcmp = 5, fadd = 6, fsub = 7, fmul = 8;
constexpr unsigned fmac_add = 9, fmac_sub = 10, fabs = 11, fadd_pd = 12, fmul_keep = 13;
constexpr unsigned itof = 14, ftoi = 15, fdiv = 16, fneg = 17;
constexpr unsigned fadd_ab = 19, fsub_ba = 20;
constexpr unsigned lsr = 22, lsl = 23, asr = 24, lsl2 = 25, iadd = 26, isub = 27;
} // namespace alu

// Branch conditions.
namespace cond {
constexpr unsigned zero = 0, not_negative = 1, zero_or_negative = 2;
constexpr unsigned ext0 = 10, ext1 = 11, ext2 = 12, ext3 = 18;
constexpr unsigned c0_running = 16, c1_running = 17, always = 22;
} // namespace cond

// Operand fields (9 bits) for address unit k with base rb and index ri.
// (a & 0x7F)
constexpr uint16_t direct(unsigned a) { return a & 0x7F; }
// (a & 0x7F) + ri + rb
constexpr uint16_t offset(unsigned a) { return 0x080 | (a & 0x7F); }
// (a & 0x7F) + ri + rb, then ri += the unit's default increment
constexpr uint16_t offset_inc(unsigned a) { return 0x100 | (a & 0x7F); }

// The indirect forms; each steps ri by `step` (-16..15) afterwards.
enum class ind : unsigned { base_index = 0, index = 1, modulo_base = 2, modulo = 3 };
constexpr uint16_t indirect(ind form, int step = 0)
{
    return uint16_t(0x180 | unsigned(form) << 5 | (unsigned(step) & 0x1F));
}

// Type 0x00 sub-operations: where A and B load from.
namespace lab_from {
constexpr unsigned ram_port = 0;    // A = data[u1 F1], B = port[u2 F2]
constexpr unsigned ram_ram_b = 3;   // A = data[u1 F1], B = data[u2 F2 + 512]
constexpr unsigned ram_b_ram = 4;   // A = data[u1 F1 + 512], B = data[u2 F2]
} // namespace lab_from

// Type 0x07 sub-operations: the transfer.
namespace mov_kind {
constexpr unsigned ram_to_port = 0;     // port[u2 F2] = data[u1 F1]
constexpr unsigned port_to_ram = 2;     // data[u2 F2] = port[u1 F1]
constexpr unsigned ram_to_ram_b = 3;    // data[u2 F2 + 512] = data[u1 F1]
constexpr unsigned ram_b_to_ram = 4;    // data[u2 F2] = data[u1 F1 + 512]
constexpr unsigned program_to_ram = 5;  // data[u2 F2] = program[u1 F1]
} // namespace mov_kind

// Type 0x07 sub-operation 7: a register g and one address through F1.
namespace mov_reg_kind {
constexpr unsigned reg_to_ram = 0;      // data[u2 F1] = g
constexpr unsigned reg_to_port = 1;     // port[u2 F1] = g
constexpr unsigned ram_b_to_reg = 2;    // g = data[u2 F1 + 512]
constexpr unsigned ram_to_reg = 3;      // g = data[u2 F1]
constexpr unsigned port_to_reg = 4;     // g = port[u2 F1]
constexpr unsigned program_to_reg = 5;  // g = program[u1 F1]
constexpr unsigned reg_to_reg = 6;      // g = register (F1 bits 0-5)
} // namespace mov_reg_kind

// Type 0x00: ALU operation with loads of A and B.
constexpr uint32_t lab(unsigned op, unsigned from, uint16_t f1, uint16_t f2)
{
    return (op & 31) << 21 | (from & 7) << 18 | (f2 & 0x1FFu) << 9 | (f1 & 0x1FFu);
}

// Type 0x07: ALU operation with one transfer.
constexpr uint32_t mov(unsigned op, unsigned kind, uint16_t f1, uint16_t f2)
{
    return 0x07u << 26 | (op & 31) << 21 | (kind & 7) << 18 | (f2 & 0x1FFu) << 9 | (f1 & 0x1FFu);
}

constexpr uint32_t mov_reg(unsigned op, unsigned kind, unsigned g, uint16_t f1)
{
    return 0x07u << 26 | (op & 31) << 21 | 7u << 18 | (kind & 7) << 15 | (g & 63) << 9 |
           (f1 & 0x1FFu);
}

// Type 0x0D: the control word (subtype 5).
constexpr uint32_t control(uint16_t value, unsigned sub = 5)
{
    return 0x0Du << 26 | (sub & 7) << 17 | value;
}

// Type 0x0E: 24-bit immediate into A, B, D (sign-extended) or P's low bits.
namespace imm_to {
constexpr unsigned p_low = 0, a = 1, b = 2, d = 3;
}
constexpr uint32_t immediate(unsigned to, int32_t value)
{
    return 0x0Eu << 26 | (to & 3) << 24 | (uint32_t(value) & 0xFFFFFF);
}

// Type 0x0F: ALU operation; subtype 0 may clear A, B and D first.
constexpr uint32_t alu_op(unsigned op, unsigned sub = 1, uint32_t low = 0)
{
    return 0x0Fu << 26 | (op & 31) << 20 | (sub & 7) << 17 | (low & 0x1FFFF);
}
constexpr uint32_t clear_then(unsigned op, bool a, bool b, bool d)
{
    return alu_op(op, 0, (a ? 4u : 0) | (b ? 8u : 0) | (d ? 16u : 0));
}
constexpr uint32_t nop() { return alu_op(alu::none); }

// The next instruction runs `count` times (0 means 256).
constexpr uint32_t repeat(unsigned count) { return alu_op(0, 2, count & 0x7FFF); }
constexpr uint32_t repeat_reg(unsigned number) { return alu_op(0, 2, 0x8000 | (number & 63)); }

// Types 0x10-0x1F: register 16-31 = 24-bit value sign-extended.
constexpr uint32_t load_reg(unsigned number, int32_t value)
{
    return 0x40000000u | ((number - 16) & 15) << 24 | (uint32_t(value) & 0xFFFFFF);
}

// Branches: type 0x2F acts when the condition holds, 0x3F when it does not.
constexpr uint32_t branch(bool when_true, unsigned c, unsigned sub, uint32_t low)
{
    return (when_true ? 0x2Fu : 0x3Fu) << 26 | (c & 31) << 20 | (sub & 7) << 17 | (low & 0xFFFF);
}
constexpr uint32_t jump(unsigned c, uint16_t target) { return branch(true, c, 0, target); }
constexpr uint32_t jump_unless(unsigned c, uint16_t target) { return branch(false, c, 0, target); }
constexpr uint32_t jump_data(unsigned c, uint16_t f1) { return branch(true, c, 1, f1 & 0x1FFu); }
constexpr uint32_t jump_reg(unsigned c, unsigned number) { return branch(true, c, 1, 0x4000 | (number & 63)); }
constexpr uint32_t call(unsigned c, uint16_t target) { return branch(true, c, 2, target); }
constexpr uint32_t call_data(unsigned c, uint16_t f1) { return branch(true, c, 3, f1 & 0x1FFu); }
constexpr uint32_t ret(unsigned c = cond::always) { return branch(true, c, 5, 0); }
constexpr uint32_t load_via_branch(unsigned c, unsigned g, uint16_t f1)
{
    return branch(true, c, 6, (g & 63) << 9 | (f1 & 0x1FFu));
}

} // namespace mb86233_asm
