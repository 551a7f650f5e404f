// MB86233 interpreter speed on a geometry-like loop: each pass transforms 16
// vertices by a 3x4 matrix (loads from both data RAMs, multiply-and-add
// chains with their extra float cycle, stores) under a counted loop.
//
// Reported as instructions per second and as the share of the 17.384 ms
// frame spent on 250,000 instructions: the processor's 16 MHz clock gives
// about 278,000 cycles a frame, and 250,000 stands for a frame in which the
// program is busy nine tenths of the time. frame_share is a plain fraction
// (0.25 = a quarter of the frame); the library prints inverted rates with a
// time suffix.
#include <benchmark/benchmark.h>
#include <bit>
#include <cstdint>
#include <vector>

#include "mb86233_asm.h"
#include "mb86233_fake_bus.h"

using namespace mb86233_asm;

namespace {

constexpr double frame_seconds = 0.017384;
constexpr double insns_per_frame = 250000;
constexpr int slice = 100000;  // the low-level driver's slice
constexpr unsigned vertices = 16;
constexpr uint16_t count_cell = 120, zero_cell = 121, out_base = 64;

// A fake bus that counts instruction fetches (data loads from program
// memory do not occur in this program).
struct counting_bus : mb86233_fake_bus {
    uint64_t fetches = 0;
    uint32_t fetch(uint16_t address) override
    {
        fetches++;
        return mb86233_fake_bus::fetch(address);
    }
};

struct machine {
    counting_bus bus;
    mb86233_cpu cpu;

    machine()
    {
        cpu.m_bus = &bus;
        bus.core = &cpu;
        cpu.reset();
        load_program();
        for (unsigned i = 0; i < 3 * vertices; i++)
            bus.data[i] = bits(float(i) * 0.5f - 3.0f);
        for (unsigned i = 0; i < 12; i++)
            bus.data[512 + i] = bits(float(i) * 0.25f - 1.0f);
        bus.data[count_cell] = vertices;
        bus.data[zero_cell] = 0;
    }

    static uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
    static float value(uint32_t u) { return std::bit_cast<float>(u); }

    // One matrix row: A = matrix element (second RAM, direct), B = vertex
    // component (first RAM, stepped through r3).
    void row(std::vector<uint32_t> &p, unsigned r)
    {
        const unsigned m = 4 * r;
        const bool last = r == 2;
        p.push_back(lab(alu::none, lab_from::ram_b_ram, direct(m), indirect(ind::index, 1)));
        p.push_back(lab(alu::fmul, lab_from::ram_b_ram, direct(m + 1), indirect(ind::index, 1)));
        p.push_back(lab(alu::fmul_keep, lab_from::ram_b_ram, direct(m + 2), indirect(ind::index, 1)));
        p.push_back(lab(alu::fmac_add, lab_from::ram_b_ram, direct(m + 3), indirect(ind::index, last ? 0 : -3)));
        p.push_back(mov_reg(alu::fadd_pd, mov_reg_kind::reg_to_reg, reg::reg52, reg::reg52));
        p.push_back(mov_reg(alu::fadd, mov_reg_kind::reg_to_reg, reg::reg52, reg::reg52));
        p.push_back(mov_reg(alu::none, mov_reg_kind::reg_to_ram, reg::d, offset(out_base + r - (last ? 3 : 0))));
    }

    void load_program()
    {
        std::vector<uint32_t> p = {
            load_via_branch(cond::always, reg::c0, direct(count_cell)),
            load_via_branch(cond::always, reg::r3, direct(zero_cell)),
        };
        for (unsigned r = 0; r < 3; r++)
            row(p, r);
        p.push_back(jump(cond::c0_running, 2));
        p.push_back(jump(cond::always, 0));
        for (size_t i = 0; i < p.size(); i++)
            bus.program[i] = p[i];
    }

    // Runs one pass and checks every transformed vertex against the host.
    bool check()
    {
        const uint16_t last = 2 + 21 + 1;
        do {
            cpu.m_budget = 1;
            cpu.execute();
        } while (cpu.m_ppc != last);
        for (unsigned v = 0; v < vertices; v++) {
            for (unsigned r = 0; r < 3; r++) {
                float x[3], m[4];
                for (unsigned k = 0; k < 3; k++)
                    x[k] = value(bus.data[3 * v + k]);
                for (unsigned k = 0; k < 4; k++)
                    m[k] = value(bus.data[512 + 4 * r + k]);
                const float want = (m[2] * x[2] + (m[1] * x[1] + m[0] * x[0])) + m[3];
                if (bus.data[out_base + 3 * v + r] != bits(want))
                    return false;
            }
        }
        return true;
    }
};

void geometry_loop(benchmark::State &state)
{
    machine m;
    if (!m.check()) {
        state.SkipWithError("the geometry program computed a wrong result");
        return;
    }
    const uint64_t start = m.bus.fetches;
    for (auto _ : state) {
        m.cpu.m_budget = slice;
        m.cpu.m_stopped = false;
        m.cpu.execute();
    }
    const double insns = double(m.bus.fetches - start);
    state.counters["insn_per_s"] = benchmark::Counter(insns, benchmark::Counter::kIsRate);
    // elapsed / (insns / insns_per_frame * frame): the frame share of a
    // frame's worth of instructions.
    state.counters["frame_share"] = benchmark::Counter(
        insns / insns_per_frame * frame_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(geometry_loop)->Unit(benchmark::kMicrosecond);

// The core's part of a geometry port access when the program is already
// waiting: a slice that stalls on its first instruction. Reported as the
// share of a frame for 4,000 such slices (about 1,000 FIFO words each way
// a frame, two 16-bit V60 accesses a word).
void stall_at_once(benchmark::State &state)
{
    machine m;
    m.bus.program[0] = lab(alu::none, lab_from::ram_port, indirect(ind::base_index, 0), direct(0));
    m.cpu.m_ar[0] = mb86233_fake_bus::fifo_in_address;
    for (auto _ : state) {
        m.cpu.m_budget = slice;
        m.cpu.m_stopped = false;
        m.cpu.execute();
        benchmark::DoNotOptimize(m.cpu.m_stopped);
    }
    if (!m.cpu.m_stopped || m.cpu.m_pc != 0)
        state.SkipWithError("the slice did not stall");
    constexpr double slices_per_frame = 4000;
    state.counters["frame_share"] =
        benchmark::Counter(frame_seconds / slices_per_frame,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(stall_at_once);

} // namespace

BENCHMARK_MAIN();
