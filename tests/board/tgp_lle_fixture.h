#pragma once
// A board with the geometry processor's low-level driver, built from a
// program written with the MB86233 encoder and synthetic `copro_tables`
// whose words show which index was read.
#include "mb86233_asm.h"
#include "tgp_lle.h"
#include "torvik.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// The synthetic table word at index i:
// - below 0x4000 and from 0x8000 on, a float with exponent 127, the index in
//   its mantissa and bit 1 of the index as its sign;
// - in the arctangent part (0x4000-0x7FFF), the index in the low half and
//   0x10000 minus it in the high half, so the halves' sum leaves the
//   correction bits clear.
inline uint32_t table_word(uint32_t i) {
    if (i >= 0x4000 && i < 0x8000) return (0x10000 - i) << 16 | i;
    return ((i >> 1) & 1) << 31 | 0x3F800000u | i;
}

inline std::vector<uint8_t> synthetic_tables(size_t words = 0x10000) {
    std::vector<uint8_t> bytes(words * 4);
    for (uint32_t i = 0; i < words; i++) {
        const uint32_t w = table_word(i);
        for (int k = 0; k < 4; k++) bytes[i * 4 + k] = uint8_t(w >> (8 * k));
    }
    return bytes;
}

// Program words as the ROM holds them (little-endian), padded to `bytes`.
inline std::vector<uint8_t> program_image(std::initializer_list<uint32_t> words, size_t bytes = 8192) {
    std::vector<uint8_t> image(bytes);
    size_t at = 0;
    for (uint32_t w : words)
        for (int k = 0; k < 4 && at < bytes; k++) image[at++] = uint8_t(w >> (8 * k));
    return image;
}

inline std::unique_ptr<torvik> make_tgp_board(std::vector<uint8_t> program,
                                              std::vector<uint8_t> tables = synthetic_tables()) {
    torvik::regions r;
    r.copro_tables = std::move(tables);
    r.tgp_program = std::move(program);
    return std::make_unique<torvik>(std::move(r));
}

// Echoes every input word plus one to the output FIFO: r3 = 256 reads the
// input FIFO through the index alone, r1 + r3 = 1024 writes the output.
inline std::vector<uint8_t> echo_program() {
    using namespace mb86233_asm;
    return program_image({
        immediate(imm_to::d, 256),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r3, reg::d),
        immediate(imm_to::d, 768),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r1, reg::d),
        // loop (4):
        mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, indirect(ind::index)),
        immediate(imm_to::a, 1),
        alu_op(alu::iadd),
        mov_reg(alu::none, mov_reg_kind::reg_to_ram, reg::d, indirect(ind::base_index)),
        jump(cond::always, 4),
    });
}
