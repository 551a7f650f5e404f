// The quad rasteriser: coverage under both rule sets, clipping, blending and
// its tags, stipple, lines, shadows, picking, and parallel against serial.
#include "../board/board_fixture.h"
#include "row_pool.h"
#include "scene_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr uint32_t semi = 0x1000000;

struct raster : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();
    bitmap_rgb32 dst;

    void TearDown() override {
        polygon_switches& sw = polygon_switch_state();
        sw.serial_polys = sw.no_shadow_depth = false;
        sw.pick = nullptr;
        sw.pick_x = sw.pick_y = sw.pick_frame = -1;
        row_pool::route(nullptr);
    }
    size_t count_not(uint32_t value) const {
        size_t n = 0;
        for (uint32_t p : dst.pixels) n += p != value;
        return n;
    }
};

uint32_t mix(uint32_t c, uint32_t p) { return ((c >> 1) & 0x7F7F7F) + ((p >> 1) & 0x7F7F7F) + semi; }

// Integer rectangles: N*w x N*h pixels under the own rules, (w+1) x (h+1)
// under the plain ones (at factor 1, or with the classic rules at any factor).
TEST_F(raster, integer_rectangles_cover_exactly) {
    const struct {
        int factor;
        bool classic;
        int x, y, w, h;
        size_t pixels;
    } cases[] = {
        {2, false, 10, 20, 5, 7, 2 * 5 * 2 * 7}, {3, false, 0, 0, 1, 1, 9},  {4, false, 100, 50, 30, 2, 120 * 8},
        {1, false, 10, 20, 5, 7, 6 * 8},          {1, false, 0, 0, 1, 1, 4}, {2, true, 10, 20, 5, 7, 11 * 15}, {3, true, 0, 0, 1, 1, 16},
    };
    for (const auto& c : cases) {
        raster_setup(*board, dst, c.factor, c.classic);
        const float f = float(c.factor);
        add_rect(*board, c.x * f, c.y * f, (c.x + c.w) * f, (c.y + c.h) * f, 0xFFFFFF, 1);
        draw_batch(*board, dst);
        EXPECT_EQ(count_not(0), c.pixels) << c.factor << (c.classic ? " classic" : "");
    }
}

