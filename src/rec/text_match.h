#pragma once

// The few disassembler texts the recompiler reads back: the analyser's call
// and jump targets and the code generator's native forms. They are regular
// expressions over the text, kept behind plain functions so that the regex
// library is compiled in one place only.

#include <cstdint>
#include <string>
#include <vector>

namespace rec {

// The direct target of a CALL whose first operand is an address
// ("call 201000, ..." or "call 201000[PC], ..."), appended to targets.
bool match_call_target(std::vector<std::uint32_t>& targets, const std::string& text);

// The target of an indirect-form JMP or JSR whose operand is a plain address.
bool match_target(std::vector<std::uint32_t>& targets, const std::string& text);

// "mov.b ADDRESS, Rn" with n below 32.
bool match_byte_load(const std::string& text, std::uint32_t* address, std::uint32_t* reg);

// "test1 #BIT, Rn" with the bit and n both at most 31.
bool match_bit_test(const std::string& text, std::uint32_t* bit, std::uint32_t* reg);

} // namespace rec
