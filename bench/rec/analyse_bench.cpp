// Start-up cost of the analyser on a synthetic program of about 120,000 V60
// instructions, reported in frames of 17.384 ms.

#include "analyse.h"
#include "code_map.h"
#include "synthetic_program.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

namespace {

using rec_bench::frame_seconds;
using rec_bench::make_program;
using rec_bench::program_t;

void analyse_program(benchmark::State& state)
{
    const program_t p = make_program(120000);
    std::size_t decoded = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        rec::analysis a = rec::analyse(p.image, p.map, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decoded = a.insns.size();
        benchmark::DoNotOptimize(a);
    }
    state.counters["instructions"] = double(decoded);
    // How many emulated frames the start-up analysis costs.
    state.counters["frames"] = seconds / double(state.iterations()) / frame_seconds;
}

} // namespace

BENCHMARK(analyse_program)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