// The plain rules' spans: from the left edge's integer part to the right
// edge's, the bottom row from the two final edge positions.
TEST_F(raster, plain_rules_walk_both_chains_from_the_top_corner) {
    raster_setup(*board, dst, 1);
    const float triangle[4][2] = {{100, 100}, {110, 100}, {100, 110}, {100, 110}};
    add_screen_quad(*board, triangle, 0xFFFFFF, 1);
    draw_batch(*board, dst);
    for (int y = 100; y <= 110; y++) {
        int first = -1, last = -1;
        for (int x = 90; x < 130; x++)
            if (dst.row(y)[x]) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_EQ(first, 100) << y;
        EXPECT_EQ(last, y < 110 ? 110 - (y - 100) : 100) << y;
    }
    EXPECT_EQ(count_not(0), size_t(66));

    // A diamond: the top corner is the second in order; one row where both
    // chains meet at the bottom.
    raster_setup(*board, dst, 1);
    const float diamond[4][2] = {{90, 110}, {100, 100}, {110, 110}, {100, 120}};
    add_screen_quad(*board, diamond, 0xFFFFFF, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(dst.row(100)[100], 0xFFFFFFu);
    EXPECT_EQ(dst.row(110)[90], 0xFFFFFFu);
    EXPECT_EQ(dst.row(110)[110], 0xFFFFFFu);
    EXPECT_EQ(dst.row(120)[100], 0xFFFFFFu);
    EXPECT_EQ(dst.row(120)[101], 0u);
    EXPECT_EQ(count_not(0), size_t(221));  // 1, 3, ..., 21, ..., 3, 1
}

TEST_F(raster, pixels_outside_the_clip_stay_untouched) {
    for (int factor : {1, 2, 3}) {
        for (uint32_t colour : {0x123456u, 0x123456u | semi}) {
            raster_setup(*board, dst, factor, false, 0xABCDEF);
            const rectangle clip{37, 201, 11, 150};
            const float tri[4][2] = {{-50, -40}, {3000, 100}, {100, 2000}, {100, 2000}};
            add_screen_quad(*board, tri, colour, 1);
            add_rect(*board, -1e6f, -1e6f, 1e6f, 1e6f, colour, 0);
            board->flush_quads(dst, clip);
            for (int y = 0; y < dst.height; y++)
                for (int x = 0; x < dst.width; x++)
                    if (x < clip.min_x || x > clip.max_x || y < clip.min_y || y > clip.max_y) {
                        ASSERT_EQ(dst.row(y)[x], 0xABCDEFu) << x << "," << y << " factor " << factor;
                    }
            EXPECT_NE(dst.row(100)[100], 0xABCDEFu);
        }
    }
}

// Two quads sharing an edge: no pixel twice, no gap along the seam (the
// union of a convex shape is one run per row).
TEST_F(raster, a_convex_shape_split_in_two_covers_each_pixel_once) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0, 1);
    for (int trial = 0; trial < 300; trial++) {
        const float cx = 300 + 200 * u(rng), cy = 300 + 200 * u(rng), r = 5 + 150 * u(rng);
        float corner[6][2];
        float angle = u(rng);
        for (auto& c : corner) {  // a convex hexagon: six turns of at most 1 radian
            angle += 0.5f + 0.5f * u(rng);
            c[0] = cx + r * std::cos(angle);
            c[1] = cy + r * std::sin(angle);
        }
        const float first[4][2] = {{corner[0][0], corner[0][1]}, {corner[1][0], corner[1][1]},
                                   {corner[2][0], corner[2][1]}, {corner[3][0], corner[3][1]}};
        const float second[4][2] = {{corner[3][0], corner[3][1]}, {corner[4][0], corner[4][1]},
                                    {corner[5][0], corner[5][1]}, {corner[0][0], corner[0][1]}};
        raster_setup(*board, dst, 2);
        add_screen_quad(*board, first, 1, 1);
        draw_batch(*board, dst);
        const std::vector<uint32_t> one = dst.pixels;
        raster_setup(*board, dst, 2);
        add_screen_quad(*board, second, 2, 1);
        draw_batch(*board, dst);
        for (int y = 0; y < dst.height; y++) {
            int runs = 0;
            bool in = false;
            for (int x = 0; x < dst.width; x++) {
                const size_t i = size_t(y) * size_t(dst.width) + size_t(x);
                ASSERT_FALSE(one[i] && dst.pixels[i]) << "trial " << trial << " at " << x << "," << y;
                const bool covered = one[i] || dst.pixels[i];
                runs += covered && !in;
                in = covered;
            }
            ASSERT_LE(runs, 1) << "trial " << trial << " row " << y;
        }
    }
}

