// Resampling kernels, the scaled sky per filter and origin, and softening.
#include "resample_kernel.h"
#include "sky_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

// A fixed seed gives the same 24-bit pixels on every run.
std::vector<uint32_t> random_image(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (auto& v : p) v = rng() & 0xFFFFFF;
    return p;
}

// Puts an image into sky i as captured pixels or as host art.
void give_image(sky_board& s, int i, std::vector<uint32_t> pixels, int w, int h, bool captured) {
    // Writes the sky's fields directly rather than through set_sky_art, so the captured flag and
    // any size can be set.
    auto& sky = s.sky(i);
    sky.pixels = std::move(pixels);
    sky.width = w;
    sky.height = h;
    sky.captured = captured;
}

}  // namespace

// The sizes include one-pixel sources and destinations, large enlargements and reductions. For
// each destination pixel, the taps from start[i] to start[i]+count[i] must have weights summing to
// 1 within 1e-5. Every source index must lie in [0, src) whether edges wrap or clamp.
TEST(art_scaling, kernel_weights_sum_to_one_and_taps_stay_in_range) {
    const struct {
        int src, dst;
    } sizes[] = {{7, 19}, {19, 7}, {32, 32}, {1, 5}, {5, 1}, {2048, 16384}, {3000, 2048}, {33, 64}, {64, 33}};
    for (const auto& size : sizes)
        for (int type : {0, 1, 2})
            for (bool wrap : {false, true}) {
                const auto k = make_resample_kernel(size.src, size.dst, wrap, type);
                ASSERT_EQ(k.start.size(), size_t(size.dst));
                double worst = 0;
                int outside = 0;
                for (int i = 0; i < size.dst; i++) {
                    double sum = 0;
                    for (int t = 0; t < k.count[size_t(i)]; t++) {
                        const auto& tap = k.taps[size_t(k.start[size_t(i)] + t)];
                        sum += tap.weight;
                        outside += tap.source < 0 || tap.source >= size.src;
                    }
                    worst = std::max(worst, std::abs(sum - 1.0));
                }
                EXPECT_LT(worst, 1e-5) << size.src << " -> " << size.dst << " type " << type << " wrap " << wrap;
                EXPECT_EQ(outside, 0) << size.src << " -> " << size.dst << " type " << type << " wrap " << wrap;
            }
}

// With a scale of 2, destination 0's centre maps to (0+0.5)/2-0.5 = -0.25 in source pixels. Linear
// weights are therefore 0.25 on source -1, which wraps to 3, and 0.75 on source 0.
TEST(art_scaling, kernel_edges_wrap_or_clamp) {
    // Enlarging 4 -> 8 linearly: destination 0 sits a quarter pixel left of
    // source 0's centre, so it mixes in the last source when wrapping.
    const auto wrapped = make_resample_kernel(4, 8, true, 0);
    ASSERT_EQ(wrapped.count[0], 2);
    EXPECT_EQ(wrapped.taps[0].source, 3);
    EXPECT_FLOAT_EQ(wrapped.taps[0].weight, 0.25f);
    EXPECT_EQ(wrapped.taps[1].source, 0);
    // Without wrapping, the neighbour left of source 0 clamps onto source 0, possibly as a second
    // tap, so the weights on source 0 are summed.
    const auto clamped = make_resample_kernel(4, 8, false, 0);
    float on_zero = 0;
    for (int t = 0; t < clamped.count[0]; t++)
        if (clamped.taps[size_t(t)].source == 0) on_zero += clamped.taps[size_t(t)].weight;
    EXPECT_FLOAT_EQ(on_zero, 1.0f);
    // A box over a 3 -> 2 reduction splits the middle source evenly.
    const auto box = make_resample_kernel(3, 2, false, 2);
    ASSERT_EQ(box.count[0], 2);
    EXPECT_FLOAT_EQ(box.taps[0].weight, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(box.taps[1].weight, 1.0f / 3.0f);
    EXPECT_EQ(box.taps[1].source, 1);
}

TEST(art_scaling, nearest_replicates_captured_pixels_exactly) {
    sky_board s;
    s.b->set_render_factor(3);
    const auto image = random_image(2048, sky_rows * 8, 5);
    give_image(s, beach, image, 2048, sky_rows * 8, true);
    s.b->scale_sky(s.sky(beach));
    // The scaled sky is always factor times 2048 wide and factor times sky_rows*8 tall.
    const int W = 3 * 2048, H = 3 * sky_rows * 8;
    ASSERT_EQ(s.b->scaled_sky.size(), size_t(W) * size_t(H));
    int wrong = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) wrong += s.b->scaled_sky[size_t(y * W + x)] != image[size_t(y / 3 * 2048 + x / 3)];
    EXPECT_EQ(wrong, 0);
    // These two fields record what the cached scaled_sky was built for.
    EXPECT_EQ(s.b->scaled_for, &s.sky(beach));
    EXPECT_EQ(s.b->scaled_factor, 3);
}

