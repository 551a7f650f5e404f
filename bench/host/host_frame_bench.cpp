// One frame of the synthetic set on the interpreter, with the sound board and
// the picture, as a share of the 17.384 ms frame; and the host's downsample.
#include "display.h"
#include "synth_program.h"
#include "torvik.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr double frame_seconds = 17.384e-3;

benchmark::Counter frame_share()
{
    return benchmark::Counter(frame_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_synthetic_frame(benchmark::State& state)
{
    torvik b(synth::make_regions());
    b.create_sound_board();
    b.set_render_factor(int(state.range(0)));
    b.reset();
    for (auto _ : state) {
        b.run_frame();
        b.samples.clear();
    }
    state.counters["frame_share"] = frame_share();
}
BENCHMARK(BM_synthetic_frame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// 3x supersampling of a scale-2 picture down to the shown size.
void BM_downsample_3x(benchmark::State& state)
{
    const int w = 1488 * 2, h = 384 * 6;
    std::vector<uint32_t> src(size_t(w) * h, 0x00406080), dst(size_t(w / 3) * (h / 3));
    for (auto _ : state) downsample_rows(src.data(), w, dst.data(), w / 3, 3, 0, h / 3);
    state.counters["frame_share"] = frame_share();
}
BENCHMARK(BM_downsample_3x)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
