// The blend fraction and the group matcher: which groups of the newer
// snapshot follow which of the older one, which are blended, and when the
// two do not correspond.
#include "../board/board_fixture.h"
#include "smooth_scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Snapshot groups from {key, x}: key 0 is a matrix without objects.
std::vector<torvik::smooth_group_t> groups(std::initializer_list<std::pair<uint32_t, float>> keys) {
    std::vector<torvik::smooth_group_t> g;
    for (const auto& [key, x] : keys) {
        torvik::smooth_group_t s;
        s.matrix = smooth_scene::translation(x, 0);
        if (key) s.objects = {key, key + 0x10000};
        g.push_back(std::move(s));
    }
    return g;
}

struct matcher : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();

    void match(std::vector<torvik::smooth_group_t> a, std::vector<torvik::smooth_group_t> b, float blend = 0.5f) {
        board->previous.groups = std::move(a);
        board->current.groups = std::move(b);
        board->blend = blend;
        board->unmatched = board->jumps = board->blended_count = 0;
        board->match_snapshots();
    }
    // The x translation group j is drawn with, or NaN when it is not blended.
    float drawn_x(int j) const {
        const float* m = board->smoothed_group(j);
        return m ? m[9] : std::nanf("");
    }
};

TEST_F(matcher, equal_lists_pair_every_group_in_order) {
    match(groups({{0, 0}, {0x10, 0}, {0x20, 2}}), groups({{0, 0}, {0x10, 1}, {0x20, 4}}));
    EXPECT_FALSE(board->mismatch);
    EXPECT_EQ(drawn_x(1), 0.5f);
    EXPECT_EQ(drawn_x(2), 3.0f);
    EXPECT_TRUE(std::isnan(drawn_x(0)));  // no objects: never blended
    EXPECT_EQ(board->blended_count, 2);
    EXPECT_EQ(board->unmatched, 0);
}

// Groups leaving the list are skipped over in the older snapshot.
TEST_F(matcher, a_vanished_group_leaves_the_rest_paired) {
    match(groups({{0x10, 0}, {0x20, 10}, {0x30, 2}, {0x40, 4}}), groups({{0x10, 1}, {0x30, 3}, {0x40, 5}}));
    EXPECT_FALSE(board->mismatch);
    EXPECT_EQ(drawn_x(0), 0.5f);
    EXPECT_EQ(drawn_x(1), 2.5f);
    EXPECT_EQ(drawn_x(2), 4.5f);
}

// A new group has no older pose: the picture cannot be blended.
TEST_F(matcher, an_appearing_group_is_a_mismatch) {
    match(groups({{0x10, 0}, {0x30, 2}}), groups({{0x10, 1}, {0x20, 9}, {0x30, 3}}));
    EXPECT_TRUE(board->mismatch);
    for (int j = 0; j < 3; j++) EXPECT_TRUE(std::isnan(drawn_x(j))) << j;
    EXPECT_EQ(board->unmatched, 3);
    // A new matrix without objects costs nothing.
    match(groups({{0x10, 0}, {0x30, 2}}), groups({{0x10, 1}, {0, 9}, {0x30, 3}}));
    EXPECT_FALSE(board->mismatch);
    EXPECT_EQ(drawn_x(2), 2.5f);
}

// Two groups trading places: the older one is skipped to reach the first,
// which leaves the other without a partner.
TEST_F(matcher, reordered_groups_are_a_mismatch) {
    match(groups({{0x10, 0}, {0x20, 2}, {0x30, 4}}), groups({{0x20, 2}, {0x10, 0}, {0x30, 4}}));
    EXPECT_TRUE(board->mismatch);
    EXPECT_EQ(board->unmatched, 3);
    // Found as far ahead in both lists: the older list's groups are skipped,
    // here leaving every newer group a partner.
    match(groups({{0x10, 0}, {0x20, 2}, {0x10, 4}, {0x30, 6}}), groups({{0x20, 3}, {0x10, 5}, {0x30, 7}}));
    EXPECT_FALSE(board->mismatch);
    EXPECT_EQ(drawn_x(0), 2.5f);
    EXPECT_EQ(drawn_x(1), 4.5f);
    EXPECT_EQ(drawn_x(2), 6.5f);
}

// A group whose first object changed, with nothing to find ahead, stays
// paired by position; so does the newer list's last group.
TEST_F(matcher, unfound_keys_pair_by_position) {
    match(groups({{0x10, 0}, {0x20, 2}}), groups({{0x10, 1}, {0x99, 4}}));
    EXPECT_FALSE(board->mismatch);
    EXPECT_EQ(drawn_x(1), 3.0f);
}

