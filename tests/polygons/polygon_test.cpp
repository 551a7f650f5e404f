// The polygon pipeline: viewport, clipping, transform, back faces, depth
// keys, lighting, direct polygons, the depth sort and full pools.
#include "../board/board_fixture.h"
#include "list_builder.h"
#include "scene_setup.h"
#include "video/polygon_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using point_t = torvik::point_t;

// Each test gets a fresh board at factor 1, scale 100, an identity matrix and linear translation
// tables.
struct polygon : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();
    bitmap_rgb32 dst;

    void SetUp() override {
        raster_setup(*board, dst, 1);
        board->view.scale_x = board->view.scale_y = 100;
        // The planes depend on the scale, so they are recomputed after setting it. With centre
        // (248,192) over 0..495 by 0..383, top is 192/100 = 1.92, so the top plane at z = 10 lies
        // at y = 19.2.
        update_clip_planes(board->view);
        static const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        std::copy(identity, identity + 12, board->view.matrix);
        linear_xlat(*board);
    }
    // Takes a point from the pool, clears it, sets its view-space position and projects it. Tests
    // reset point_cursor to reuse the pool.
    point_t* at(float x, float y, float z) {
        point_t* p = board->new_point();
        *p = point_t{};
        p->x = x;
        p->y = y;
        p->z = z;
        project_point(board->view, *p);
        return p;
    }
    // Every corner of every output quad inside all four planes (within eps of z).
    void expect_all_inside() {
        const torvik::view_t& v = board->view;
        for (size_t i = 0; i < board->quad_end; i++)
            for (const point_t* p : board->quads[i].p) {
                const float eps = 1e-4f * (std::fabs(p->z) + 1);
                EXPECT_LE(p->y - p->z * v.top, eps) << i;
                EXPECT_LE(p->z * v.bottom - p->y, eps) << i;
                EXPECT_LE(p->z * v.left - p->x, eps) << i;
                EXPECT_LE(p->x - p->z * v.right, eps) << i;
                EXPECT_GT(p->z, 0) << i;
            }
    }
    // Copies the object to polygon RAM at a word offset; address 0x800000 reads offset 0.
    void put_object(size_t word, const object_builder& o) {
        std::copy(o.words.begin(), o.words.end(), board->polygon_ram.begin() + std::ptrdiff_t(word));
    }
};

// A full-width viewport is widened by the margin: x0 = -40 and x1 = 495 + 40 = 535. In pixels at
// factor 2, the clip reaches (496 + 80) * 2 - 1 = 1151.
TEST_F(polygon, full_width_viewport_reaches_into_the_margins) {
    torvik::view_t& v = board->view;
    v.factor = 2;
    v.margin = 40;
    set_viewport(v, 248, 192, 0, 495, 0, 383);
    EXPECT_EQ(v.x0, -40);
    EXPECT_EQ(v.x1, 535);
    EXPECT_EQ(v.clip_min_x, 0);
    EXPECT_EQ(v.clip_max_x, (496 + 80) * 2 - 1);
    EXPECT_EQ(v.clip_max_y, 384 * 2 - 1);
    // For a viewport that is not full width, only the pixel clip shifts by the margin: (10 + 40) *
    // 2 = 100.
    set_viewport(v, 248, 192, 10, 300, 0, 383);  // not full width: unchanged
    EXPECT_EQ(v.x0, 10);
    EXPECT_EQ(v.clip_min_x, 100);
}

// A new factor and margin: the widening into the old margin is undone before
// the viewport is applied again.
TEST_F(polygon, refit_follows_a_new_factor_and_margin) {
    // The first viewport is widened for factor 2 and margin 40, and refit must replace that
    // widening rather than add to it.
    torvik::view_t& v = board->view;
    v.factor = 2;
    v.margin = 40;
    set_viewport(v, 248, 192, 0, 495, 0, 383);
    // With factor 3 and margin 83 the right clip is 3 * (496 + 166) - 1 = 1985.
    refit_view(v, 3, 83);
    EXPECT_EQ(v.x0, -83);
    EXPECT_EQ(v.x1, 495 + 83);
    EXPECT_EQ(v.clip_min_x, 0);
    EXPECT_EQ(v.clip_max_x, 3 * (496 + 2 * 83) - 1);
    EXPECT_EQ(v.clip_max_y, 3 * 384 - 1);
    refit_view(v, 1, 0);
    EXPECT_EQ(v.x0, 0);
    EXPECT_EQ(v.x1, 495);
    EXPECT_EQ(v.clip_max_x, 495);
    set_viewport(v, 200, 150, 20, 300, 10, 200);  // not full width: kept as it is
    // A partial viewport keeps its bounds and centre, and only its pixel clip moves: (20 + 50) * 2
    // = 140.
    refit_view(v, 2, 50);
    EXPECT_EQ(v.x0, 20);
    EXPECT_EQ(v.clip_min_x, (20 + 50) * 2);
    EXPECT_EQ(v.centre_x, 200);
}

