/*
 * Turns V60 addressing modes and instruction formats into bytes in two layers. Each operand
 * builder except raw makes a field whose first byte packs a 3-bit group into bits 7-5 and a
 * register or sub-mode into bits 4-0, followed by any displacement, address or immediate in
 * little-endian order, and keeps the mode's m bit beside the bytes. The format and family
 * functions then put those m bits into the instruction's second byte, or into the opcode's low bit
 * for format III, and append the fields in order. Out-of-range registers, groups, widths, sizes
 * and quick values throw std::invalid_argument.
 */
#include "v60_encoder.h"

#include <stdexcept>

namespace v60_asm {

namespace {

// A byte at a time: GCC 12 misreads vector::insert of short vectors as out of bounds.
void append(bytes &b, const bytes &more)
{
	for (uint8_t x : more)
		b.push_back(x);
}

void append(bytes &b, const operand &f) { append(b, f.field); }

// Appends width / 8 bytes, low byte first: put(b, 0x1234, 16) adds 34 12, and higher bits are
// dropped.
void put(bytes &b, uint32_t value, int width)
{
	for (int i = 0; i < width / 8; i++)
		b.push_back(uint8_t(value >> (8 * i)));
}

// Group in bits 7-5, register or sub-mode in bits 4-0: mode_byte(3, 5) is 0x65.
uint8_t mode_byte(int field, int low5)
{
	if (field < 0 || field > 7 || low5 < 0 || low5 > 31)
		throw std::invalid_argument("v60_asm: mode field or register out of range");
	return uint8_t(field << 5 | low5);
}

// The index serves as the group for Disp[R] and as the step added to the base codes of the other
// displacement modes.
int width_index(int width)
{
	switch (width) {
	case 8: return 0;
	case 16: return 1;
	case 32: return 2;
	}
	throw std::invalid_argument("v60_asm: displacement width must be 8, 16 or 32");
}

operand with_disp(uint8_t first, bool m, int32_t disp, int width)
{
	// A displacement too wide for its field is truncated: -2 at 8 bits becomes FE.
	operand o{{first}, m};
	put(o.field, uint32_t(disp), width);
	return o;
}

operand indexed(uint8_t first, uint8_t second, int32_t disp, int width)
{
	// The index register's group-6 byte comes first and the base mode second, and the field is
	// always m = 1; width 0 adds no displacement.
	operand o{{first, second}, true};
	if (width)
		put(o.field, uint32_t(disp), width);
	return o;
}

} // namespace

// disp_r(2, 0x10, 8) encodes as 02 10.
operand disp_r(int r, int32_t d, int w) { return with_disp(mode_byte(width_index(w), r), false, d, w); }
// Same byte as reg(r); only the m bit tells [R] from R, as it tells [Disp8[R]] from [R+].
operand reg_indirect(int r) { return {{mode_byte(3, r)}, false}; }
operand disp_indirect_r(int r, int32_t d, int w) { return with_disp(mode_byte(4 + width_index(w), r), false, d, w); }

operand dbl_disp_r(int r, int32_t d1, int32_t d2, int w)
{
	operand o = with_disp(mode_byte(width_index(w), r), true, d1, w);
	put(o.field, uint32_t(d2), w);
	return o;
}

operand reg(int r) { return {{mode_byte(3, r)}, true}; }
operand autoinc(int r) { return {{mode_byte(4, r)}, true}; }
operand autodec(int r) { return {{mode_byte(5, r)}, true}; }

operand disp_r_indexed(int b, int x, int32_t d, int w)
{
	return indexed(mode_byte(6, x), mode_byte(width_index(w), b), d, w);
}

operand reg_indirect_indexed(int b, int x) { return indexed(mode_byte(6, x), mode_byte(3, b), 0, 0); }

operand disp_indirect_r_indexed(int b, int x, int32_t d, int w)
{
	return indexed(mode_byte(6, x), mode_byte(4 + width_index(w), b), d, w);
}

operand imm_quick(int v)
{
	if (v < 0 || v > 15)
		throw std::invalid_argument("v60_asm: quick immediate must be 0-15");
	return {{mode_byte(7, v)}, false};
}

// Group-7 sub-modes in the low five bits: 16-18 PC displacement, 19 direct, 20 immediate, 24-26
// PC-indirect, 27 direct deferred and 28-30 double displacement, each width step adding one.
operand disp_pc(int32_t d, int w) { return with_disp(mode_byte(7, 16 + width_index(w)), false, d, w); }
operand direct(uint32_t a) { return with_disp(mode_byte(7, 19), false, int32_t(a), 32); }

operand imm(uint32_t v, int size)
{
	if (size < 0 || size > 2)
		throw std::invalid_argument("v60_asm: immediate size must be 0-2");
	// Size codes 0, 1 and 2 become 8, 16 and 32-bit immediates, and the value is truncated to that
	// width.
	return with_disp(mode_byte(7, 20), false, int32_t(v), 8 << size);
}

operand disp_indirect_pc(int32_t d, int w) { return with_disp(mode_byte(7, 24 + width_index(w)), false, d, w); }
operand direct_deferred(uint32_t a) { return with_disp(mode_byte(7, 27), false, int32_t(a), 32); }

operand dbl_disp_pc(int32_t d1, int32_t d2, int w)
{
	operand o = with_disp(mode_byte(7, 28 + width_index(w)), false, d1, w);
	put(o.field, uint32_t(d2), w);
	return o;
}

operand disp_pc_indexed(int x, int32_t d, int w)
{
	// 0x10 | index equals the 16 + index of the plain PC modes, here placed after an index byte.
	return indexed(mode_byte(6, x), mode_byte(7, 0x10 | width_index(w)), d, w);
}

operand direct_indexed(int x, uint32_t a) { return indexed(mode_byte(6, x), mode_byte(7, 0x13), int32_t(a), 32); }

operand disp_indirect_pc_indexed(int x, int32_t d, int w)
{
	return indexed(mode_byte(6, x), mode_byte(7, 0x18 | width_index(w)), d, w);
}

operand direct_deferred_indexed(int x, uint32_t a)
{
	return indexed(mode_byte(6, x), mode_byte(7, 0x1B), int32_t(a), 32);
}

operand raw(std::initializer_list<uint8_t> field, bool m) { return {bytes(field), m}; }

bytes format1(uint8_t opcode, int r, bool reg_is_second, const operand &f)
{
	// Second byte: m in bit 6, the register-second flag in bit 5 and the register in bits 4-0, so
	// format1(op, 3, true, reg(4)) gives op, 63, 64.
	bytes b{opcode, uint8_t((f.m ? 0x40 : 0) | (reg_is_second ? 0x20 : 0) | mode_byte(0, r))};
	append(b, f);
	return b;
}

bytes format2(uint8_t opcode, const operand &op1, const operand &op2)
{
	// Bit 7 marks format II; bits 6 and 5 carry the two fields' m bits.
	bytes b{opcode, uint8_t(0x80 | (op1.m ? 0x40 : 0) | (op2.m ? 0x20 : 0))};
	append(b, op1);
	append(b, op2);
	return b;
}

bytes format3(uint8_t opcode, const operand &f)
{
	// An odd opcode is forced even before m goes into bit 0.
	bytes b{uint8_t((opcode & 0xFE) | (f.m ? 1 : 0))};
	append(b, f);
	return b;
}

bytes single(uint8_t opcode) { return {opcode}; }

// Bit 7 marks a register, leaving 0-127 for literal lengths.
uint8_t len_reg(int r) { return uint8_t(0x80 | mode_byte(0, r)); }

namespace {

bytes family_head(uint8_t family, uint8_t subop, const operand &f1, const operand &f2)
{
	return {family, uint8_t((subop & 0x1F) | (f1.m ? 0x40 : 0) | (f2.m ? 0x20 : 0))};
}


} // namespace

bytes two_fields(uint8_t family, uint8_t subop, const operand &f1, const operand &f2)
{
	bytes b = family_head(family, subop, f1, f2);
	append(b, f1);
	append(b, f2);
	return b;
}

bytes layout_a(uint8_t family, uint8_t subop, const operand &f1, uint8_t l1, const operand &f2, uint8_t l2)
{
	bytes b = family_head(family, subop, f1, f2);
	append(b, f1);
	b.push_back(l1);
	append(b, f2);
	b.push_back(l2);
	return b;
}

bytes layout_b2(uint8_t family, uint8_t subop, const operand &f1, uint8_t l, const operand &f2)
{
	bytes b = family_head(family, subop, f1, f2);
	append(b, f1);
	b.push_back(l);
	append(b, f2);
	return b;
}

bytes layout_c(uint8_t family, uint8_t subop, const operand &f1, const operand &f2, uint8_t l)
{
	bytes b = two_fields(family, subop, f1, f2);
	b.push_back(l);
	return b;
}

bytes branch8(uint8_t opcode, int8_t d) { return {opcode, uint8_t(d)}; }

// Little-endian after the opcode, so -3 gives FD FF.
bytes branch16(uint8_t opcode, int16_t d) { return {opcode, uint8_t(d), uint8_t(uint16_t(d) >> 8)}; }

bytes decrement_branch(uint8_t opcode, int condition, int r, int16_t d)
{
	// The condition takes bits 7-5 of the register byte, so it is range-checked like a mode group
	// (0-7).
	return {opcode, mode_byte(condition, r), uint8_t(d), uint8_t(uint16_t(d) >> 8)};
}

bytes join(std::initializer_list<bytes> parts)
{
	bytes out;
	for (const bytes &p : parts)
		append(out, p);
	return out;
}

} // namespace v60_asm
