#pragma once

// The disassembler's opcode tables: one descriptor per opcode, sub-opcode and
// loop-branch condition, saying how the instruction is laid out and named.

#include <cstdint>

namespace v60_disasm {

enum class form : std::uint8_t {
    undefined, // "$" and the opcode byte
    none,      // bare mnemonic
    f1,        // one register in the second byte, one general operand
    f1_f2,     // F2 when bit 7 of the second byte is set, else F1
    f2,        // two general operands
    single,    // one general operand, m from the opcode's bit 0
    rel8,
    rel16,
    db,        // loop branch: register, 16-bit displacement after the second byte
    string,
    bits,
    decimal,
    reserved,  // reserved sub-opcode: "$" and the group's opcode
    group,     // look the second byte up in a sub-table
};

struct op_t {
    const char* name = nullptr;
    form shape = form::undefined;
    std::uint8_t size1 = 0;
    std::uint8_t size2 = 0;
    std::uint32_t flags = 0;
};

const op_t& main_op(std::uint8_t opcode);

// Sub-table entries of the groups 0x58-0x5F (by b2 AND 0x1F) and of the loop
// branches 0xC6, 0xC7 (by b2 shifted right by 5).
const op_t& sub_op(std::uint8_t opcode, std::uint8_t b2);

} // namespace v60_disasm
