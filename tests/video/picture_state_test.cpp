// What a picture depends on is its board's: two boards composing in turn
// on one thread give the pictures each gives alone, and a picture that
// fails part-way (a band sink throws) leaves nothing behind that could reach
// the next picture.
#include "row_pool.h"
#include "same_pixels.h"
#include "smooth_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t semi_square = 0x800000u + 0x100u * 100;
constexpr uint32_t shadow_square = 0x880000u;  // bits 19-22 set: a shadow when semi
constexpr int factor = 3;                     // one for both boards: the raster flags are the process's

uint64_t fingerprint(const bitmap_rgb32& picture) {
    uint64_t h = 0x14650FB0739D0383ull;
    for (uint32_t p : picture.pixels) {
        h ^= p;
        h *= 0x100000001B3ull;
    }
    return h ^ uint64_t(picture.width) << 32 ^ uint64_t(picture.height);
}

// A board's scene: tiles with row scroll, a wide-screen shape in the game's
// wide or 4:3 state (side bars), `objects` moving squares with
// semi-transparent panes, a shadow and pass 1 over near-black.
struct scene_t {
    uint32_t seed;
    float aspect;
    bool wide;
    int objects;
};

std::unique_ptr<torvik> make_board(const scene_t& s) {
    auto b = std::make_unique<torvik>(torvik::regions{});
    scrolling_tile_scene(*b, s.seed);
    for (size_t i = 0; i < 8192; i += 5) b->rgb_palette[i] &= 0x070707;
    const uint32_t shape = s.wide ? 0x5020F0 : 1;
    std::memcpy(&b->work_ram[0x17F0], &shape, 4);
    smooth_scene::prepare(*b, factor, s.objects);
    set_polygon_colour(*b, 60, 0x7C1F);
    b->colour_table[60] = 0x400 | 60;
    smooth_scene::put_square(*b, semi_square, poly_flags::semi);
    smooth_scene::put_square(*b, shadow_square, poly_flags::semi);
    b->set_aspect_ratio(s.aspect);
    return b;
}

// Frame f's list: the squares moved along, the panes and pass 1 with them.
list_builder frame_list(const scene_t& s, int f) {
    const float t = float(f) * 0.4f;
    list_builder l;
    l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
    for (const auto& g : smooth_scene::row(s.objects, t, t * 0.5f)) {
        l.matrix(smooth_scene::translation(g.x, g.y, smooth_scene::depth + float(g.object % 3)));
        l.object(0x40000u + uint32_t(g.object), smooth_scene::object_address(g.object));
    }
    l.matrix({3, 0, 0, 0, 9, 0, 0, 0, 1, 0.5f - t * 0.1f, 0.2f, 6}).object(0x40000 + 60, semi_square);
    l.matrix({6, 0, 0, 0, 2, 0, 0, 0, 1, -2, 1 + t * 0.1f, 7}).object(0x40000 + 3, shadow_square);
    l.matrix({4, 0, 0, 0, 8, 0, 0, 0, 1, -0.5f + t * 0.05f, 0, 5}).pass1_object(0x40000 + 9, smooth_scene::object_address(9));
    l.end();
    return l;
}

// The end of emulated frame f as the scheduler runs it with smoothing on:
// the scroll moved, the list taken; then two pictures between frames.
// Each picture's fingerprint is appended to `pictures`.
void end_of_frame(torvik& b, const scene_t& s, int f) {
    auto& t = b.tiles.tile_ram;
    t[0x5002] = uint16_t(0x8000 | ((80 + 3 * f) & 0x1FF));  // tilemap 2, the sky layer the scroll is predicted for
    t[0x5006] = uint16_t((24 + f) & 0x1FF);
    b.tiles.dirty = true;
    frame_list(s, f).install(b, 0);
    b.frame_count = uint64_t(f);
    b.take_snapshot();
    b.frame_count = uint64_t(f + 1);
}

void picture_between(torvik& b, int f, double fraction, std::vector<uint64_t>& pictures) {
    b.render_smoothed(double(f) + fraction);
    pictures.push_back(fingerprint(b.screen));
}

constexpr int frames = 10;
const scene_t scene_a{29, 16.0f / 9.0f, true, 40}, scene_b{7, 21.0f / 9.0f, false, 24};

std::vector<uint64_t> alone(const scene_t& s) {
    auto b = make_board(s);
    b->set_smoothing(true);
    std::vector<uint64_t> pictures;
    for (int f = 1; f <= frames; f++) {
        end_of_frame(*b, s, f);
        picture_between(*b, f, 0.3, pictures);
        picture_between(*b, f, 0.7, pictures);
    }
    return pictures;
}

struct picture_state : ::testing::Test {
    void TearDown() override { row_pool::route(nullptr); }
};

}  // namespace

