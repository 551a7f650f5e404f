#pragma once
// Decode patterns: each instruction family lists the opcodes it handles and
// the addressing modes each may use; the table is built from these lists.
#include "m68k_cpu.h"

#include <cstdint>
#include <vector>

namespace m68k {

struct pattern_t {
    uint16_t mask;
    uint16_t match;
    uint16_t ea_ok;     // allowed mode indices of bits 5-0, 0 when there is no such field
    uint16_t ea2_ok;    // allowed mode indices of bits 11-6 (MOVE's destination), or 0
    m68k_cpu::handler_t handler;
};
using pattern_list = std::vector<pattern_t>;

void add_alu_patterns(pattern_list& list);
void add_unary_patterns(pattern_list& list);
void add_muldiv_patterns(pattern_list& list);
void add_move_patterns(pattern_list& list);
void add_shift_patterns(pattern_list& list);
void add_bit_patterns(pattern_list& list);
void add_flow_patterns(pattern_list& list);
void add_system_patterns(pattern_list& list);

// Opcodes that always trap: ILLEGAL and every undefined one, line A, line F.
void op_illegal(m68k_cpu& cpu, uint32_t opcode);
void op_line_a(m68k_cpu& cpu, uint32_t opcode);
void op_line_f(m68k_cpu& cpu, uint32_t opcode);

// Opcode fields.
inline int reg9(uint32_t op) { return op >> 9 & 7; }
inline int mode3(uint32_t op) { return op >> 3 & 7; }
inline int reg0(uint32_t op) { return op & 7; }

}  // namespace m68k
