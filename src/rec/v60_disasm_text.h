#pragma once

// Small text helpers the disassembler's operand decoder and instruction forms share.

#include "v60_disassembler.h"

#include <cstdint>
#include <ostream>

namespace v60_disasm {

// Formats into a 512-byte buffer and writes the result to the stream.
[[gnu::format(printf, 2, 3)]] void put(std::ostream& stream, const char* format, ...);

// Little-endian values read through the reader.
std::uint32_t read_u16(const v60_disassembler::reader& read, std::uint32_t at);
std::uint32_t read_u32(const v60_disassembler::reader& read, std::uint32_t at);

// A little-endian signed value of 1, 2 or 4 bytes.
std::int32_t read_signed(const v60_disassembler::reader& read, std::uint32_t at, int width);

// A count byte of the string and bit forms: a register when bit 7 is set.
void put_count(std::ostream& stream, std::uint8_t count);

} // namespace v60_disasm
