// Cost of composing a four-layer tile scene with row scroll at render
// factors 1 to 12, per picture shape and worker count, as shares of the
// 17.384 ms frame; and one memset and one memcpy of the same output bitmap
// as the floor that memory bandwidth sets. The same scene with a stage sky's
// replacement art at factor 8, 21:9, and apart from it the one-off rescale of
// that art to the factor. Motion smoothing's in-between picture
// (render_smoothed) is timed at factors 4 and 8 with 64 moving objects over
// the same tiles, as shares of the frame and of the 120, 144 and 240 Hz
// display periods it has to fit in.
#include "smooth_scene.h"
#include "row_pool.h"
#include "torvik.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
std::unique_ptr<torvik> make_scene(torvik::regions&& regions = {}) {
    auto b = std::make_unique<torvik>(std::move(regions));
    scrolling_tile_scene(*b, 17);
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

// The first sky of the table, described in the program ROM with 24 tile rows
// of unique columns and shown in tilemap 2 without row scroll; art of
// 4096 x 512 installed for it. Null when the sky is not recognised.
constexpr int sky_tile_rows = 24;

uint16_t sky_word(int r, int j) { return uint16_t((0x20 + r) << 7 | (j & 0x7F)) ^ uint16_t((j >> 7) << 14); }

std::unique_ptr<torvik> make_sky_scene(int factor) {
    torvik::regions r;
    r.maincpu.assign(torvik::maincpu_size, 0);
    auto put = [&](uint32_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) r.maincpu[at + uint32_t(i)] = uint8_t(v >> (8 * i));
    };
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t g = 0x60000 + k * 0x1000, block = 0x1100000 + g;
        put(0x0110002C + 8 + 4 * k, g, 3);
        put(block + 4, sky_tile_rows, 4);
        put(block + 8, 32, 4);
        for (uint32_t row = 0; row < sky_tile_rows; row++)
            for (uint32_t i = 0; i < 32; i++) put(block + 12 + 64 * row + 2 * i, sky_word(int(row), int(32 * k + i)), 2);
    }
    auto b = make_scene(std::move(r));
    auto& t = b->tiles;
    for (int c = 0; c < 64; c++)
        for (int row = 0; row < sky_tile_rows; row++) t.tile_ram[size_t(0x2000 + c + 64 * (6 + row))] = sky_word(row, c + 40);
    t.tile_ram[0x5002] = 0x0003;
    t.tile_ram[0x5006] = 0;
    std::vector<uint32_t> art(4096 * 512);
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 4096; x++) art[size_t(y * 4096 + x)] = uint32_t((x * 3) & 0xFF) << 16 | uint32_t(y / 2) << 8 | uint32_t((x ^ y) & 0xFF);
    b->set_sky_art(torvik::sky_art_names()[0], std::move(art), 4096, 512);
    b->set_render_factor(factor);
    b->set_aspect_ratio(21.0f / 9.0f);
    b->redraw();
    if (!b->current_sky_art) return nullptr;
    return b;
}

// The sky scene on a pool of the benchmark's worker count; `b` is null when
// the sky was not recognised.
struct sky_bench {
    row_pool pool;
    std::unique_ptr<torvik> b;

    sky_bench(benchmark::State& state, int workers) : pool(workers) {
        row_pool::route(&pool);
        b = make_sky_scene(8);
        if (!b) state.SkipWithError("the sky was not recognised");
    }
    ~sky_bench() { row_pool::route(nullptr); }
};

// Composition with the sky drawn from its scaled copy (made before timing).
void BM_compose_sky(benchmark::State& state) {
    sky_bench s(state, int(state.range(0)));
    if (!s.b) return;
    timed_frames(state, [&] {
        s.b->redraw();
        benchmark::DoNotOptimize(s.b->screen.pixels.data());
    });
}

// The one-off rescale when the sky, the factor or the filter changes:
// host art (linear), a captured sky crisp (nearest) and softened (cubic).
void BM_sky_rescale(benchmark::State& state) {
    sky_bench s(state, int(state.range(1)));
    if (!s.b) return;
    auto& b = s.b;
    auto& sky = b->skies[0];
    if (state.range(0) > 0) {  // the tiles' own image, as a capture makes it
        sky.pixels.assign(size_t(2048) * size_t(sky.tile_rows * 8), 0);
        for (size_t i = 0; i < sky.pixels.size(); i++) sky.pixels[i] = uint32_t(i * 2654435761u) >> 8;
        sky.width = 2048;
        sky.height = sky.tile_rows * 8;
        sky.captured = true;
        b->set_background_filter(int(state.range(0) == 2));
    }
    timed_frames(state, [&] {
        b->scale_sky(sky);
        benchmark::DoNotOptimize(b->scaled_sky.data());
    });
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

// Args: factor, shape. The process-wide row pool, as the host uses it.
void BM_render_smoothed(benchmark::State& state) {
    const int factor = int(state.range(0));
    auto b = make_scene();
    smooth_scene::prepare(*b, factor, 64);
    b->set_aspect_ratio(shapes[state.range(1)]);
    b->set_smoothing(true);
    for (int64_t f = 100; f < 102; f++) {
        smooth_scene::list_of(smooth_scene::row(64, float(f - 100) * 0.5f, float(f - 100) * 0.25f)).install(*b, 0);
        b->frame_count = uint64_t(f);
        b->take_snapshot();
    }
    b->frame_count = 102;
    static constexpr double fractions[] = {0.2, 0.4, 0.6, 0.8};
    size_t i = 0;
    timed_frames(state, [&] {
        b->render_smoothed(101.0 + fractions[i++ & 3]);
        benchmark::DoNotOptimize(b->screen.pixels.data());
    });
    if (b->blended_count != 64) state.SkipWithError("the groups were not blended");
    const double share = state.counters["frame_ratio"];
    for (int hz : {120, 144, 240}) state.counters["period_" + std::to_string(hz)] = share * frame_seconds * hz;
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
// The same composition at every factor, 16:9, with the pool limited to the
// calling thread against all the workers the pool would start: workers must
// never make it slower.
BENCHMARK(BM_compose)
    ->Name("BM_compose_inline_vs_pool")
    ->ArgNames({"factor", "shape", "workers"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        const int all = row_pool::workers_for(row_pool::hardware_threads());
        for (int factor = 1; factor <= 12; factor++)
            for (int workers : {0, all}) b->Args({factor, 1, workers});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: workers. Factor 8, 21:9, sky art 4096 x 512.
BENCHMARK(BM_compose_sky)->ArgNames({"workers"})->Arg(0)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arguments: source (0 = host art, 1 = captured crisp, 2 = captured smooth), workers.
BENCHMARK(BM_sky_rescale)
    ->ArgNames({"source", "workers"})
    ->ArgsProduct({{0, 1, 2}, {0, 7}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: factor, shape, 0 = memset of the output, 1 = memcpy of it.
BENCHMARK(BM_bandwidth_floor)
    ->ArgNames({"factor", "shape", "memcpy"})
    ->Apply([](benchmark::internal::Benchmark* b) { all_shapes(b, {0, 1}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments: factor, shape (0 = 4:3, 1 = 16:9).
BENCHMARK(BM_render_smoothed)
    ->ArgNames({"factor", "shape"})
    ->ArgsProduct({{4, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
