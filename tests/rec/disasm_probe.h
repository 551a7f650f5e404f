#pragma once

// Runs the disassembler over a few bytes placed at an address and notes which
// addresses it read, so tests can check lengths against the bytes consumed.

#include "v60_disassembler.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

struct disasm_probe_t {
    std::string text;
    std::uint32_t result = 0;
    std::uint32_t lowest_read = ~0u;
    std::uint32_t highest_read = 0;

    std::uint32_t length() const { return result & v60_disassembler::length_mask; }
    std::uint32_t flags() const { return result & ~v60_disassembler::length_mask; }
    bool is_error() const
    {
        return (!text.empty() && text[0] == '$') || text.find("ERR") != std::string::npos;
    }
};

// Bytes outside the given ones read as 0.
class byte_source {
public:
    byte_source(std::uint32_t base, std::vector<std::uint8_t> bytes) : m_base(base), m_bytes(std::move(bytes)) {}

    v60_disassembler::reader reader(disasm_probe_t& probe) const
    {
        return [this, &probe](std::uint32_t address) -> std::uint8_t {
            probe.lowest_read = std::min(probe.lowest_read, address);
            probe.highest_read = std::max(probe.highest_read, address);
            const std::uint32_t offset = address - m_base;
            return offset < m_bytes.size() ? m_bytes[offset] : 0;
        };
    }

private:
    std::uint32_t m_base;
    std::vector<std::uint8_t> m_bytes;
};

inline disasm_probe_t disassemble_bytes(std::uint32_t pc, const std::vector<std::uint8_t>& bytes)
{
    disasm_probe_t probe;
    const byte_source source(pc, bytes);
    std::ostringstream out;
    v60_disassembler d;
    probe.result = d.disassemble(out, pc, source.reader(probe));
    probe.text = out.str();
    return probe;
}

// One operand whose mode byte sits right after the opcode byte at ipc.
inline disasm_probe_t decode_operand(std::uint32_t ipc, const std::vector<std::uint8_t>& bytes, bool m,
                                     int size)
{
    disasm_probe_t probe;
    const byte_source source(ipc + 1, bytes);
    std::ostringstream out;
    probe.result = v60_disassembler::decode_am(ipc, ipc + 1, m, size, source.reader(probe), out);
    probe.text = out.str();
    return probe;
}
