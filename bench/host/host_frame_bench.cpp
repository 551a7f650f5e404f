// One frame of the synthetic set on the interpreter, with the sound board and
// the picture, as a share of the 17.384 ms frame; the host's downsample; and
// the whole host frame: one emulated frame, every picture a 60 Hz display
// shows in that time (motion smoothing above factor 1, as the host runs it)
// and the average-down of a supersampled picture, per scale, antialiasing
// and thread count, with the page faults each frame takes.
#include "display.h"
#include "row_pool.h"
#include "smooth_scene.h"
#include "synth_program.h"
#include "torvik.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double frame_seconds = 17.384e-3;
constexpr double display_hz = 60.0;

benchmark::Counter frame_share()
{
    return benchmark::Counter(frame_seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

long minor_faults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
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

// One picture of the synthetic set's scene (tile bars, echo and the 3-D
// figures), the emulation left out: the board runs two seconds, then the same
// picture is drawn again and again, halfway between the last two frames
// where motion smoothing is on (above scale 1). Args: scale, threads (0: all
// the pool would use plus the caller). 16:9.
void BM_synthetic_picture(benchmark::State& state)
{
    const int scale = int(state.range(0));
    const int threads = state.range(1) > 0 ? int(state.range(1))
                                           : row_pool::workers_for(row_pool::hardware_threads()) + 1;
    row_pool pool(threads - 1);
    row_pool::route(&pool);
    torvik b(synth::make_regions());
    b.set_render_factor(scale);
    b.set_aspect_ratio(16.0f / 9.0f);
    b.set_smoothing(scale > 1);
    b.reset();
    for (int i = 0; i < 120; i++) b.run_frame();
    const double r = double(b.frame_count) - 0.5;
    auto picture = [&] {
        if (scale > 1) b.render_smoothed(r);
        else b.redraw();
    };
    picture();  // past the first touch of every buffer
    for (auto _ : state) {
        picture();
        benchmark::DoNotOptimize(b.screen.pixels.data());
    }
    state.counters["frame_share"] = frame_share();
    state.counters["objects"] = b.current.empty() ? 0 : b.current.objects;
    row_pool::route(nullptr);
}
BENCHMARK(BM_synthetic_picture)
    ->ArgNames({"scale", "threads"})
    ->ArgsProduct({{1, 2, 3, 4, 6}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A board of random tiles showing `objects` one-quad objects per list, the
// lists alternating between two poses so that the pictures blend.
std::unique_ptr<torvik> quad_scene(int factor, int objects)
{
    auto b = std::make_unique<torvik>(torvik::regions{});
    std::mt19937 rng(3);
    auto& t = b->tiles;
    for (size_t i = 16; i < 256 * 16; i++) t.char_ram[i] = uint16_t(rng());
    for (int i = 0; i < 0x4000; i++) t.tile_ram[size_t(i)] = uint16_t((rng() & 0xFF) | (rng() % 6 == 0 ? 0x8000 : 0));
    for (int m = 0; m < 4; m++) t.tile_ram[size_t(0x5000 + m)] = uint16_t(m * 40);
    for (auto& c : b->rgb_palette) c = rng() & 0xFFFFFF;
    t.dirty = true;
    smooth_scene::prepare(*b, factor, objects);
    return b;
}

// Args: scale, antialiasing, threads (0: all the pool would use plus the
// caller), scene (0: the synthetic set's own pictures, 1: its emulated frame
// with the pictures of a 2,000-quad scene). 16:9.
void BM_host_frame(benchmark::State& state)
{
    const int scale = int(state.range(0)), aa = int(state.range(1));
    const int threads = state.range(2) > 0 ? int(state.range(2))
                                           : row_pool::workers_for(row_pool::hardware_threads()) + 1;
    const bool quads = state.range(3) == 1;
    const int factor = scale * aa;
    row_pool pool(threads - 1);
    row_pool::route(&pool);

    torvik b(synth::make_regions());
    b.create_sound_board();
    b.set_render_factor(factor);
    b.set_aspect_ratio(16.0f / 9.0f);
    b.set_smoothing(factor > 1);
    b.reset();
    std::unique_ptr<torvik> q;
    if (quads) {
        q = quad_scene(factor, 2000);
        q->set_aspect_ratio(16.0f / 9.0f);
        q->set_smoothing(factor > 1);
    }
    torvik& shown = quads ? *q : b;
    const list_builder poses[2] = {smooth_scene::list_of(smooth_scene::row(2000, 0, 0)),
                                                 smooth_scene::list_of(smooth_scene::row(2000, 1, 0.5f))};
    // The host's average-down: band by band as composition finishes each,
    // else over the whole picture afterwards.
    struct average_down {
        std::vector<uint32_t> picture;
        int aa = 1;
    } down;
    down.aa = aa;
    if (aa > 1) {
        down.picture.resize(size_t(shown.screen.width / aa) * size_t(shown.screen.height / aa));
        shown.band_sink = {[](void* context, const bitmap_rgb32& screen, int first, int last) {
                               auto& d = *static_cast<average_down*>(context);
                               downsample_rows(screen.pixels.data(), screen.width, d.picture.data(),
                                               screen.width / d.aa, d.aa, first / d.aa, last / d.aa);
                           },
                           &down};
    }

    int64_t frame = 0;
    double owed = 0;  // pictures the display is due
    auto one_frame = [&] {
        b.run_frame();
        b.samples.clear();
        frame++;
        if (quads) {  // the polygon scene's own end of frame
            poses[frame & 1].install(*q, 0);
            q->frame_count = uint64_t(frame);
            if (factor > 1) q->take_snapshot();
            else q->redraw();
        }
        for (owed += display_hz * frame_seconds; owed >= 1; owed -= 1) {
            if (factor > 1) shown.render_smoothed(double(shown.frame_count) - 0.5);
            if (aa > 1 && !shown.band_sink_fed) {
                const int w = shown.screen.width / aa, h = shown.screen.height / aa;
                down.picture.resize(size_t(w) * size_t(h));
                const uint32_t* src = shown.screen.pixels.data();
                const int pitch = shown.screen.width;
                uint32_t* dst = down.picture.data();
                row_pool::run(h, [&](int first, int last) { downsample_rows(src, pitch, dst, w, aa, first, last); },
                              long(w) * aa * aa);
            }
            benchmark::DoNotOptimize(shown.screen.pixels.data());
        }
    };
    for (int i = 0; i < 30; i++) one_frame();  // past the first touch of every buffer

    const long faults = minor_faults();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) one_frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = double(state.iterations());
    state.counters["frame_share"] = seconds / n / frame_seconds;
    state.counters["faults_per_frame"] = double(minor_faults() - faults) / n;
    state.counters["threads"] = threads;
    state.counters["objects"] = shown.current.empty() ? 0 : shown.current.objects;
    row_pool::route(nullptr);
}

void host_frames(benchmark::internal::Benchmark* bench)
{
    for (int scene : {0, 1})
        for (int threads : {1, 2, 0}) {
            for (int scale = 1; scale <= 6; scale++) bench->Args({scale, 1, threads, scene});
            bench->Args({4, 2, threads, scene});  // factor 8
        }
}

}  // namespace

BENCHMARK(BM_host_frame)
    ->ArgNames({"scale", "aa", "threads", "scene"})
    ->Apply(host_frames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