// The log is a global switch, so it is turned off again before the checks can fail.
TEST_F(polygon, viewport_log_prints_each_combination_once) {
    polygon_switch_state().log_viewport = true;
    testing::internal::CaptureStderr();
    set_viewport(board->view, 248, 192, 0, 495, 0, 383);
    // The second call differs only by a fraction in the centre, which counts as the same
    // combination. The third prints its fractional bound as given.
    set_viewport(board->view, 248.5f, 192, 0, 495, 0, 383);  // same when truncated
    set_viewport(board->view, 100, 50, 10, 200, 20, 300.5f);
    const std::string out = testing::internal::GetCapturedStderr();
    polygon_switch_state().log_viewport = false;
    EXPECT_EQ(out,
              "viewport c=(248,192) x=0..495 y=0..383\n"
              "viewport c=(100,50) x=10..200 y=20..300.5\n");
}

// One table row per plane and count of corners outside it: the pieces, and
// every corner of them inside all planes. At z = 10 the planes lie at
// y = 19.2 (top), y = -19.1 (bottom), x = -24.8 (left), x = 24.7 (right).
TEST_F(polygon, clipping_each_plane_with_one_two_and_three_corners_outside) {
    // Each side is one plane: top, bottom, left, right in order.
    struct side {
        float ox, oy;  // a point well outside this plane
    };
    const side sides[4] = {{0, 40}, {0, -40}, {-50, 0}, {50, 0}};
    for (int s = 0; s < 4; s++) {
        for (int outside = 1; outside <= 3; outside++) {
            board->quad_end = 0;
            board->point_cursor = 0;
            // A square around the centre; the first `outside` corners move out.
            const float base[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
            // Rotate the square so that the corners leaving are consecutive and
            // the ones nearest the chosen side.
            point_t* c[4];
            // The first `outside` corners move by the side's offset. Side 0 with two corners out
            // moves y = -5 to 35, past the top plane at 19.2.
            for (int i = 0; i < 4; i++) {
                float x = base[i][0], y = base[i][1];
                if (i < outside) {
                    x += sides[s].ox;
                    y += sides[s].oy;
                }
                c[i] = at(x, y, 10);
            }
            clip_quad(*board, c, 0, 10, 0xFFFFFF, 0);
            // One corner out cuts a corner off the quad, and the five-sided rest becomes a quad
            // and a triangle. Two or three corners out leave a single piece.
            const size_t pieces = outside == 1 ? 2 : 1;
            EXPECT_EQ(board->quad_end, pieces) << "side " << s << " outside " << outside;
            expect_all_inside();
        }
    }
}

TEST_F(polygon, one_corner_outside_gives_a_quad_and_a_triangle_sharing_d) {
    // Corner A at x = -40 lies beyond the left plane at x = -24.8 for z = 10.
    point_t* c[4] = {at(-40, 0, 10), at(0, -5, 10), at(5, 0, 10), at(0, 5, 10)};
    clip_quad(*board, c, 0, 10, 0xFFFFFF, 0);
    ASSERT_EQ(board->quad_end, 2u);
    const torvik::quad& q = board->quads[0];
    const torvik::quad& t = board->quads[1];
    EXPECT_EQ(q.p[1], c[1]);
    EXPECT_EQ(q.p[2], c[2]);
    EXPECT_EQ(q.p[3], c[3]);       // D
    EXPECT_EQ(t.p[0], c[3]);       // D again
    EXPECT_EQ(t.p[2], q.p[0]);     // I(A, B)
    EXPECT_EQ(t.p[3], t.p[2]);     // a triangle repeats its last corner
    EXPECT_NEAR(q.p[0]->x, -24.8f, 1e-3);
}

// Depths reach -5, so some corners lie behind the eye. The loop stops at the first failing trial
// to keep the output short.
TEST_F(polygon, random_quads_clip_inside_all_planes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-60, 60), depth(-5, 30);
    for (int trial = 0; trial < 2000; trial++) {
        board->quad_end = 0;
        board->point_cursor = 0;
        point_t* c[4];
        for (auto& p : c) p = at(pos(rng), pos(rng), depth(rng));
        clip_quad(*board, c, 0, 1, 0xFFFFFF, 0);
        expect_all_inside();
        if (HasFailure()) break;
    }
}

