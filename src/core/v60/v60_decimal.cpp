// Packed decimal (59): add, subtract and reverse subtract of one BCD byte
// with carry, and conversions between a packed byte and two zoned bytes.
// Z is only ever cleared, so a chain over several bytes that starts with
// Z = 1 ends with Z = 1 only when every result byte was zero and none carried.
// The arithmetic is in 8 bits with the digits as they are; digits above 9 give
// open results but never stop.
#include "v60_cpu.h"

#include <cstdint>

namespace {

using u32 = v60_cpu::u32;
using u8 = v60_cpu::u8;

u8 bcd_value(u32 packed) { return u8((packed >> 4 & 0xF) * 10 + (packed & 0xF)); }
u8 bcd_packed(u8 value) { return u8((value / 10) << 4 | (value % 10)); }

struct decimal_result {
	u8 value;
	bool carry;
};

decimal_result add_decimal(u8 d, u8 s, u8 c)
{
	const u8 r = u8(d + s + c);
	return r > 99 ? decimal_result{u8(r - 100), true} : decimal_result{r, false};
}

// Borrows below zero; for valid operands every difference fits a signed byte.
decimal_result subtract_decimal(u8 minuend, u8 subtrahend)
{
	const int8_t r = int8_t(u8(minuend - subtrahend));
	return r < 0 ? decimal_result{u8(r + 100), true} : decimal_result{u8(r), false};
}

// A byte destination: a register's low byte or a memory byte.
void write_byte_target(v60_cpu &cpu, u8 value)
{
	if (cpu.m_op2_reg)
		cpu.operand_reg(cpu.m_op2) = (cpu.operand_reg(cpu.m_op2) & ~0xFFu) | value;
	else
		cpu.m_program->write8(cpu.m_op2, value);
}

// Field 1 a byte value, field 2 a byte destination, L a pattern byte.
enum class decimal_op { add, subtract, subtract_reverse };

u32 arithmetic(v60_cpu &cpu, decimal_op op)
{
	cpu.decode_operands_length(&v60_cpu::read_am, 0, &v60_cpu::read_am_address, 0);
	const u8 s = u8(cpu.m_op1);
	if (cpu.m_len1 != 0) {
		static const char *const formats[] = {"ADDDC %x (pat: %x)\n", "SUBDC %x (pat: %x)\n",
						      "SUBRDC %x (pat: %x)\n"};
		v60_debug_log(formats[int(op)], unsigned(s), unsigned(cpu.m_len1));
	}
	const u8 d = cpu.m_op2_reg ? u8(cpu.operand_reg(cpu.m_op2)) : cpu.m_program->read8(cpu.m_op2);
	const u8 c = cpu.m_cy ? 1 : 0;
	decimal_result r{};
	switch (op) {
	case decimal_op::add: r = add_decimal(bcd_value(d), bcd_value(s), c); break;
	case decimal_op::subtract: r = subtract_decimal(bcd_value(d), u8(bcd_value(s) + c)); break;
	case decimal_op::subtract_reverse: r = subtract_decimal(u8(bcd_value(s) - c), bcd_value(d)); break;
	}
	const u8 packed = bcd_packed(r.value);
	write_byte_target(cpu, packed);
	cpu.m_cy = r.carry;
	if (r.carry || packed != 0)
		cpu.m_z = 0;
	return 3 + cpu.m_oplength1 + cpu.m_oplength2;
}

} // namespace

v60_cpu::u32 v60_cpu::op_adddc() { return arithmetic(*this, decimal_op::add); }
v60_cpu::u32 v60_cpu::op_subdc() { return arithmetic(*this, decimal_op::subtract); }
v60_cpu::u32 v60_cpu::op_subrdc() { return arithmetic(*this, decimal_op::subtract_reverse); }

// Packed to zoned: the tens digit goes to the first (low) byte. A zone taken
// from a register is ORed in whole, as the rule reads.
v60_cpu::u32 v60_cpu::op_cvtd_pz()
{
	decode_operands_length(&v60_cpu::read_am, 0, &v60_cpu::read_am_address, 1);
	const u32 s = m_op1 & 0xFF, z = m_len1;
	const u16 h = u16((z | z << 8) | (s >> 4) | (s & 0xF) << 8);
	if (m_op2_reg)
		operand_reg(m_op2) = (operand_reg(m_op2) & ~0xFFFFu) | h;
	else
		m_program->write16(m_op2, h);
	if (s != 0)
		m_z = 0;
	return 3 + m_oplength1 + m_oplength2;
}

// Zoned to packed: bad zones and digits are only logged; the low nibbles go
// through as they are.
v60_cpu::u32 v60_cpu::op_cvtd_zp()
{
	decode_operands_length(&v60_cpu::read_am, 1, &v60_cpu::read_am_address, 0);
	const u32 h = m_op1 & 0xFFFF, zone = m_len1 >> 4 & 0xF;
	const u32 first = h & 0xF, second = h >> 8 & 0xF;
	if ((h >> 4 & 0xF) != zone || (h >> 12 & 0xF) != zone)
		v60_debug_log("CVTD.ZP Decimal exception #1!\n");
	if (first > 9 || second > 9)
		v60_debug_log("CVTD.ZP Decimal exception #2!\n");
	const u8 packed = u8(first << 4 | second);
	write_byte_target(*this, packed);
	if (packed != 0)
		m_z = 0;
	return 3 + m_oplength1 + m_oplength2;
}
