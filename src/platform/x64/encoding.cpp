/*
 * Appends x86-64 machine code to a byte vector. Each public encoder first calls rex, so any prefix
 * comes before the opcode. It then writes the caller's opcode bytes and a ModRM byte, plus a SIB
 * byte, displacement or little-endian immediate where needed. The low three bits of a register
 * number go into ModRM or the opcode, and bit 3 goes into REX.
 */
#include "encoding.h"

namespace x64::enc {

namespace {

void rex(code& out, bool wide, int reg, int rm, bool force)
{
	// REX is 0100WRXB: W selects 64-bit operands, R extends ModRM.reg and B extends ModRM.rm or
	// the opcode register; e.g. wide with reg r10 and rm rax gives 0x4C.
	const std::uint8_t value = std::uint8_t(0x40 | (wide ? 8 : 0) | ((reg & 8) ? 4 : 0) | ((rm & 8) ? 1 : 0));
	// A bare 0x40 only changes how byte registers 4-7 are named, so it is written only when
	// forced.
	if (value != 0x40 || force)
		out.push_back(value);
}

} // namespace

void reg_reg(code& out, std::initializer_list<std::uint8_t> opcode, int reg, int rm, bool wide, bool byte_regs)
{
	rex(out, wide, reg, rm, byte_regs && ((reg & 7) >= 4 || (rm & 7) >= 4));
	out.insert(out.end(), opcode);
	out.push_back(std::uint8_t(0xC0 | (reg & 7) << 3 | (rm & 7)));
}

void reg_mem11(code& out, std::initializer_list<std::uint8_t> opcode, int reg, bool wide, bool byte_regs)
{
	rex(out, wide, reg, r11, byte_regs && (reg & 7) >= 4);
	out.insert(out.end(), opcode);
	// r11 & 7 is 3, which is neither 4 nor 5, so [r11] with mod 00 needs no SIB byte or
	// displacement; REX.B supplies the high bit.
	out.push_back(std::uint8_t((reg & 7) << 3 | (r11 & 7)));
}

void reg_mem_base(code& out, std::initializer_list<std::uint8_t> opcode, int reg, int base, std::int32_t disp,
		  bool wide, bool byte_regs)
{
	rex(out, wide, reg, base, byte_regs && (reg & 7) >= 4);
	out.insert(out.end(), opcode);
	// No displacement, 8 bits or 32; rbp and r13 have no form without one.
	const int mod = disp == 0 && (base & 7) != rbp ? 0 : disp >= -128 && disp <= 127 ? 1 : 2;
	out.push_back(std::uint8_t(mod << 6 | (reg & 7) << 3 | (base & 7)));
	// An rm field of 4 (rsp or r12) means a SIB byte follows instead of naming the register.
	if ((base & 7) == rsp)
		out.push_back(0x24); // SIB: base only
	if (mod == 1)
		out.push_back(std::uint8_t(disp));
	else if (mod == 2)
		imm32(out, std::uint32_t(disp));
}

void imm32(code& out, std::uint32_t value)
{
	for (int i = 0; i < 4; i++)
		out.push_back(std::uint8_t(value >> (8 * i)));
}

void mov_imm64(code& out, int reg, std::uint64_t value)
{
	// The register sits in the opcode's low bits, so it is passed as rm to put its bit 3 in REX.B.
	rex(out, true, 0, reg, false);
	out.push_back(std::uint8_t(0xB8 + (reg & 7)));
	for (int i = 0; i < 8; i++)
		out.push_back(std::uint8_t(value >> (8 * i)));
}

void mov_imm32(code& out, int reg, std::uint32_t value)
{
	rex(out, false, 0, reg, false);
	out.push_back(std::uint8_t(0xB8 + (reg & 7)));
	imm32(out, value);
}

} // namespace x64::enc