// Corners behind the eye, at the eye, NaN and huge values: nothing escapes
// the planes and drawing stays inside the bitmap (the sanitizers watch).
TEST_F(polygon, degenerate_corners_are_clipped_or_drawn_safely) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases are: corners behind the eye, a corner at the eye, values near float's limit,
    // infinities, and NaN.
    const float cases[][4][3] = {
        {{-5, -5, -10}, {5, -5, -10}, {5, 5, 10}, {-5, 5, 10}},
        {{0, 0, 0}, {5, 0, 10}, {5, 5, 10}, {0, 5, 10}},
        {{1e30f, 0, 10}, {-1e30f, 1, 10}, {0, 1e30f, 10}, {0, 0, 1e-30f}},
        {{inf, 0, 10}, {0, inf, 10}, {-inf, 0, 10}, {0, 0, 10}},
        {{nan, 0, 10}, {0, nan, 10}, {0, 0, nan}, {1, 1, 10}},
    };
    for (const auto& k : cases) {
        board->quad_end = 0;
        board->point_cursor = 0;
        point_t* c[4];
        for (int i = 0; i < 4; i++) c[i] = at(k[i][0], k[i][1], k[i][2]);
        clip_quad(*board, c, 0, 10, 0xFFFFFF, 0);
        // Only corners free of NaN are checked for depth; NaN corners need only draw without stray
        // writes.
        for (size_t i = 0; i < board->quad_end; i++)
            for (const point_t* p : board->quads[i].p)
                if (!std::isnan(p->x + p->y + p->z)) {
                    EXPECT_GE(p->z, 0);
                }
        // Drawing at factors 1 and 3 covers both pixel sizes of the rasteriser.
        for (int factor : {1, 3}) {
            raster_setup(*board, dst, factor);
            board->flush_quads(dst, whole(dst));
        }
        // The fixture's scale and planes are restored, whatever raster_setup left, before the next
        // case's points are projected.
        board->view.scale_x = board->view.scale_y = 100;
        update_clip_planes(board->view);
    }
}

// There are no expectations: every matrix element is set to NaN and then to 1e38, and the object's
// second quad has extreme corners. Pushing and drawing must simply finish inside their buffers.
TEST_F(polygon, nan_matrix_and_huge_objects_draw_safely) {
    object_builder o({-1, -1, 10}, {1, -1, 10});
    o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::depth(1), {0, 0, -1}, {1, 1, 10}, {-1, 1, 10});
    o.quad(poly_flags::quad | poly_flags::link(2) | poly_flags::depth(2), {0, 0, 0}, {1e38f, 1e38f, 1e-38f},
           {-1e38f, 3e38f, -1e38f});
    o.close();
    put_object(0, o);
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1e38f}) {
        std::fill(board->view.matrix, board->view.matrix + 12, bad);
        // d is the carried depth, passed by reference and updated by the object's records.
        float d = 0;
        board->push_object(0x40000, 0x800000, 0, d);
        board->flush_quads(dst, whole(dst));
    }
}

