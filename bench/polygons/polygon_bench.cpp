// Cost of drawing a sorted batch of quads (10 % semi-transparent, a third of
// those shadows) at render factors 1, 4 and 8, at 4:3 and 16:9, on the row
// pool, as a share of the 17.384 ms frame. The quads cover the picture about
// three times over, as a busy scene does; between frames the tags are
// cleared outside the timing (composition's work). A second set runs a whole display list (transform,
// lighting, clipping, sort and draw) of the same size.
#include "../../tests/board/board_fixture.h"
#include "list_builder.h"
#include "row_pool.h"
#include "scene_setup.h"
#include "video/polygon_pipeline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr double frame_seconds = 17.384e-3;

benchmark::Counter frame_share() {
    return benchmark::Counter(frame_seconds, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
}

void setup_picture(torvik& b, bitmap_rgb32& dst, int factor, int margin) {
    raster_setup(b, dst, factor);
    b.view.margin = float(margin);
    set_viewport(b.view, 248, 192, 0, 495, 0, 383);
    dst.resize(factor * (496 + 2 * margin), factor * 384);
}

void add_batch(torvik& b, int count, int factor, int margin) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(0, 1);
    const float side = std::sqrt(3.0f * 496 * 384 / float(count));
    const float w = float(496 + 2 * margin);
    for (int i = 0; i < count; i++) {
        const float s = side * (0.5f + u(rng)) * float(factor);
        const float x = u(rng) * w * float(factor), y = u(rng) * 384 * float(factor);
        const float k = s * (u(rng) - 0.5f) * 0.5f;
        const float xy[4][2] = {{x, y}, {x + s, y + k}, {x + s - k, y + s}, {x - k, y + s - k}};
        const float kind = u(rng);
        uint32_t colour = uint32_t(rng()) & 0xFFFFFF, object = 0x800000;
        if (kind < 0.10f) colour |= 0x1000000;
        if (kind < 0.03f) object = 0x880000;  // shadow
        add_screen_quad(b, xy, colour, float(rng() % 1000), object);
    }
    b.sort_quads();
}

void clear_tags(bitmap_rgb32& dst) {
    if (touched_max < 0) return;
    for (int y = std::max(touched_min, 0); y <= std::min(touched_max, dst.height - 1); y++)
        for (uint32_t* p = dst.row(y), *e = p + dst.width; p < e; p++) *p &= 0xFFFFFF;
    touched_min = 0x40000000;
    touched_max = -1;
}

// Args: quads, factor, margin (0 = 4:3, 83 = 16:9), workers (-1: the process pool).
void BM_draw_quads(benchmark::State& state) {
    const int count = int(state.range(0)), factor = int(state.range(1)), margin = int(state.range(2));
    const int workers = int(state.range(3));
    auto b = make_plain_board();
    bitmap_rgb32 dst;
    setup_picture(*b, dst, factor, margin);
    add_batch(*b, count, factor, margin);
    std::unique_ptr<row_pool> pool;
    if (workers >= 0) {
        pool = std::make_unique<row_pool>(workers);
        row_pool::route(pool.get());
    }
    const rectangle clip = whole(dst);
    for (auto _ : state) {
        b->draw_quads(dst, clip);
        state.PauseTiming();
        clear_tags(dst);
        state.ResumeTiming();
    }
    row_pool::route(nullptr);
    state.counters["frame_share"] = frame_share();
    state.counters["threads"] = workers >= 0 ? workers + 1 : row_pool::worker_count() + 1;
}

// A display list of boxes (six quads each) through the whole pipeline.
void BM_display_list(benchmark::State& state) {
    const int count = int(state.range(0)), factor = int(state.range(1)), margin = int(state.range(2));
    auto b = make_plain_board();
    bitmap_rgb32 dst;
    setup_picture(*b, dst, factor, margin);
    linear_xlat(*b);
    set_polygon_colour(*b, 1, 0x5294);
    const float r = 0.5f;
    object_builder box({-r, r, -r}, {-r, -r, -r});
    const float x[4] = {-r, r, r, -r}, z[4] = {-r, -r, r, r};
    for (int i = 1; i <= 4; i++) {
        const uint32_t f = poly_flags::quad | poly_flags::link(2) | poly_flags::depth(2) |
                           (i == 2 ? poly_flags::semi : 0) | poly_flags::double_sided;
        box.quad(f, {x[i & 3], 0, z[i & 3]}, {x[i & 3], -r, z[i & 3]}, {x[i & 3], r, z[i & 3]});
    }
    box.close();
    list_builder l;
    l.colour_upload(0x40000, {0x001}).lighting_upload(0, {0x00406080});
    std::vector<uint32_t> data = box.words;
    l.polygon_upload(0x800000, data).viewport(248, 192, 0, 495, 0, 383).scale(300, 300).light(0, 0, 1);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < count / 4 && l.words.size() < 0x7F00; i++) {
        l.matrix({1, 0, 0, 0, 1, 0, 0, 0, 1, u(rng) * 12, u(rng) * 9, 14 + u(rng) * 4});
        l.object(0x40000, 0x800000);
    }
    l.end().install(*b, 0);
    b->list_control2 = 0x1F;
    const rectangle clip = whole(dst);
    for (auto _ : state) {
        b->draw_display_list(dst, clip, 0);
        state.PauseTiming();
        clear_tags(dst);
        state.ResumeTiming();
    }
    state.counters["frame_share"] = frame_share();
    state.counters["quads"] = double(b->quads_counted) / double(state.iterations());
}

void quad_cases(benchmark::internal::Benchmark* bm) {
    for (int count : {2000, 20000})
        for (int factor : {1, 4, 8})
            for (int margin : {0, 83}) bm->Args({count, factor, margin, -1});
    // The goal's eight threads, whatever this machine's pool holds.
    for (int factor : {4, 8}) bm->Args({20000, factor, 83, 7});
    // One thread: what the slices share out.
    for (int factor : {4, 8}) bm->Args({20000, factor, 83, 0});
}

}  // namespace

BENCHMARK(BM_draw_quads)->Apply(quad_cases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_display_list)
    ->Args({2000, 4, 83})
    ->Args({2000, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
