/*
 * Shared helpers: put formats printf-style text onto a stream, the read functions build
 * little-endian values from single-byte reads, read_signed sign-extends them, and put_count prints
 * a count byte as a register or an immediate.
 */
#include "v60_disasm_text.h"

#include <cstdarg>
#include <cstdio>

namespace v60_disasm {

void put(std::ostream& stream, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts off any text beyond 511 characters.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    stream << buffer;
}

std::uint32_t read_u16(const v60_disassembler::reader& read, std::uint32_t at)
{
    // The bytes 0x34 then 0x12 give 0x1234.
    return std::uint32_t(read(at)) | std::uint32_t(read(at + 1)) << 8;
}

std::uint32_t read_u32(const v60_disassembler::reader& read, std::uint32_t at)
{
    return read_u16(read, at) | read_u16(read, at + 2) << 16;
}

std::int32_t read_signed(const v60_disassembler::reader& read, std::uint32_t at, int width)
{
    switch (width) {
    case 1: return std::int8_t(read(at));
    case 2: return std::int16_t(read_u16(read, at));
    default: return std::int32_t(read_u32(read, at));
    }
}

void put_count(std::ostream& stream, std::uint8_t count)
{
    if (count & 0x80)
        stream << v60_disassembler::register_name(count & 0x1F);
    else
        put(stream, "#%X", unsigned(count));
}

} // namespace v60_disasm
