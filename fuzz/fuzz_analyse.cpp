// The V60 disassembler and the analyser on a random program image: the input
// is the code at 0x200000 (and its last 16 bytes at the reset address), and
// its first bytes also name a few seeds.
#include "analyse.h"
#include "v60_disassembler.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

constexpr std::uint32_t code_base = 0x200000;
constexpr std::size_t longest = 0x10000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > longest) return 0;
    // Unwritten ROM reads 0xFF, as in the assembled set.
    static std::vector<std::uint8_t> image(0x1000000, 0xFF);
    std::memcpy(image.data() + code_base, data, size);
    const std::size_t tail = size < 16 ? size : 16;
    std::memcpy(image.data() + 0xFFFFF0, data + size - tail, tail);

    // Straight through the input, one instruction after another: the
    // disassembler reads past the input's end only as 0xFF bytes.
    v60_disassembler disassembler;
    auto read = [&](std::uint32_t a) -> std::uint8_t {
        const std::uint32_t o = a - code_base;
        return o < size ? data[o] : 0xFF;
    };
    for (std::uint32_t at = 0; at < size && at < 0x400;) {
        std::ostringstream text;
        const std::uint32_t length = disassembler.disassemble(text, code_base + at, read) & v60_disassembler::length_mask;
        if (length == 0) break;
        at += length;
    }

    rec::code_map map;
    map.entries.insert(code_base);
    for (std::size_t i = 0; i + 1 < size && i < 8; i += 2) map.pcs.insert(code_base + (data[i] | data[i + 1] << 8));
    const rec::analysis result = rec::analyse(image, map, true);
    for (const auto& [pc, in] : result.insns)
        if (!rec::in_code_range(pc)) std::abort();

    std::memset(image.data() + code_base, 0xFF, size);
    std::memset(image.data() + 0xFFFFF0, 0xFF, 16);
    return 0;
}