// Search ranges: a key 9 groups ahead is out of reach, 8 is within it.
TEST_F(matcher, the_look_ahead_reaches_8_groups) {
    for (int gap : {8, 9}) {
        std::vector<torvik::smooth_group_t> a = groups({{0x10, 0}});
        for (int k = 0; k < gap; k++) a.push_back(groups({{uint32_t(0x100 + k), 0}})[0]);
        a.push_back(groups({{0x20, 2}})[0]);
        match(a, groups({{0x10, 1}, {0x20, 2.5f}}));
        EXPECT_FALSE(board->mismatch) << gap;
        // Within reach the group follows its own older pose (x 2), else the
        // one at its position (x 0).
        EXPECT_EQ(drawn_x(1), gap <= 8 ? 2.25f : 1.25f) << gap;
    }
}

// Jumped groups (translation moving over 0.3 x depth) are never blended and
// do not count as blended: 1 jump needs 2 other blended groups.
TEST_F(matcher, jumped_groups_are_not_blended) {
    const struct {
        int steady;  // groups moving a little
        bool mismatch;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steady);
        auto a = groups({{0x10, 0}}), b = groups({{0x10, 3.5f}});  // 3.5 > 0.3 x 10
        for (int k = 0; k < c.steady; k++) {
            a.push_back(groups({{uint32_t(0x20 + k), 1}})[0]);
            b.push_back(groups({{uint32_t(0x20 + k), 2}})[0]);
        }
        match(a, b);
        EXPECT_EQ(board->jumps, 1);
        EXPECT_EQ(board->mismatch, c.mismatch);
        EXPECT_TRUE(std::isnan(drawn_x(0)));
        EXPECT_EQ(board->blended_count, c.mismatch ? 0 : c.steady);
        EXPECT_EQ(board->unmatched, c.mismatch ? c.steady + 1 : 1);
    }
    // 3 units at depth 10 is within reach; depths under 1 count as 1.
    match(groups({{0x10, 0}}), groups({{0x10, 3}}));
    EXPECT_EQ(board->jumps, 0);
    auto near_a = groups({{0x10, 0}}), near_b = groups({{0x10, 0.4f}});
    near_a[0].matrix[11] = near_b[0].matrix[11] = 0.5f;
    match(near_a, near_b);
    EXPECT_EQ(board->jumps, 1);
}

TEST_F(matcher, nothing_is_blended_at_rest_or_without_an_older_list) {
    match(groups({{0x10, 0}}), groups({{0x10, 1}}), 1.0f);
    EXPECT_FALSE(board->mismatch);
    EXPECT_TRUE(std::isnan(drawn_x(0)));
    match({}, groups({{0x10, 1}}));
    EXPECT_TRUE(std::isnan(drawn_x(0)));
    EXPECT_TRUE(std::isnan(drawn_x(-1)));
    EXPECT_TRUE(std::isnan(drawn_x(5)));
    match(groups({{0x10, 0}}), groups({{0x10, 1}}));
    board->show_previous = true;  // the older list draws with its own matrices
    EXPECT_TRUE(std::isnan(drawn_x(0)));
}

// The blend fraction from the display time r between frames a = 10 and
// b = 12, read back from the one blended group (x from 0 to 1).
TEST(smooth_blend, the_fraction_is_clamped_to_0_1) {
    auto board = make_plain_board();
    smooth_scene::prepare(*board, 1, 1);
    board->set_smoothing(true);
    auto frame = [&](int64_t f, float x) {
        smooth_scene::list_of({{x, 0, 0}}).install(*board, 0);
        board->frame_count = uint64_t(f);
        board->take_snapshot();
    };
    frame(10, 0);
    frame(12, 1);
    board->frame_count = 13;
    const struct {
        double r;
        float blend;  // 1: nothing blended
    } cases[] = {{12, 0}, {12.5, 0.25f}, {13, 0.5f}, {13.5, 0.75f}, {14, 1}, {11, 0}, {-100, 0}, {20, 1}, {1e9, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        board->render_smoothed(c.r);
        ASSERT_EQ(board->has_blend.size(), 2u);
        EXPECT_EQ(board->has_blend[1], c.blend < 1 ? 1 : 0);
        if (c.blend < 1) {
            EXPECT_EQ(board->blended[1][9], c.blend);
        }
    }
    // A newer list that is not newer: no blending.
    board->previous.frame = 12;
    board->render_smoothed(12.5);
    EXPECT_EQ(board->has_blend[1], 0);
}

}  // namespace
