// The sky layer's predicted scroll: the jump test over the last two frames
// and the straight-line fit through the ring, across the map's wrap.
#include "../board/board_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct scroll : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();

    // Ring entries for frames first, first + 1, ...; frame_count follows the last.
    void frames(int64_t first, std::initializer_list<std::pair<int, int>> xy) {
        int64_t f = first;
        for (const auto& [x, y] : xy) board->scroll_ring[size_t(f & 15)] = {f, uint16_t(x), uint16_t(y)}, f++;
        board->frame_count = uint64_t(f);
    }
    double fit_at(double t, int v, int modulus) {
        board->display_k = t - 2;
        return board->fit(v, modulus);
    }
};

TEST_F(scroll, steps_over_8_are_jumps) {
    const struct {
        int x1, x2, y1, y2;
        bool jump;
    } cases[] = {
        {108, 100, 0, 0, false}, {109, 100, 0, 0, true},  {92, 100, 0, 0, false}, {91, 100, 0, 0, true},
        {3, 507, 0, 0, false},   {4, 507, 0, 0, true},    // across the 511 -> 0 wrap
        {0x8003, 0x7FB, 0, 0, false},                      // bits above the map's width do not count
        {0, 0, 58, 50, false},   {0, 0, 59, 50, true},    {0, 0, 1020, 5, true}, {0, 0, 1021, 5, false},
    };
    for (const auto& c : cases) {
        frames(40, {{c.x2, c.y2}, {c.x1, c.y1}});
        EXPECT_EQ(board->scroll_jumped(), c.jump) << c.x1 << " " << c.x2 << " " << c.y1 << " " << c.y2;
    }
    // Both frames must be in the ring.
    frames(40, {{100, 0}, {120, 0}});
    board->scroll_ring[size_t(40 & 15)].frame = 24;
    EXPECT_FALSE(board->scroll_jumped());
}

// x = 500 + 3i for frames i = 0.. (mod 512): the fitted line gives the
// unwrapped value at the display time, relative to the newest value.
TEST_F(scroll, fit_follows_a_line_across_the_wrap) {
    frames(100, {{500, 0}, {503, 0}, {506, 0}, {509, 0}, {0, 0}, {3, 0}});  // 512 -> 0 between 103 and 104
    const int v = 3;                                                          // frame 105
    for (double t : {105.0, 105.5, 104.25, 106.0}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(fit_at(t, v, 512), 3 + 3 * (t - 105), 1e-9);
    }
    // The same over the y registers' 1024.
    frames(100, {{0, 1020}, {0, 1022}, {0, 0}, {0, 2}});
    EXPECT_NEAR(fit_at(103.5, 2, 1024), 3, 1e-9);
}

TEST_F(scroll, fit_stops_at_cuts_old_frames_and_gaps) {
    // A step over 24 ends the samples: only frames 104 and 105 count.
    frames(100, {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {40, 0}, {42, 0}});
    EXPECT_NEAR(fit_at(105.5, 42, 512), 43, 1e-9);
    // Frames older than t - 4 are left out: the old, different slope does not count.
    frames(100, {{0, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {82, 0}, {84, 0}, {86, 0}});
    EXPECT_NEAR(fit_at(108.0, 86, 512), 88, 1e-9);
    // Fewer than two samples: v itself.
    frames(100, {{10, 0}});
    EXPECT_EQ(fit_at(100.5, 12, 512), 12.0);
    board->scroll_ring[size_t(99 & 15)] = {83, 0, 0};  // a stale entry where frame 99 would be
    frames(100, {{10, 0}});
    EXPECT_EQ(fit_at(101.0, 10, 512), 10.0);
}

TEST_F(scroll, the_sky_shifts_only_while_a_smoothed_picture_draws) {
    frames(200, {{10, 0}, {12, 0}, {14, 0}});
    auto& tr = board->tiles.tile_ram;
    tr[0x5002] = 14;
    tr[0x5006] = 0;
    board->display_k = 202.5 - 2;
    float dx = 9, dy = 9;
    board->predict_scroll(dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    board->smoothing_draw = true;
    board->predict_scroll(dx, dy);
    EXPECT_FLOAT_EQ(dx, -1.0f);  // x - fit: the layer is 1 pixel further on
    EXPECT_EQ(dy, 0.0f);
    // y rising: fit - y.
    frames(200, {{0, 100}, {0, 104}, {0, 108}});
    tr[0x5002] = 0;
    tr[0x5006] = 108;
    board->predict_scroll(dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_FLOAT_EQ(dy, 2.0f);
    // A prediction more than 24 away (a display time far ahead) is no shift at all.
    board->display_k = 230 - 2;
    board->predict_scroll(dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}

}  // namespace
