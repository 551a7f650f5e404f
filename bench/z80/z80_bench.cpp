// The Z80's cost per emulated frame (424 lines of 164 T-states), reported as
// frame_percent: host time per frame as a percentage of the 17.384 ms the
// frame lasts.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "io_board.h"
#include "z80_cpu.h"

namespace {

constexpr int lines_per_frame = 424;
constexpr double line_us = 656 * 1e6 / 16e6;  // 41 us, 164 T-states
constexpr double frame_seconds = 17.384e-3;

using clock_type = std::chrono::steady_clock;

// Host time per iteration (one frame) as a percentage of frame_seconds.
void report_share(benchmark::State& state, clock_type::time_point start) {
    std::chrono::duration<double> spent = clock_type::now() - start;
    if (state.iterations() > 0)
        state.counters["frame_percent"] = 100 * spent.count() / static_cast<double>(state.iterations()) / frame_seconds;
}

// A polling loop like an I/O board's: copy an input byte to shared RAM, read
// DO, then work over a block of its RAM.
const std::vector<uint8_t> polling_program = {
    0x3E, 0x4E,              // LD A,4Eh
    0x32, 0x08, 0x80,        // LD (8008h),A      ports 1-3 and 6 read inputs
    0x3A, 0x01, 0x80,        // loop: LD A,(8001h)
    0x32, 0x0A, 0x80,        // LD (800Ah),A
    0x3E, 0x70,              // LD A,70h
    0x32, 0x09, 0x80,        // LD (8009h),A      shared[0] = data
    0x3A, 0x06, 0x80,        // LD A,(8006h)      DO
    0x21, 0x00, 0x40,        // LD HL,4000h
    0x06, 0x20,              // LD B,32
    0x34,                    // inner: INC (HL)
    0x7E,                    // LD A,(HL)
    0x87,                    // ADD A,A
    0xCB, 0x3F,              // SRL A
    0x23,                    // INC HL
    0x10, 0xF8,              // DJNZ inner
    0x18, 0xE3,              // JR loop
};

void z80_frame_io_board(benchmark::State& state) {
    std::array<uint8_t, io_ram_size> io_ram{};
    io_board io(polling_program, io_ram.data());
    io.reset();
    const auto start = clock_type::now();
    for (auto _ : state) {
        for (int line = 0; line < lines_per_frame; line++) io.run(line_us);
        benchmark::DoNotOptimize(io_ram[0]);
    }
    report_share(state, start);
}
BENCHMARK(z80_frame_io_board);

// The core alone on flat RAM, with indexed, block and bit instructions.
void z80_frame_core(benchmark::State& state) {
    static std::array<uint8_t, 65536> ram{};
    const uint8_t program[] = {
        0xDD, 0x21, 0x00, 0x80,  // loop: LD IX,8000h
        0x06, 0x10,              // LD B,16
        0xDD, 0x34, 0x05,        // inner: INC (IX+5)
        0xDD, 0x7E, 0x05,        // LD A,(IX+5)
        0xDD, 0xCB, 0x06, 0x16,  // RL (IX+6)
        0xDD, 0x23,              // INC IX
        0xCB, 0x47,              // BIT 0,A
        0x10, 0xF2,              // DJNZ inner
        0x21, 0x00, 0x80,        // LD HL,8000h
        0x11, 0x00, 0x90,        // LD DE,9000h
        0x01, 0x20, 0x00,        // LD BC,32
        0xED, 0xB0,              // LDIR
        0x18, 0xE0,              // JR loop
    };
    std::copy(std::begin(program), std::end(program), ram.begin());
    z80_cpu cpu;
    cpu.reset();
    cpu.m_read = [](void*, uint16_t a) { return ram[a]; };
    cpu.m_write = [](void*, uint16_t a, uint8_t v) { ram[a] = v; };
    const uint32_t frame_tstates = static_cast<uint32_t>(lines_per_frame * line_us * 4);
    const auto start = clock_type::now();
    for (auto _ : state) {
        uint32_t start = cpu.m_cycles;
        while (cpu.m_cycles - start < frame_tstates) cpu.step();
        benchmark::DoNotOptimize(ram[0x9000]);
    }
    report_share(state, start);
}
BENCHMARK(z80_frame_core);

}  // namespace

BENCHMARK_MAIN();
