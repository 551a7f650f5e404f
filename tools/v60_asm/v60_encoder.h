// V60 instruction encoder for the synthetic set's program, the tests, the
// disassembler and the recompiler: addressing-mode fields for every mode and
// the instruction formats around them. Displacement widths are given in bits
// (8, 16, 32); immediate sizes as the core's size codes (0 byte, 1 halfword,
// 2 word).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace v60_asm {

using bytes = std::vector<uint8_t>;

// One addressing-mode field: its bytes and the m bit that selects its half
// of the mode table.
struct operand {
	bytes field;
	bool m;
};

// m = 0
operand disp_r(int reg, int32_t disp, int width);                // Disp[R]
operand reg_indirect(int reg);                                   // [R]
operand disp_indirect_r(int reg, int32_t disp, int width);       // [Disp[R]]
// m = 1
operand dbl_disp_r(int reg, int32_t d1, int32_t d2, int width);  // Disp2[Disp1[R]]
operand reg(int reg);                                            // R
operand autoinc(int reg);                                        // [R+]
operand autodec(int reg);                                        // [-R]
// group 6: indexed by X, based on B
operand disp_r_indexed(int base, int index, int32_t disp, int width);
operand reg_indirect_indexed(int base, int index);
operand disp_indirect_r_indexed(int base, int index, int32_t disp, int width);
// group 7
operand imm_quick(int value);                                    // 0-15
operand disp_pc(int32_t disp, int width);
operand direct(uint32_t address);
operand imm(uint32_t value, int size);
operand disp_indirect_pc(int32_t disp, int width);
operand direct_deferred(uint32_t address);
operand dbl_disp_pc(int32_t d1, int32_t d2, int width);
// group 7a: PC-relative and direct, indexed by X
operand disp_pc_indexed(int index, int32_t disp, int width);
operand direct_indexed(int index, uint32_t address);
operand disp_indirect_pc_indexed(int index, int32_t disp, int width);
operand direct_deferred_indexed(int index, uint32_t address);
// Any bytes, for encodings the builders refuse to make.
operand raw(std::initializer_list<uint8_t> field, bool m);

// Format I: opcode, then (m, d, Rn), then one field. With reg_is_second the
// register is operand 2 and the field operand 1; otherwise the reverse.
bytes format1(uint8_t opcode, int reg, bool reg_is_second, const operand &field);
// Format II: opcode, then (1, m1, m2), then both fields.
bytes format2(uint8_t opcode, const operand &op1, const operand &op2);
// Format III: the even opcode of a pair; its low bit becomes the field's m bit.
bytes format3(uint8_t opcode, const operand &field);
// One-byte instructions.
bytes single(uint8_t opcode);

// Families 58-5F: family byte, then (subop | m1 << 6 | m2 << 5), then fields
// and length bytes. A length byte is a value 0-127 or a register (len_reg).
uint8_t len_reg(int reg);
bytes two_fields(uint8_t family, uint8_t subop, const operand &f1, const operand &f2);
bytes layout_a(uint8_t family, uint8_t subop, const operand &f1, uint8_t l1, const operand &f2,
	       uint8_t l2);
bytes layout_b2(uint8_t family, uint8_t subop, const operand &f1, uint8_t l, const operand &f2);
bytes layout_c(uint8_t family, uint8_t subop, const operand &f1, const operand &f2, uint8_t l);

// Branches: opcode and an 8- or 16-bit displacement from the opcode byte.
bytes branch8(uint8_t opcode, int8_t disp);
bytes branch16(uint8_t opcode, int16_t disp);
// C6/C7: condition field (0-7), counter register, 16-bit displacement.
bytes decrement_branch(uint8_t opcode, int condition, int reg, int16_t disp);

// Concatenation, for laying out programs.
bytes join(std::initializer_list<bytes> parts);

} // namespace v60_asm
