// Cost of composing a four-layer tile scene with row scroll at render
// factors 1 to 12, per picture shape and worker count, as shares of the
// 17.384 ms frame; and one memset and one memcpy of the same output bitmap
// as the floor that memory bandwidth sets.
#include "row_pool.h"
#include "torvik.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr double frame_seconds = 17.384e-3;
constexpr float shapes[] = {4.0f / 3.0f, 16.0f / 9.0f, 21.0f / 9.0f};

// Runs body once per iteration and reports its wall time as a ratio of the
// frame (the workers' time counts through the caller's wait).
template <typename F>
void timed_frames(benchmark::State& state, F&& body) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frame_ratio"] = seconds / double(state.iterations()) / frame_seconds;
}

// Four scrolling tilemaps of varied characters, all with row scroll, column
// masks splitting the front pair, priority tiles in every map, and the
// game's wide-screen state.
std::unique_ptr<torvik> make_scene() {
    auto b = std::make_unique<torvik>(torvik::regions{});
    std::mt19937 rng(17);
    auto& t = b->tiles;
    for (size_t i = 16; i < 256 * 16; i++) t.char_ram[i] = uint16_t(rng());
    for (int i = 0; i < 0x4000; i++) t.tile_ram[size_t(i)] = uint16_t((rng() & 0xFF) | (rng() % 6 == 0 ? 0x8000 : 0));
    for (int m = 0; m < 4; m++) {
        t.tile_ram[size_t(0x5000 + m)] = uint16_t(0x8000 | (m * 40));
        t.tile_ram[size_t(0x5004 + m)] = uint16_t(m * 24);
        for (int y = 0; y < 384; y++) t.tile_ram[size_t(0x4000 + m * 0x200 + y)] = uint16_t((y * (m + 1) / 3) & 0x1FF);
    }
    for (int i = 0x6000; i < 0x6600; i++) t.tile_ram[size_t(i)] = uint16_t(rng());
    for (auto& c : b->rgb_palette) c = rng() & 0xFFFFFF;
    t.dirty = true;
    const uint32_t wide = 0x5020F0;
    std::memcpy(&b->work_ram[0x17F0], &wide, 4);
    return b;
}

void BM_compose(benchmark::State& state) {
    const int factor = int(state.range(0));
    const float shape = shapes[state.range(1)];
    row_pool pool(int(state.range(2)));
    row_pool::route(&pool);
    auto b = make_scene();
    b->set_render_factor(factor);
    b->set_aspect_ratio(shape);
    timed_frames(state, [&] {
        b->redraw();
        benchmark::DoNotOptimize(b->screen.pixels.data());
    });
    row_pool::route(nullptr);
    state.counters["megapixels"] = double(b->screen.pixels.size()) / 1e6;
}

void BM_bandwidth_floor(benchmark::State& state) {
    const int factor = int(state.range(0));
    auto b = std::make_unique<torvik>(torvik::regions{});
    b->set_render_factor(factor);
    b->set_aspect_ratio(shapes[state.range(1)]);
    std::vector<uint32_t> copy(b->screen.pixels.size());
    const size_t bytes = copy.size() * sizeof(uint32_t);
    const bool memcpy_not_memset = state.range(2);
    int fill = 0;
    timed_frames(state, [&] {
        if (memcpy_not_memset) std::memcpy(copy.data(), b->screen.pixels.data(), bytes);
        else std::memset(b->screen.pixels.data(), ++fill & 0x7F, bytes);
        benchmark::ClobberMemory();
    });
}

void all_shapes(benchmark::internal::Benchmark* bench, std::initializer_list<int64_t> third) {
    for (int factor : {1, 4, 8, 12})
        for (int shape = 0; shape < 3; shape++)
            for (int64_t x : third) bench->Args({factor, shape, x});
}

}  // namespace

// Arguments: factor, shape (0 = 4:3, 1 = 16:9, 2 = 21:9), workers.
BENCHMARK(BM_compose)
    ->ArgNames({"factor", "shape", "workers"})
    ->Apply([](benchmark::internal::Benchmark* b) { all_shapes(b, {0, 3, 7}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: factor, shape, 0 = memset of the output, 1 = memcpy of it.
BENCHMARK(BM_bandwidth_floor)
    ->ArgNames({"factor", "shape", "memcpy"})
    ->Apply([](benchmark::internal::Benchmark* b) { all_shapes(b, {0, 1}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