TEST_F(polygon, back_faces_are_culled_unless_double_sided) {
    board->colour_table[0] = 0x400;
    const vec3 p{-1, -1, 10}, q{1, -1, 10}, a{1, 1, 10}, b{-1, 1, 10};
    const struct {
        uint32_t flags;
        bool flip;
        size_t quads;
    } cases[] = {
        {0, false, 0}, {0, true, 1}, {poly_flags::double_sided, true, 1}, {poly_flags::double_sided, false, 1}};
    // With the same normal, reversing the corner order turns a culled quad into a drawn one;
    // double_sided draws both orders.
    for (const auto& c : cases) {
        object_builder o(c.flip ? q : p, c.flip ? p : q);
        o.quad(poly_flags::quad | poly_flags::link(1) | c.flags, {0, 0, -1}, c.flip ? b : a, c.flip ? a : b).close();
        put_object(0, o);
        board->quad_end = 0;
        board->point_cursor = 0;
        float d = 0;
        board->push_object(0x40000, 0x800000, 0, d);
        EXPECT_EQ(board->quad_end, c.quads) << c.flags << " " << c.flip;
    }
}

TEST_F(polygon, depth_modes_and_the_carried_depth) {
    board->colour_table[0] = 0x400;
    // link(2) makes each quad start from the previous quad's last two corners, so their depths
    // enter the next key.
    const uint32_t drawn = poly_flags::quad | poly_flags::link(2) | poly_flags::double_sided;
    object_builder o({-1, -1, 10}, {1, -1, 12});
    o.quad(drawn | poly_flags::depth(0), {0, 0, -1}, {1, 1, 14}, {-1, 1, 16})   // carried: 0 at first
        .quad(drawn | poly_flags::depth(2), {0, 0, -1}, {1, 2, 20}, {-1, 2, 18})  // max of 16, 14, 20, 18
        .quad(drawn | poly_flags::depth(0), {0, 0, -1}, {1, 3, 17}, {-1, 3, 11})  // carried 20
        .quad(drawn | poly_flags::depth(1), {0, 0, -1}, {1, 4, 13}, {-1, 4, 15})  // min of 11, 17, 13, 15
        .quad(drawn | poly_flags::depth(3), {0, 0, -1}, {1, 5, 13}, {-1, 5, 15})  // 0, carried stays 11
        .close();
    put_object(0, o);
    float d = 0;
    board->push_object(0x40000, 0x800000, 0, d);
    ASSERT_EQ(board->quad_end, 5u);
    const float expected[5] = {0, 20, 20, 11, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(board->quads[i].depth, expected[i]) << i;
    // d returns the last carried value. The mode-3 quad left it at the 11 that the mode-1 quad
    // set.
    EXPECT_EQ(d, 11);
}

TEST_F(polygon, count_limits_the_records_and_zero_means_all) {
    board->colour_table[0] = 0x400;
    object_builder o({-1, -1, 10}, {1, -1, 10});
    for (int i = 0; i < 5; i++)
        o.quad(poly_flags::quad | poly_flags::link(2) | poly_flags::double_sided, {0, 0, -1}, {1, 1, 10},
               {-1, 1, 10});
    o.close();
    put_object(0, o);
    // A count of 0, or one beyond the five records present, draws all five.
    for (uint32_t count : {0u, 1u, 3u, 9u}) {
        board->quad_end = 0;
        board->point_cursor = 0;
        float d = 0;
        board->push_object(0x40000, 0x800000, count, d);
        EXPECT_EQ(board->quad_end, count == 0 || count > 5 ? 5u : count) << count;
    }
}

// Lighting through the translation tables (component * level / 63 here).
TEST_F(polygon, lighting_levels) {
    set_polygon_colour(*board, 1, 0x7FFF);
    set_polygon_colour(*board, 2, 0x001F);  // red
    const float s = 0.6f, c = 0.8f;
    // Each case sets the colour entry, frame, light direction, specular switch and lighting entry
    // 0, then pushes a one-quad object and reads its colour.
    struct light_case {
        uint16_t entry;
        vec3 normal;
        vec3 light;
        uint32_t lighting;  // power << 24 | specular << 16 | ambient << 8 | diffuse
        bool specular;
        uint64_t frame;
        uint32_t rgb;
    };
    const light_case cases[] = {
        {0x401, {0, 0, -1}, {0, 0, -1}, 0, false, 0, 0xFFFFFF},           // unlit
        {0x001, {0, 0, -1}, {0, 0, -1}, 0x0000207F, false, 0, 0x9C9C9C},  // 0.125 + 0.498: level 39
        {0x001, {0, 0, -1}, {0, 0, -1}, 0x00004280, false, 0, 0xBDBDBD},  // 0.259 + 0.502: level 48
        {0x001, {0, 0, 1}, {0, 0, -1}, 0x00004280, false, 0, 0x393939},   // faces away: ambient only
        {0x001, {0, s, c}, {0, 0, 1}, 0x02FF0080, false, 0, 0x636363},    // specular off
        {0x001, {0, s, c}, {0, 0, 1}, 0x02FF0080, true, 0, 0x737373},     // power 2: c'^2
        {0x001, {0, s, c}, {0, 0, 1}, 0x01FF0080, true, 0, 0xADADAD},     // power 1: c'
        {0x402, {0, 0, -1}, {0, 0, -1}, 0, false, 0, 0xFF0000},           // rotating entry, even frame
        {0x402, {0, 0, -1}, {0, 0, -1}, 0, false, 1, 0x0000FF},           // odd frame: r <- g <- b <- r
        {0x802, {0, 0, -1}, {0, 0, -1}, 0, false, 1, 0x000000},           // bit 11 alone: lit, no light
        {0x001, {0, 0, 0}, {0, 0, -1}, 0x000000FF, false, 0, 0x000000},   // zero normal: no diffuse light
    };
    int index = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(index++);
        board->colour_table[0] = k.entry;
        board->frame_count = k.frame;
        board->view.light[0] = k.light[0];
        board->view.light[1] = k.light[1];
        board->view.light[2] = k.light[2];
        board->view.specular_on = k.specular;
        torvik_lighting& e = board->view.lighting[0];
        // The packed word is unpacked into lighting entry 0 as fractions of 255, with the power as
        // an integer.
        e.ambient = float((k.lighting >> 8) & 0xFF) / 255;
        e.diffuse = float(k.lighting & 0xFF) / 255;
        e.specular = float((k.lighting >> 16) & 0xFF) / 255;
        e.power = int(k.lighting >> 24);
        object_builder o({-1, -1, 10}, {1, -1, 10});
        o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided, k.normal, {1, 1, 10},
               {-1, 1, 10})
            .close();
        put_object(0, o);
        float d = 0;
        board->push_object(0x40000, 0x800000, 0, d);
        ASSERT_EQ(board->quad_end, 1u);
        EXPECT_EQ(board->quads[0].colour, k.rgb) << std::hex << board->quads[0].colour;
        // Both pools are reset so the next case's quad is quads[0] again.
        board->quad_end = 0;
        board->point_cursor = 0;
    }
}

