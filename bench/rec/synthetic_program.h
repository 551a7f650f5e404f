// A synthetic V60 program of about 120,000 instructions for the
// recompiler's start-up benchmarks.
#pragma once

#include "code_map.h"

#include <cstdint>
#include <random>
#include <vector>

namespace rec_bench {

constexpr double frame_seconds = 0.017384;

struct program_t {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(0x2000000, 0);
    rec::code_map map;
    std::size_t instructions = 0;
};

// Functions of 40 instructions: moves, arithmetic and bit tests in assorted
// operand modes, backward branches, calls of other functions and jumps through
// registers whose targets the map lists, ending in a return. Every transfer
// lands on an instruction start.
inline program_t make_program(std::size_t target_instructions)
{
    std::mt19937 rng(60);
    auto pick = [&](std::uint32_t n) { return std::uint32_t(rng() % n); };
    program_t p;
    std::uint32_t at = 0x200000;
    auto emit = [&](std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes)
            p.image[at++] = b;
        ++p.instructions;
    };
    auto rel16 = [&](std::uint8_t op, std::uint32_t target) {
        const std::uint32_t d = target - at;
        emit({op, std::uint8_t(d), std::uint8_t(d >> 8)});
    };
    const std::size_t functions = target_instructions / 40;
    std::vector<std::uint32_t> starts;
    p.image[0xFFFFF0] = 0xCA; // rsr
    for (std::size_t f = 0; f < functions; ++f) {
        starts.push_back(at);
        p.map.entries.insert(at);
        std::vector<std::uint32_t> labels;
        for (int i = 0; i < 39; ++i) {
            labels.push_back(at);
            switch (pick(16)) {
            case 0: case 1: rel16(0x75, labels[pick(std::uint32_t(labels.size()))]); break; // bne
            case 2: { // bsr to a near function, call to any
                const std::uint32_t callee = starts[pick(std::uint32_t(f + 1))];
                if (at - callee < 0x8000)
                    rel16(0x48, callee);
                else
                    emit({0x49, 0x80, 0xF3, std::uint8_t(callee), std::uint8_t(callee >> 8),
                          std::uint8_t(callee >> 16), 0x00, 0xE0});
                break;
            }
            case 3: emit({0x09, 0x23, 0xF3, 0x00, 0x10, 0x20, 0x00}); break;   // mov.b 201000, R3
            case 4: emit({0x87, 0x22, 0xE5}); break;                           // test1 #5, R2
            case 5: emit({0x2D, 0x80, 0x25, 0x34, 0x12, 0x66}); break;         // mov.w 1234[R5], [R6]
            case 6: emit({0x84, 0xC0, 0xC3, 0x65, 0x61}); break;               // add.w [R5](R3), [R1]
            case 7: { // jmp R3 to an earlier label or past a padding nop, as the map says
                const std::uint32_t source = at;
                emit({0xD7, 0x63});
                p.map.edges[source] = {labels[pick(std::uint32_t(labels.size()))], at + 1};
                emit({0xCD});
                ++i;
                break;
            }
            case 8: emit({0xF4, 0x62}); break;                                 // test.w [R2]
            default: emit({0x2D, 0x7F, 0x63}); break;                          // mov.w R3, SP
            }
        }
        emit({0xCA}); // rsr
    }
    return p;
}

} // namespace rec_bench