// Weights summing to one mean every kernel must reproduce a flat colour. The cases cover reducing
// 3000 wide at factor 1, enlarging host art, captured art crisp and smooth, and an odd source
// size.
TEST(art_scaling, a_constant_image_stays_constant_for_every_filter) {
    const uint32_t colour = 0x7F3A01;
    const struct {
        const char* what;
        int w, h, factor;
        bool captured;
        int filter;
    } cases[] = {
        {"host art reduced", 3000, 50, 1, false, 0},   {"host art enlarged", 100, 10, 2, false, 0},
        {"captured crisp", 2048, 32, 2, true, 0},      {"captured smooth", 2048, 32, 2, true, 1},
        {"captured smooth reduced", 2048, 32, 1, true, 1}, {"captured smooth odd size", 77, 5, 3, true, 1},
    };
    for (const auto& c : cases) {
        sky_board s;
        s.b->set_render_factor(c.factor);
        s.b->set_background_filter(c.filter);
        give_image(s, beach, std::vector<uint32_t>(size_t(c.w) * size_t(c.h), colour), c.w, c.h, c.captured);
        s.b->scale_sky(s.sky(beach));
        // The output size follows the factor only, whatever the source size.
        ASSERT_EQ(s.b->scaled_sky.size(), size_t(c.factor * 2048) * size_t(c.factor * sky_rows * 8)) << c.what;
        long other = 0;
        for (uint32_t p : s.b->scaled_sky) other += p != colour;
        EXPECT_EQ(other, 0) << c.what;
    }
}

TEST(art_scaling, the_filter_changes_captured_skies_only) {
    auto scaled = [](bool captured, int filter) {
        sky_board s;
        s.b->set_render_factor(2);
        std::vector<uint32_t> checker(2048 * 32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 2048; x++) checker[size_t(y * 2048 + x)] = ((x ^ y) & 1) ? 0xFFFFFF : 0x000000;
        give_image(s, beach, checker, 2048, 32, captured);
        s.b->set_background_filter(filter);
        // A fresh board has not scaled yet, and it must still report no scaled sky after the
        // filter is set.
        EXPECT_EQ(s.b->scaled_for, nullptr) << "a filter change asks for a rescale";
        s.b->scale_sky(s.sky(beach));
        return s.b->scaled_sky;
    };
    // Host art comes out identical for both filters.
    EXPECT_EQ(scaled(false, 0), scaled(false, 1)) << "host art ignores the filter";
    const auto crisp = scaled(true, 0), smooth = scaled(true, 1);
    const std::set<uint32_t> crisp_colours(crisp.begin(), crisp.end());
    // The crisp filter on a captured sky keeps only the checker's two colours.
    EXPECT_EQ(crisp_colours, (std::set<uint32_t>{0x000000, 0xFFFFFF}));
    const std::set<uint32_t> smooth_colours(smooth.begin(), smooth.end());
    EXPECT_GT(smooth_colours.size(), 2u) << "softened and cubic: greys appear";
}