TEST_F(polygon, semi_transparent_flag_and_colour_advance) {
    board->colour_table[0] = 0x401;
    board->colour_table[1] = 0x402;
    set_polygon_colour(*board, 1, 0x7FFF);
    set_polygon_colour(*board, 2, 0x001F);
    const uint32_t f = poly_flags::quad | poly_flags::link(2) | poly_flags::double_sided;
    object_builder o({-1, -1, 10}, {1, -1, 10});
    o.quad(f | poly_flags::semi, {0, 0, -1}, {1, 1, 10}, {-1, 1, 10})
        .quad(f | poly_flags::next_colour, {0, 0, -1}, {1, 2, 10}, {-1, 2, 10})
        .close();
    put_object(0, o);
    float d = 0;
    board->push_object(0x40000, 0x800000, 0, d);
    ASSERT_EQ(board->quad_end, 2u);
    // The semi flag shows as bit 24 above the white colour. The second quad's next_colour moves to
    // entry 1, which is red at frame 0.
    EXPECT_EQ(board->quads[0].colour, 0x1FFFFFFu);
    EXPECT_EQ(board->quads[1].colour, 0xFF0000u);
}

TEST_F(polygon, strip_links_choose_the_next_edge) {
    board->colour_table[0] = 0x400;
    const uint32_t f = poly_flags::quad | poly_flags::double_sided;
    const vec3 p{-1, -1, 10}, q{1, -1, 10}, a{1, 1, 10}, b{-1, 1, 10}, a2{2, 2, 10}, b2{-2, 2, 10};
    const struct {
        uint32_t link;
        vec3 second_p, second_q;
    } cases[] = {{1, a, q}, {2, b, a}, {3, p, b}};
    for (const auto& c : cases) {
        object_builder o(p, q);
        o.quad(f | poly_flags::link(c.link), {0, 0, -1}, a, b).quad(f | poly_flags::link(1), {0, 0, -1}, a2, b2).close();
        put_object(0, o);
        board->quad_end = 0;
        board->point_cursor = 0;
        float d = 0;
        board->push_object(0x40000, 0x800000, 0, d);
        ASSERT_EQ(board->quad_end, 2u) << c.link;
        EXPECT_EQ(board->quads[1].p[0]->x, c.second_p[0]) << c.link;
        EXPECT_EQ(board->quads[1].p[0]->y, c.second_p[1]) << c.link;
        EXPECT_EQ(board->quads[1].p[1]->x, c.second_q[0]) << c.link;
        EXPECT_EQ(board->quads[1].p[1]->y, c.second_q[1]) << c.link;
    }
}

