// Cost of V60 accesses through the board's memory map, and of a frame's
// scheduling with an idle V60, as shares of the 17.384 ms frame.
#include "torvik.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double frame_seconds = 17.384e-3;

// A counter that reads as (time per iteration × per_frame) / frame time.
benchmark::Counter frame_share(double per_frame) {
    return benchmark::Counter(frame_seconds / per_frame,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::unique_ptr<torvik> make_board() {
    torvik::regions r;
    r.maincpu.assign(torvik::maincpu_size, 0x5A);
    return std::make_unique<torvik>(std::move(r));
}

void access_bench(benchmark::State& state, uint32_t base, uint32_t span) {
    auto b = make_board();
    uint32_t sum = 0, offset = 0;
    for (auto _ : state) {
        sum += b->read16(base + offset);
        offset = (offset + 2) & (span - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    // A frame makes roughly one access per instruction: 34,768 of them.
    state.counters["frame_share_34768_accesses"] = frame_share(34768);
}

void BM_read_rom(benchmark::State& s) { access_bench(s, 0x000000, 0x10000); }
void BM_read_banked(benchmark::State& s) { access_bench(s, 0x100000, 0x10000); }
void BM_read_work_ram(benchmark::State& s) { access_bench(s, 0x500000, 0x10000); }
void BM_read_io_area(benchmark::State& s) { access_bench(s, 0xC00000, 0x1000); }

void BM_write_work_ram(benchmark::State& state) {
    auto b = make_board();
    uint32_t offset = 0;
    for (auto _ : state) {
        b->write16(0x500000 + offset, uint16_t(offset));
        offset = (offset + 2) & 0xFFFF;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_empty_frame(benchmark::State& state) {
    auto b = make_board();
    b->native_run = [](int) {};
    b->drawing = false;
    for (auto _ : state) b->run_frame();
    state.counters["frame_share"] = frame_share(1);
}

}  // namespace

BENCHMARK(BM_read_rom);
BENCHMARK(BM_read_banked);
BENCHMARK(BM_read_work_ram);
BENCHMARK(BM_read_io_area);
BENCHMARK(BM_write_work_ram);
BENCHMARK(BM_empty_frame);
BENCHMARK_MAIN();