// Only the sky whose scaled copy is cached loses it when its art is replaced: beach's new art
// leaves lake's copy, and lake's new art drops it.
TEST(art_scaling, replacing_art_drops_the_scaled_copy) {
    sky_board s;
    give_image(s, beach, std::vector<uint32_t>(4, 1), 2, 2, false);
    s.b->scale_sky(s.sky(beach));
    ASSERT_EQ(s.b->scaled_for, &s.sky(beach));
    s.b->scale_sky(s.sky(lake));
    EXPECT_TRUE(s.b->set_sky_art("beach_clouds", std::vector<uint32_t>(4, 2), 2, 2));
    EXPECT_EQ(s.b->scaled_for, &s.sky(lake)) << "another sky's art leaves it";
    EXPECT_TRUE(s.b->set_sky_art("lake_mountain", std::vector<uint32_t>(4, 2), 2, 2));
    EXPECT_EQ(s.b->scaled_for, nullptr);
}

TEST(art_scaling, soften_keeps_flat_areas_and_spreads_a_point_across_the_wrap) {
    const int w = 16, h = 9;
    // A flat image comes back unchanged.
    EXPECT_EQ(torvik::soften(std::vector<uint32_t>(size_t(w * h), 0x405060), w, h),
              std::vector<uint32_t>(size_t(w * h), 0x405060));

    // A white point at the left edge of the top row spreads to the right edge
    // (columns wrap) but not to the bottom rows (rows clamp).
    std::vector<uint32_t> point(size_t(w * h), 0);
    point[0] = 0xFFFFFF;
    const auto out = torvik::soften(point, w, h);
    ASSERT_EQ(out.size(), point.size());
    auto at = [&](int x, int y) { return out[size_t(y * w + x)]; };
    // The point keeps more than half of its value but not all of it.
    EXPECT_GT(at(0, 0) & 0xFF, 0x80u);
    EXPECT_LT(at(0, 0) & 0xFF, 0xFFu);
    // Column 1 and column w-1 are both one step from column 0 once columns wrap, so they match.
    EXPECT_EQ(at(1, 0), at(w - 1, 0)) << "symmetric across the wrap";
    EXPECT_GT(at(w - 1, 0) & 0xFF, 0u);
    EXPECT_GT(at(0, 1) & 0xFF, 0u);
    // Rows clamp, so a point in the top row does not reach the bottom row 8 rows below.
    EXPECT_EQ(at(0, h - 1), 0u) << "rows clamp rather than wrap";
    EXPECT_EQ(at(w / 2, 0), 0u);
    // The point was white, so red and blue stay equal.
    EXPECT_EQ(at(0, 0) >> 16, at(0, 0) & 0xFF) << "channels alike";
}

TEST(art_scaling, tall_art_is_widened_band_by_band_with_the_same_result) {
    // At factor 12 a widened row is 24576 x 3 floats, so 1536 image rows do
    // not fit in one band. A ramp down the image must come out as a ramp:
    // output row i averages image rows 4i .. 4i + 3.
    sky_board s;
    s.b->set_render_factor(12);
    const int ih = 1536;
    std::vector<uint32_t> ramp(static_cast<size_t>(ih));
    // A ramp 1 pixel wide: each output row is constant, and its value shows which image rows were
    // averaged.
    for (int y = 0; y < ih; y++) ramp[size_t(y)] = uint32_t(y / 6);
    ASSERT_TRUE(s.b->set_sky_art("beach_clouds", std::move(ramp), 1, ih));
    s.b->scale_sky(s.sky(beach));
    const int W = 12 * 2048, H = 12 * sky_rows * 8;
    ASSERT_EQ(s.b->scaled_sky.size(), size_t(W) * size_t(H));
    int off = 0, uneven = 0;
    for (int i = 0; i < H; i++) {
        const uint32_t* row = &s.b->scaled_sky[size_t(i) * size_t(W)];
        double expected = 0;
        // For example, row i = 1 averages rows 4 to 7, whose values 0, 0, 1, 1 give 0.5; rounding
        // may land on either side, hence the tolerance of 0.5.
        for (int y = 4 * i; y < 4 * i + 4; y++) expected += (y / 6) / 4.0;
        off += std::abs(double(row[0]) - expected) > 0.5;
        // Sampling every 97th column checks that widening the 1-pixel source leaves each row flat.
        for (int x = 1; x < W; x += 97) uneven += row[x] != row[0];
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(uneven, 0);
}