// None of the three addresses yields a record, so nothing is queued.
TEST_F(polygon, objects_beyond_polygon_rom_and_ram_read_as_ended) {
    float d = 0;
    board->push_object(0x40000, 0x7FFFFF, 0, d);  // polygon ROM is empty here
    board->push_object(0x40000, 0xFFFFFF, 0, d);  // past polygon RAM
    board->push_object(0x40000, 0x800000 + 0x3FFFFC, 0, d);  // header runs off the end
    EXPECT_EQ(board->quad_end, 0u);
}

TEST_F(polygon, direct_polygons_queue_screen_space_quads) {
    board->colour_table[0] = 0x001;
    board->colour_table[1] = 0x000;
    set_polygon_colour(*board, 1, 0x7FFF);
    board->write_palette(0, 0x801F, 0xFFFF);
    const uint32_t tri = poly_flags::triangle | poly_flags::link(1);
    const uint32_t quad = poly_flags::quad | poly_flags::link(1);
    list_builder l;
    l.direct_begin(0x40000, {-10, 10, 5}, {10, 10, 6})
        .direct_triangle(tri, 0x80, {0, -10, 7})                                    // level 63
        .direct_quad(quad, 0x40, {20, -10, 8}, 9.5f, {30, 0, 9})                   // level 32
        .direct_quad(quad | poly_flags::semi | poly_flags::next_colour, 0xFF, {40, 0, 1}, 1, {40, 5, 1})  // entry 0
        .direct_quad(poly_flags::quad, 0xFF, {0, 0, 1}, 1, {1, 1, 1})                // link 0: not drawn
        .direct_close();
    std::vector<uint16_t> ram(0x8000, 0);
    std::copy(l.words.begin(), l.words.end(), ram.begin());
    board->push_direct_polygons(ram.data(), 0);
    ASSERT_EQ(board->quad_end, 3u);
    const torvik::quad* q = &board->quads[0];
    // The direct corners are screen offsets from the centre, with y upward. (-10, 10) lands at x
    // 248 - 10 = 238 and y 192 - 10 = 182.
    EXPECT_EQ(q[0].depth, 7);  // a triangle's key is A's z
    EXPECT_EQ(q[0].colour, 0xFFFFFFu);
    EXPECT_EQ(q[0].p[0]->sx, 248 - 10);
    EXPECT_EQ(q[0].p[0]->sy, 192 - 10);
    EXPECT_EQ(q[0].p[2], q[0].p[3]);
    // A quad's key is the depth given in its record, here 9.5.
    EXPECT_EQ(q[1].depth, 9.5f);
    EXPECT_EQ(q[1].colour, 0x7B7B7Bu);  // brightness 0x40: level 32
    EXPECT_EQ(q[2].colour, 0x1FF0000u);  // semi with entry 0: the backdrop colour

    // A semi-transparent polygon on one screen position is not queued; an opaque one is.
    for (uint32_t semi : {poly_flags::semi, 0u}) {
        board->quad_end = 0;
        list_builder dot;
        // All four corners lie within half a unit of the centre, so they fall on one screen
        // position.
        dot.direct_begin(0x40000, {0.2f, 0.2f, 1}, {0.3f, 0.3f, 1})
            .direct_quad(quad | semi, 0xFF, {0.4f, 0.1f, 1}, 1, {0.5f, 0.5f, 1})
            .direct_close();
        std::copy(dot.words.begin(), dot.words.end(), ram.begin());
        board->push_direct_polygons(ram.data(), 0);
        EXPECT_EQ(board->quad_end, semi ? 0u : 1u);
    }
}