TEST_F(raster, quads_touching_at_an_edge_share_no_pixel) {
    raster_setup(*board, dst, 3);
    add_rect(*board, 10.5f, 10.5f, 20.5f, 20.5f, 0x010101 | semi, 1);
    add_rect(*board, 20.5f, 10.5f, 30.5f, 20.5f, 0x010101 | semi, 1);
    add_rect(*board, 10.5f, 20.5f, 30.5f, 30.5f, 0x010101 | semi, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(count_not(0), size_t(20 * 20));
    for (uint32_t p : dst.pixels) EXPECT_TRUE(p == 0 || p == semi);
}

TEST_F(raster, a_semi_transparent_quad_drawn_twice_blends_once_until_tags_clear) {
    raster_setup(*board, dst, 2, false, 0x204060);
    add_rect(*board, 10, 10, 50, 30, 0xFFFFFF | semi, 2);
    add_rect(*board, 10, 10, 50, 30, 0xFFFFFF | semi, 1);
    draw_batch(*board, dst);
    const uint32_t once = mix(0xFFFFFF, 0x204060);
    EXPECT_EQ(dst.row(20)[20], once);
    EXPECT_EQ(touched_min, 10);
    EXPECT_EQ(touched_max, 29);
    for (uint32_t& p : dst.pixels) p &= 0xFFFFFF;  // composition clears the tags
    add_rect(*board, 10, 10, 50, 30, 0xFFFFFF | semi, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(dst.row(20)[20], mix(0xFFFFFF, once & 0xFFFFFF));
}

TEST_F(raster, factor_1_semi_transparency_is_a_checkerboard) {
    raster_setup(*board, dst, 1, false, 0x111111);
    add_rect(*board, 10, 10, 20, 20, 0xFFFFFF | semi, 1);
    draw_batch(*board, dst);
    for (int y = 10; y <= 20; y++)
        for (int x = 10; x <= 20; x++)
            EXPECT_EQ(dst.row(y)[x], ((x + y) & 1) ? 0x111111u : (0xFFFFFFu | semi)) << x << "," << y;
    EXPECT_EQ(touched_max, -1);
}

TEST_F(raster, quads_collapsing_to_two_positions_are_lines) {
    raster_setup(*board, dst, 4);
    const float line[4][2] = {{10.2f, 10.7f}, {10.9f, 10.1f}, {40.5f, 25.5f}, {40.5f, 25.5f}};
    add_screen_quad(*board, line, 0xFF00FF, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(count_not(0), size_t(31));  // Bresenham from (10,10) to (40,25): one point per column
    EXPECT_EQ(dst.row(10)[10], 0xFF00FFu);
    EXPECT_EQ(dst.row(25)[40], 0xFF00FFu);

    raster_setup(*board, dst, 4);
    const float point[4][2] = {{10.1f, 10.1f}, {10.2f, 10.2f}, {10.3f, 10.1f}, {10.2f, 10.3f}};
    add_screen_quad(*board, point, 0xFF00FF, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(count_not(0), size_t(0));  // filled as a polygon, covering no pixel centre

    // Semi-transparent lines keep points whose x and y share their parity.
    raster_setup(*board, dst, 1);
    const float hline[4][2] = {{5, 7}, {5, 7}, {15, 7}, {15, 7}};
    add_screen_quad(*board, hline, 0x00FF00 | semi, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(count_not(0), size_t(6));  // x = 5, 7, ..., 15 on row 7
    EXPECT_EQ(dst.row(7)[5], 0x00FF00u);
    EXPECT_EQ(dst.row(7)[6], 0u);
}

TEST_F(raster, shadows_darken_only_receiving_surfaces) {
    for (bool depth_off : {false, true}) {
        polygon_switch_state().no_shadow_depth = depth_off;
        raster_setup(*board, dst, 2, false, 0x808080);
        add_rect(*board, 0, 0, 100, 100, 0x404040, 3, 0);             // receives
        add_rect(*board, 100, 0, 200, 100, 0x404040, 3, 0x80000);     // does not
        add_rect(*board, 50, 50, 300, 150, 0x000000 | semi, 1, 0x100000);  // the shadow
        draw_batch(*board, dst);
        EXPECT_EQ(dst.row(75)[75], mix(0, 0x404040)) << depth_off;
        EXPECT_EQ(dst.row(75)[150], depth_off ? mix(0, 0x404040) : 0x404040u) << depth_off;
        EXPECT_EQ(dst.row(125)[250], mix(0, 0x808080)) << depth_off;  // nothing drawn there: receives
    }
}

// A shadow that is the only quad of its rows must not see the ids of an
// earlier batch (they may index past this batch's quads).
TEST_F(raster, a_lone_shadow_ignores_ids_left_by_an_earlier_batch) {
    for (bool serial : {false, true}) {
        polygon_switch_state().serial_polys = serial;
        raster_setup(*board, dst, 2, false, 0x808080);
        for (int i = 0; i < 50; i++) add_rect(*board, 0, float(i * 10), 600, float(i * 10 + 10), 0x404040, 1, 0x80000);
        add_rect(*board, 0, 0, 600, 500, semi, 0, 0x100000);  // makes the quads above leave their ids
        draw_batch(*board, dst);
        std::fill(dst.pixels.begin(), dst.pixels.end(), 0x808080u);
        add_rect(*board, 100, 100, 200, 200, 0x000000 | semi, 1, 0x100000);
        draw_batch(*board, dst);
        EXPECT_EQ(dst.row(150)[150], mix(0, 0x808080)) << serial;
    }
}

// Random batches of opaque, semi-transparent and shadow quads: row slices on
// 1, 3 and 7 workers give the serial picture bit for bit, tags included.
TEST_F(raster, parallel_equals_serial_bit_for_bit) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(-100, 1600), size(1, 400), unit(0, 1);
    for (int trial = 0; trial < 7; trial++) {
        const int factor = 2 + trial % 3;
        // The last trial is mostly long lines, which makes each slice draw as one band.
        const float line_share = trial == 6 ? 0.9f : 0.05f;
        auto batch = [&](std::mt19937 r) {
            raster_setup(*board, dst, factor, false, 0x336699);
            for (int i = 0; i < (trial == 6 ? 5000 : 300); i++) {
                const float x = pos(r), y = pos(r) / 2, w = size(r), h = size(r);
                const float skew = (unit(r) - 0.5f) * w;
                const float kind = unit(r);
                float q[4][2] = {{x, y}, {x + w, y + skew}, {x + w * unit(r), y + h}, {x - skew, y + h}};
                if (unit(r) < line_share) {  // collapsed to two positions: a line
                    q[1][0] = q[0][0] + 0.25f;
                    q[1][1] = q[0][1] + 0.25f;
                    q[2][0] = q[3][0] = pos(r);
                    q[2][1] = q[3][1] = pos(r);
                }
                uint32_t colour = uint32_t(r()) & 0xFFFFFF, object = 0;
                if (kind < 0.2f) colour |= semi;
                if (kind < 0.1f) object = 0x80000;  // shadow
                else if (kind > 0.9f) object = 0x100000;  // opaque, not receiving
                add_screen_quad(*board, q, colour, float(r() % 50), object);
            }
            draw_batch(*board, dst);
            return std::make_tuple(dst.pixels, touched_min, touched_max);
        };
        const std::mt19937 seed(rng());
        polygon_switch_state().serial_polys = true;
        const auto serial = batch(seed);
        polygon_switch_state().serial_polys = false;
        for (int workers : {1, 3, 7}) {
            row_pool pool(workers);
            row_pool::route(&pool);
            const auto parallel = batch(seed);
            row_pool::route(nullptr);
            EXPECT_EQ(std::get<1>(parallel), std::get<1>(serial)) << workers;
            EXPECT_EQ(std::get<2>(parallel), std::get<2>(serial)) << workers;
            ASSERT_TRUE(std::get<0>(parallel) == std::get<0>(serial)) << "trial " << trial << " workers " << workers;
        }
    }
}

TEST_F(raster, pick_reports_the_quads_that_change_the_pixel) {
    polygon_switches& sw = polygon_switch_state();
    sw.pick = "100,50,300";
    board->frame_count = 300;
    raster_setup(*board, dst, 2);
    add_rect(*board, 90, 40, 110, 60, 0x112233, 5, 0x800010);
    add_rect(*board, 0, 0, 10, 10, 0x445566, 4);
    add_rect(*board, 95, 45, 105, 55, 0x778899, 3);
    testing::internal::CaptureStderr();
    draw_batch(*board, dst);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "pick: quad 0/3 obj 800010 col 112233 z 5.00: (90,40 z5.00) (110,40 z5.00) (110,60 z5.00) "
              "(90,60 z5.00)\n"
              "pick: quad 2/3 obj 000000 col 778899 z 3.00: (95,45 z3.00) (105,45 z3.00) (105,55 z3.00) "
              "(95,55 z3.00)\n");

    // Another frame, or a target off the bitmap (y negative too): no report.
    for (const char* target : {"100,50,301", "100,-1,300", "99999,50,300", "100,99999,300"}) {
        sw.pick = target;
        sw.pick_x = sw.pick_y = sw.pick_frame = -1;
        add_rect(*board, 0, 0, 1000, 1000, 0x010203, 1);
        testing::internal::CaptureStderr();
        draw_batch(*board, dst);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << target;
    }
}

TEST_F(raster, quads_counted_counts_every_quad_handed_over) {
    raster_setup(*board, dst, 2);
    board->quads_counted = 0;
    add_rect(*board, -500, -500, -400, -400, 0xFFFFFF, 1);  // off the picture
    add_rect(*board, 10, 10, 10, 10, 0xFFFFFF, 1);          // empty
    add_rect(*board, 10, 10, 20, 20, 0xFFFFFF, 1);
    draw_batch(*board, dst);
    EXPECT_EQ(board->quads_counted, 3);
}

// Corners that are NaN, infinite or far off the picture: bounded work, no
// stray writes (the sanitizer build checks), both rule sets.
TEST_F(raster, wild_corners_draw_safely) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float cases[][4][2] = {
        {{nan, 0}, {10, nan}, {20, 20}, {0, 20}},
        {{-inf, -inf}, {inf, -inf}, {inf, inf}, {-inf, inf}},
        {{-3e9f, 5}, {3e9f, 6}, {3e9f, 3e9f}, {-3e9f, 3e9f}},
        {{1e7f, -1e7f}, {-1e7f, 1e7f}, {5, 5}, {6, 9}},
        {{0, 0}, {0, 0}, {-2e9f, 2e9f}, {-2e9f, 2e9f}},  // a line from far away
    };
    for (int factor : {1, 2, 5}) {
        for (const auto& c : cases) {
            raster_setup(*board, dst, factor);
            add_screen_quad(*board, c, 0xFFFFFF, 1);
            add_screen_quad(*board, c, 0xFFFFFF | semi, 1, 0x80000);
            draw_batch(*board, dst);
        }
    }
}

}  // namespace
