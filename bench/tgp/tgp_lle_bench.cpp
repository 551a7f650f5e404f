// Fixed cost of the low-level geometry driver when its program is already
// waiting on its input FIFO: the run that every geometry port access makes,
// which stalls on its first instruction, alone and with the V60 access
// around it.
//
// Reported as the share of the 17.384 ms frame (a plain fraction: 0.01 is
// one hundredth) at 4,000 accesses a frame: about 1,000 FIFO words each way,
// each word two 16-bit V60 accesses.
#include "mb86233_asm.h"
#include "tgp_lle.h"
#include "torvik.h"

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

using namespace mb86233_asm;

namespace {

constexpr double frame_seconds = 17.384e-3;
constexpr double accesses_per_frame = 4000;

benchmark::Counter frame_share() {
    return benchmark::Counter(frame_seconds / accesses_per_frame,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A board whose geometry program waits on its input FIFO at word 2.
std::unique_ptr<torvik> make_waiting_board() {
    const uint32_t words[] = {
        immediate(imm_to::d, 256),
        mov_reg(alu::none, mov_reg_kind::reg_to_reg, reg::r3, reg::d),
        mov_reg(alu::none, mov_reg_kind::ram_to_reg, reg::d, indirect(ind::index)),
        jump(cond::always, 2),
    };
    torvik::regions r;
    r.tgp_program.resize(8192);
    for (size_t i = 0; i < std::size(words); i++)
        for (int k = 0; k < 4; k++) r.tgp_program[i * 4 + k] = uint8_t(words[i] >> (8 * k));
    auto b = std::make_unique<torvik>(std::move(r));
    b->tgp_lle_run();
    return b;
}

bool waiting(const torvik& b) { return b.tgp && b.tgp->core.m_pc == 2 && b.tgp->core.m_stopped; }

void driver_run(benchmark::State& state) {
    auto b = make_waiting_board();
    bool stalled = true;
    for (auto _ : state) stalled &= b->tgp_lle_run();
    if (!stalled || !waiting(*b)) state.SkipWithError("the run did not stall at once");
    state.counters["frame_share_4000_accesses"] = frame_share();
}
BENCHMARK(driver_run);

// A V60 read of the TGP RAM address port: the run plus the memory map.
void port_read(benchmark::State& state) {
    auto b = make_waiting_board();
    uint32_t sum = 0;
    for (auto _ : state) sum += b->read16(0xD00000);
    benchmark::DoNotOptimize(sum);
    if (!waiting(*b)) state.SkipWithError("the run did not stall at once");
    state.counters["frame_share_4000_accesses"] = frame_share();
}
BENCHMARK(port_read);

}  // namespace

BENCHMARK_MAIN();