// Larger depth first; equal depths (and NaN, taken as 0) keep creation order.
TEST_F(polygon, sort_is_far_to_near_and_stable_for_equal_and_nan_depths) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Sorting yields the three 5s in creation order (1, 2, 5), then 3 (index 4), then 1 (index 0).
    // Next come the zero keys 3, 6 and 7 in creation order, with NaN counted as 0, and last -2
    // (index 8).
    const float depths[] = {1, 5, 5, nan, 3, 5, 0, nan, -2};
    for (float z : depths) add_rect(*board, 0, 0, 1, 1, 0, z);
    board->sort_quads();
    const int expected[] = {1, 2, 5, 4, 0, 3, 6, 7, 8};
    for (int i = 0; i < 9; i++) EXPECT_EQ(board->quad_order[size_t(i)] - board->quads.get(), expected[i]) << i;
}

TEST_F(polygon, full_quad_pool_takes_no_more) {
    // new_quad returns null once quad_pool_size quads exist, and sets pool_full.
    size_t made = 0;
    while (board->new_quad()) made++;
    EXPECT_EQ(made, torvik::quad_pool_size);
    EXPECT_TRUE(board->pool_full);
    board->pool_full = false;
    point_t* c[4] = {at(-1, -1, 10), at(1, -1, 10), at(1, 1, 10), at(-1, 1, 10)};
    // With the pool still full, clip_quad adds nothing and sets the flag again.
    clip_quad(*board, c, 0, 10, 0xFFFFFF, 0);
    EXPECT_EQ(board->quad_end, torvik::quad_pool_size);
    EXPECT_TRUE(board->pool_full);
}

// Full pools drop the rest of the picture; nothing overflows.
TEST_F(polygon, full_point_pool_drops_the_rest_of_the_picture) {
    board->colour_table[0] = 0x400;
    // The big object is a header of two corners (6 words) followed by 399999 records of 10 words.
    // Each record is a flags word, a normal and two corners, with link 0, so it uses points but
    // makes no quad.
    const size_t records = 399999;
    std::vector<uint32_t>& ram = board->polygon_ram;
    object_builder big({-1, -1, 10}, {1, -1, 10});
    put_object(0, big);
    for (size_t r = 0; r < records; r++) ram[6 + r * 10] = poly_flags::quad;  // link 0: points only
    // A zero flags word after the last record ends the big object.
    ram[6 + records * 10] = 0;
    // The small object starts on the word after that end marker.
    const size_t small_at = 6 + records * 10 + 1;
    object_builder small({-1, -1, 10}, {1, -1, 10});
    small.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided, {0, 0, -1}, {1, 1, 10},
               {-1, 1, 10})
        .close();
    put_object(small_at, small);
    const uint32_t small_address = 0x800000 | uint32_t(small_at);

    list_builder l;
    // On its own the small object draws its single quad.
    l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100).object(0x40000, small_address);
    board->list_control2 = 0x1F;
    l.end().install(*board, 0);
    board->draw_display_list(dst, whole(dst), 0);
    EXPECT_EQ(board->quads_counted, 1);

    list_builder full;
    full.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
    // Three big objects fill the point pool, so the small one after them is dropped. The pools are
    // still empty once drawing ends.
    for (int i = 0; i < 3; i++) full.object(0x40000, 0x800000);
    full.object(0x40000, small_address).end().install(*board, 0);
    board->quads_counted = 0;
    board->draw_display_list(dst, whole(dst), 0);
    EXPECT_TRUE(board->pool_full);
    EXPECT_EQ(board->quads_counted, 0);
    EXPECT_EQ(board->point_cursor, 0u);

    // Viewport commands empty the pools between the big objects; the picture
    // as a whole still stops at its cap instead of working for ever.
    list_builder flushed;
    // Each group's viewport command empties the pools before its big object. Over 1000 groups the
    // picture-wide point total still stops at picture_point_cap.
    for (int i = 0; i < 1000; i++) flushed.viewport(248, 192, 0, 495, 0, 383).scale(100, 100).object(0x40000, 0x800000);
    flushed.end().install(*board, 0);
    board->draw_display_list(dst, whole(dst), 0);
    EXPECT_TRUE(board->pool_full);
    EXPECT_LE(board->picture_points, torvik::picture_point_cap);
}

}  // namespace
