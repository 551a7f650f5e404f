// 68000 interpreter speed on a sound-driver-like program: instructions per
// second, and the cost of one emulated frame (173,840 cycles at 10 MHz) as a
// share of the 17.384 ms frame.
#include "m68k.h"
#include "m68k_cpu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int frame_cycles = 173840;
constexpr int line_cycles = 410;          // one video line of the board
constexpr int lines = frame_cycles / line_cycles;
constexpr double frame_seconds = 17.384e-3;

std::vector<uint8_t> rom(0x40000);
std::vector<uint8_t> ram(0x10000);
int latch = -1;

void load_driver() {
    std::ifstream f(M68K_DRIVER, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (image.empty() || image.size() > rom.size()) {
        std::fprintf(stderr, "m68k_bench: cannot load %s\n", M68K_DRIVER);
        std::exit(1);
    }
    std::copy(image.begin(), image.end(), rom.begin());
    std::fill(ram.begin(), ram.end(), 0);
    latch = -1;
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    m68k_set_irq(0);
}

// Instructions in one frame, counted by stepping the same program outside the timing.
long count_instructions(int cycles) {
    load_driver();
    m68k_cpu& c = m68k_state;
    long n = 0;
    c.m_icount = cycles;
    while (c.m_icount > 0) {
        c.step();
        n++;
    }
    // The driver counts its main loops at RAM 0x100: make sure it ran them.
    uint32_t loops = uint32_t(ram[0x100]) << 24 | ram[0x101] << 16 | ram[0x102] << 8 | ram[0x103];
    if (loops < 100) {
        std::fprintf(stderr, "m68k_bench: the driver did not run (%u loops, PC %06x)\n", loops, c.m_pc);
        std::exit(1);
    }
    return n;
}

void report(benchmark::State& state, long per_frame, std::chrono::steady_clock::duration elapsed) {
    double frames = double(state.iterations());
    double seconds = std::chrono::duration<double>(elapsed).count();
    state.counters["instructions_per_second"] = double(per_frame) * frames / seconds;
    state.counters["frame_percent"] = 100.0 * seconds / (frames * frame_seconds);
}

}  // namespace

// The sound board's memory map, as its callbacks see it.
unsigned m68k_read_memory_8(unsigned a) {
    if (a < 0x40000) return rom[a];
    if (a >= 0xF00000 && a < 0xF10000) return ram[a - 0xF00000];
    if (a == 0xC20001) {
        unsigned v = latch < 0 ? 0 : unsigned(latch);
        latch = -1;
        m68k_set_irq(0);
        return v;
    }
    if (a == 0xC20003) return latch < 0 ? 0x85 : 0x87;
    return 0xFF;
}
unsigned m68k_read_memory_16(unsigned a) {
    a &= 0xFFFFFE;
    if (a < 0x40000) return unsigned(rom[a]) << 8 | rom[a + 1];
    if (a >= 0xF00000 && a < 0xF10000) return unsigned(ram[a - 0xF00000]) << 8 | ram[a - 0xF00000 + 1];
    return 0xFF00 | m68k_read_memory_8(a + 1);
}
unsigned m68k_read_memory_32(unsigned a) { return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2); }
void m68k_write_memory_8(unsigned a, unsigned v) {
    if (a >= 0xF00000 && a < 0xF10000) ram[a - 0xF00000] = uint8_t(v);
}
void m68k_write_memory_16(unsigned a, unsigned v) {
    a &= 0xFFFFFE;
    if (a >= 0xF00000 && a < 0xF10000) {
        ram[a - 0xF00000] = uint8_t(v >> 8);
        ram[a - 0xF00000 + 1] = uint8_t(v);
    }
}
void m68k_write_memory_32(unsigned a, unsigned v) {
    m68k_write_memory_16(a, v >> 16);
    m68k_write_memory_16(a + 2, v & 0xFFFF);
}

// Counters: 68000 instructions per second, and the time one frame's cycles
// take as a percentage of the 17.384 ms frame.

// One frame as the board runs it: 424 lines of 410 cycles, a command byte
// every 32 lines.
static void BM_m68k_frame_in_lines(benchmark::State& state) {
    long per_frame = count_instructions(frame_cycles);
    load_driver();
    int line = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < lines; i++, line++) {
            if ((line & 31) == 0 && latch < 0) {
                latch = line & 0x7F;
                m68k_set_irq(2);
            }
            m68k_execute(line_cycles);
        }
    }
    report(state, per_frame, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_m68k_frame_in_lines)->Unit(benchmark::kMicrosecond);

// The same frame's cycles in one call: the interpreter without the slicing.
static void BM_m68k_frame_one_call(benchmark::State& state) {
    long per_frame = count_instructions(frame_cycles);
    load_driver();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) m68k_execute(frame_cycles);
    report(state, per_frame, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_m68k_frame_one_call)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
