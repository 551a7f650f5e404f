#pragma once

#include <cstdint>
#include <functional>
#include <ostream>

namespace util {

// What every disassembler of the program offers: one instruction's text on a
// stream, its length and transfer flags in the result word.
class disasm_interface {
public:
    virtual ~disasm_interface() = default;
    virtual std::uint32_t opcode_alignment() const = 0;
    virtual std::uint32_t disassemble(std::ostream& stream, std::uint32_t pc,
                                      const std::function<std::uint8_t(std::uint32_t)>& read) = 0;
};

} // namespace util