TEST_F(picture_state, two_boards_in_turn_draw_what_each_draws_alone) {
    for (int workers : {0, 3}) {
        SCOPED_TRACE(::testing::Message() << "workers " << workers);
        row_pool pool(workers);
        row_pool::route(&pool);
        const std::vector<uint64_t> a_alone = alone(scene_a), b_alone = alone(scene_b);
        ASSERT_NE(a_alone, b_alone);

        auto a = make_board(scene_a), b = make_board(scene_b);
        a->set_smoothing(true);
        b->set_smoothing(true);
        std::vector<uint64_t> a_pictures, b_pictures;
        for (int f = 1; f <= frames; f++) {
            end_of_frame(*a, scene_a, f);
            end_of_frame(*b, scene_b, f);
            for (double fraction : {0.3, 0.7}) {
                picture_between(*a, f, fraction, a_pictures);
                picture_between(*b, f, fraction, b_pictures);
            }
        }
        ASSERT_EQ(a_pictures.size(), a_alone.size());
        for (size_t i = 0; i < a_alone.size(); i++) {
            EXPECT_EQ(a_pictures[i], a_alone[i]) << "board a, frame " << i / 2 + 1 << " picture " << i % 2;
            EXPECT_EQ(b_pictures[i], b_alone[i]) << "board b, frame " << i / 2 + 1 << " picture " << i % 2;
        }
        EXPECT_GT(a->blended_count, 0);  // the pictures were smoothed ones
        EXPECT_GT(b->blended_count, 0);
        row_pool::route(nullptr);
    }
}

// A band sink that throws part-way through the picture (on whichever
// thread): the throw reaches the caller, the board keeps nothing of the
// failed picture, and the next picture equals a fresh board's, whether the
// host answers the failure by lowering the render factor or draws again.
TEST_F(picture_state, a_throwing_band_sink_leaves_nothing_behind) {
    const struct {
        scene_t scene;
        int workers;
    } cases[] = {{scene_a, 3}, {scene_b, 0}, {scene_b, 3}};
    const auto throwing = [](void*, const bitmap_rgb32& screen, int first, int) {
        if (first >= screen.height / 2) throw std::runtime_error("sink");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wide " << c.scene.wide << " workers " << c.workers);
        row_pool pool(c.workers);
        row_pool::route(&pool);
        auto reference = make_board(c.scene), b = make_board(c.scene);
        frame_list(c.scene, 4).install(*reference, 0);
        frame_list(c.scene, 4).install(*b, 0);
        // A throw at factor 3 answered by factor 2, then one at factor 2 drawn again at 2.
        for (int then_factor : {2, 2}) {
            b->band_sink = {throwing, nullptr};
            EXPECT_THROW(b->redraw(), std::runtime_error);
            EXPECT_EQ(b->composition.queue.count, 0);
            EXPECT_FALSE(b->composition.queue.deferring);
            EXPECT_FALSE(b->composition.batches.deferring);
            EXPECT_FALSE(b->band_sink_fed);

            b->band_sink = {};
            reference->set_render_factor(then_factor);
            b->set_render_factor(then_factor);
            reference->redraw();
            ASSERT_TRUE(reference->pass1_seen);
            b->redraw();
            EXPECT_TRUE(same_pixels(b->screen, reference->screen.pixels)) << "then at factor " << then_factor;
        }
        row_pool::route(nullptr);
    }
}

// The same throw in a picture between frames: afterwards the board draws
// its live list again, as a fresh board does.
TEST_F(picture_state, a_throw_between_frames_leaves_the_live_list_drawn) {
    row_pool pool(3);
    row_pool::route(&pool);
    auto reference = make_board(scene_a), b = make_board(scene_a);
    b->set_smoothing(true);
    for (int f = 1; f <= 3; f++) end_of_frame(*b, scene_a, f);
    b->band_sink = {[](void*, const bitmap_rgb32&, int first, int) {
                        if (first > 0) throw std::runtime_error("sink");
                    },
                    nullptr};
    EXPECT_THROW(b->render_smoothed(3.5), std::runtime_error);
    EXPECT_FALSE(b->smoothing_draw);
    EXPECT_EQ(b->smoothing_list, nullptr);
    EXPECT_EQ(b->blend, 1.0f);

    // A live list other than the snapshots', drawn without smoothing.
    b->band_sink = {};
    for (torvik* board : {reference.get(), b.get()}) {
        board->tiles.tile_ram = b->tiles.tile_ram;
        board->tiles.dirty = true;
        frame_list(scene_a, 9).install(*board, 0);
        board->frame_count = b->frame_count;
        board->redraw();
    }
    EXPECT_TRUE(same_pixels(b->screen, reference->screen.pixels));
}
