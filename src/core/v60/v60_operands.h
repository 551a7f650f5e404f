// Helpers the instruction families share: operands named by address or
// register number, the flag bytes, the stack and the exception vectors.
#pragma once

#include "v60_alu.h"
#include "v60_cpu.h"

namespace v60_ops {

using u8 = v60_cpu::u8;
using u16 = v60_cpu::u16;
using u32 = v60_cpu::u32;

// One addressing-mode field at modeaddr: returns its length and stores the
// decoder's result and register flag.
u32 decode_field(v60_cpu &c, v60_cpu::instruction_handler decoder, u8 size, u8 modebit, u32 modeaddr, u32 &op,
		 u8 &is_reg);

// Size code of a width.
template <class T>
constexpr u8 size_of = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : 2;

// An operand the address decoder produced: a register's low bits when its
// register flag is set, else memory through the program space.
template <class T>
T load(v60_cpu &c, u32 operand, u8 is_reg)
{
	if (is_reg)
		return T(c.operand_reg(operand));
	if constexpr (sizeof(T) == 1)
		return c.m_program->read8(operand);
	else if constexpr (sizeof(T) == 2)
		return c.m_program->read16(operand);
	else
		return c.m_program->read32(operand);
}

template <class T>
void store(v60_cpu &c, u32 operand, u8 is_reg, T value)
{
	if (is_reg) {
		u32 &r = c.operand_reg(operand);
		if constexpr (sizeof(T) == 4)
			r = value;
		else
			r = (r & ~u32(T(~T(0)))) | value;
	} else if constexpr (sizeof(T) == 1) {
		c.m_program->write8(operand, value);
	} else if constexpr (sizeof(T) == 2) {
		c.m_program->write16(operand, value);
	} else {
		c.m_program->write32(operand, value);
	}
}

// The write decoder's input for a width.
template <class T>
void set_write_value(v60_cpu &c, T value)
{
	if constexpr (sizeof(T) == 1)
		c.m_amwrite8 = value;
	else if constexpr (sizeof(T) == 2)
		c.m_amwrite16 = value;
	else
		c.m_amwrite32 = value;
}

// The second register of a pair: n + 1, so R31's partner is PC.
inline u32 &pair_high(v60_cpu &c, u32 n)
{
	return c.m_reg[(n & 0x1F) + 1];
}

// Flag bytes as 0 or 1.
template <class T>
void set_flags(v60_cpu &c, const v60_alu::result_t<T> &f)
{
	c.m_cy = f.cy;
	c.m_ov = f.ov;
	c.m_s = f.s;
	c.m_z = f.z;
}

template <class T>
void set_flags_keep_cy(v60_cpu &c, const v60_alu::result_t<T> &f)
{
	c.m_ov = f.ov;
	c.m_s = f.s;
	c.m_z = f.z;
}

inline void normalize_flags(v60_cpu &c)
{
	c.m_cy = c.m_cy != 0;
	c.m_ov = c.m_ov != 0;
	c.m_s = c.m_s != 0;
	c.m_z = c.m_z != 0;
}

inline bool condition(v60_cpu &c, unsigned code)
{
	return v60_alu::condition(code, c.m_cy, c.m_ov, c.m_s, c.m_z);
}

// Length of a format I/II instruction once both operands are decoded.
inline u32 length(const v60_cpu &c)
{
	return c.m_oplength1 + c.m_oplength2 + 2;
}

// Read-modify-write of formats I and II: operand 1 a value of src_size,
// operand 2 the destination. The destination is read once here...
template <class T>
T decode_modify(v60_cpu &c, u8 src_size)
{
	c.decode_operands(&v60_cpu::read_am, src_size, &v60_cpu::read_am_address, size_of<T>);
	return load<T>(c, c.m_op2, c.m_op2_reg);
}

// ...and written once here.
template <class T>
u32 finish_modify(v60_cpu &c, T result)
{
	store<T>(c, c.m_op2, c.m_op2_reg, result);
	return length(c);
}

// The whole shape: f(dst, operand 1) gives the new destination.
template <class T, class F>
u32 modify(v60_cpu &c, u8 src_size, F f)
{
	const T dst = decode_modify<T>(c, src_size);
	return finish_modify<T>(c, T(f(dst, c.m_op1)));
}

// Format III: the operand field at PC + 1, its m bit the opcode's low bit.
inline void format3_setup(v60_cpu &c, u8 size)
{
	c.m_modeaddr = c.pc() + 1;
	c.m_modebit = c.m_bus->read8(c.pc()) & 1;
	c.m_opsize = size;
}

inline void push32(v60_cpu &c, u32 value)
{
	c.sp() -= 4;
	c.m_program->write32(c.sp(), value);
}

inline u32 pop32(v60_cpu &c)
{
	const u32 value = c.m_program->read32(c.sp());
	c.sp() += 4;
	return value;
}

// Entry n of the vector table at SBR's 4 KB page.
inline u32 vector_entry(v60_cpu &c, u32 n)
{
	return c.m_program->read32(((c.m_reg[v60_cpu::reg_sbr] & 0xFFFFF000) + 4 * n) & 0xFFFFFF);
}

// A software exception's PSW: EL as given, IE and bits 16, 17, 27, 29
// cleared, bit 31 set, IS kept; returns the packed PSW from before.
inline u32 software_exception_psw(v60_cpu &c, u32 level)
{
	const u32 old = c.pack_psw();
	c.write_psw((((level << v60_cpu::psw_el_shift) | (old & 0xFCFFFFFF)) & 0xD7F8FFFF) | 0x80000000);
	return old;
}

} // namespace v60_ops
