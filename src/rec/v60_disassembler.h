#pragma once

#include "disasm_interface.h"

#include <cstdint>
#include <functional>
#include <ostream>

// Turns one V60 instruction into text. The recompiler matches some of these
// texts with regular expressions, so every character of the format counts.
class v60_disassembler : public util::disasm_interface {
public:
    using reader = std::function<std::uint8_t(std::uint32_t)>;

    // Bits of the result word above the 16-bit length.
    static constexpr std::uint32_t supported = 0x10000000;
    static constexpr std::uint32_t step_cond = 0x20000000;
    static constexpr std::uint32_t step_over = 0x40000000;
    static constexpr std::uint32_t step_out = 0x80000000;
    static constexpr std::uint32_t length_mask = 0xFFFF;

    // Added to an operand size code when the operand is a bit address.
    static constexpr int bit_operand = 0x80;

    std::uint32_t opcode_alignment() const override { return 1; }
    std::uint32_t disassemble(std::ostream& stream, std::uint32_t pc, const reader& read) override;

    // One general operand: the mode byte at pc and what follows it; ipc is the
    // instruction's address for PC-relative modes. Returns the bytes it takes.
    static std::uint32_t decode_am(std::uint32_t ipc, std::uint32_t pc, bool m, int opsize,
                                   const reader& read, std::ostream& stream);

    // The register names by V60 register number (68 entries).
    static const char* register_name(unsigned n);
};
