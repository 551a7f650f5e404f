// Snapshots and presented pictures: what take_snapshot keeps, and that a
// picture between two frames is the older poses at fraction 0, the newer
// picture at fraction 1, and unblended across cuts.
#include "../board/board_fixture.h"
#include "smooth_scene.h"

#include <gtest/gtest.h>

namespace {

using smooth_scene::group_t;
using smooth_scene::list_of;
using smooth_scene::row;

struct smoothing : ::testing::Test {
    std::unique_ptr<torvik> board = make_plain_board();
    std::unique_ptr<torvik> reference = make_plain_board();

    void SetUp() override {
        smooth_scene::prepare(*board, 1, 8);
        smooth_scene::prepare(*reference, 1, 8);
        board->set_smoothing(true);
    }
    // The end of emulated frame f as the scheduler runs it.
    void frame(int64_t f, const list_builder& l) {
        l.install(*board, 0);
        board->frame_count = uint64_t(f);
        board->take_snapshot();
        board->frame_count = uint64_t(f + 1);
    }
    // The picture composed from the list without smoothing.
    std::vector<uint32_t> picture_of(const list_builder& l) {
        l.install(*reference, 0);
        reference->redraw();
        return reference->screen.pixels;
    }
};

TEST_F(smoothing, snapshots_keep_the_last_two_distinct_lists) {
    frame(10, list_of(row(3)));
    EXPECT_TRUE(board->previous.empty());
    ASSERT_FALSE(board->current.empty());
    EXPECT_EQ(board->current.frame, 10);
    EXPECT_EQ(board->current.objects, 3);
    EXPECT_EQ(board->quads_drawn, 3);
    EXPECT_FALSE(board->list_busy);
    // The first group is the identity one; each opcode 11 starts another.
    ASSERT_EQ(board->current.groups.size(), 4u);
    EXPECT_TRUE(board->current.groups[0].objects.empty());
    EXPECT_EQ(board->current.groups[2].objects, std::vector<uint32_t>{smooth_scene::object_address(1)});
    EXPECT_EQ(board->current.groups[2].matrix[9], -7.0f);

    frame(11, list_of(row(3, 1)));
    EXPECT_EQ(board->previous.frame, 10);
    EXPECT_EQ(board->current.frame, 11);
    frame(12, list_of(row(3, 1)));  // the same list again: nothing changes
    EXPECT_EQ(board->previous.frame, 10);
    EXPECT_EQ(board->current.frame, 11);
    EXPECT_EQ(board->scroll_ring[12].frame, 12);

    // The blend still runs between the older pair: at r = 11 the older poses show.
    board->render_smoothed(11.0);
    EXPECT_EQ(board->screen.pixels, picture_of(list_of(row(3))));
}

TEST_F(smoothing, fractions_0_and_1_give_the_two_emulated_pictures) {
    const auto a = list_of(row(8)), b = list_of(row(8, 1, 0.5f));
    ASSERT_NE(picture_of(a), picture_of(b));
    frame(20, a);
    frame(21, b);
    board->render_smoothed(21.0);
    EXPECT_EQ(board->screen.pixels, picture_of(a));
    board->render_smoothed(22.0);
    EXPECT_EQ(board->screen.pixels, picture_of(b));
    // Halfway: every group halfway (these translations halve exactly).
    board->render_smoothed(21.5);
    EXPECT_EQ(board->screen.pixels, picture_of(list_of(row(8, 0.5f, 0.25f))));
    EXPECT_EQ(board->blended_count, 8);
    EXPECT_EQ(board->blend, 1.0f);
    EXPECT_FALSE(board->smoothing_draw);
    EXPECT_EQ(board->smoothing_list, nullptr);
}

TEST_F(smoothing, presenting_keeps_the_busy_flag_and_the_quad_count) {
    frame(20, list_of(row(4)));
    frame(21, list_of(row(4, 1)));
    board->list_busy = false;
    board->quads_drawn = 77;
    board->render_smoothed(21.5);
    EXPECT_FALSE(board->list_busy);
    EXPECT_EQ(board->quads_drawn, 77);
}

TEST_F(smoothing, a_list_without_objects_is_drawn_at_once_and_empties_the_snapshots) {
    frame(30, list_of(row(2)));
    frame(31, list_of(row(2, 1)));
    list_builder none = list_of({{0, 0, -1}});
    frame(32, none);
    EXPECT_TRUE(board->previous.empty());
    EXPECT_TRUE(board->current.empty());
    EXPECT_EQ(board->quads_drawn, 0);
    EXPECT_EQ(board->screen.pixels, picture_of(none));
    // With only one snapshot kept, it is drawn unblended.
    frame(33, list_of(row(2)));
    board->render_smoothed(33.5);
    EXPECT_EQ(board->screen.pixels, picture_of(list_of(row(2))));
}

TEST_F(smoothing, switching_empties_the_snapshots_only_on_a_change) {
    frame(1, list_of(row(2)));
    frame(2, list_of(row(2, 1)));
    board->set_smoothing(true);
    EXPECT_FALSE(board->previous.empty());
    board->set_smoothing(false);
    EXPECT_TRUE(board->previous.empty());
    EXPECT_TRUE(board->current.empty());
    EXPECT_FALSE(board->smoothing);
}

// After a commit both snapshots are the same frame: nothing is blended.
TEST_F(smoothing, commit_stops_blending_across_the_next_frame) {
    frame(40, list_of(row(3)));
    frame(41, list_of(row(3, 1)));
    board->commit_snapshot();
    board->render_smoothed(41.0);
    EXPECT_EQ(board->screen.pixels, picture_of(list_of(row(3, 1))));
}

// A group moving by more than 0.3 of its depth is not blended, and with only
// one other group blended (1 < 2 x 1) the older picture is shown whole.
TEST_F(smoothing, a_jump_with_one_blended_group_shows_the_older_picture) {
    const auto a = list_of({{-5, 0, 0}, {5, 0, 1}});
    ASSERT_NE(picture_of(a), picture_of(list_of({{-5, 0, 0}, {5.25f, 0, 1}})));
    frame(50, a);
    frame(51, list_of({{-1, 0, 0}, {5.5f, 0, 1}}));  // the first square moves 4 units (> 3)
    board->render_smoothed(51.5);
    EXPECT_EQ(board->screen.pixels, picture_of(a));
    EXPECT_EQ(board->jumps, 1);
    EXPECT_EQ(board->blended_count, 0);
    EXPECT_EQ(board->last_mismatch, 51);
}

// With enough other groups blended, the jumped group is drawn where it is
// now while the others move halfway.
TEST_F(smoothing, a_jumped_group_is_drawn_at_its_new_place_unblended) {
    frame(50, list_of({{-8, 0, 0}, {0, 0, 1}, {8, 0, 2}}));
    frame(51, list_of({{-4, 0, 0}, {1, 0, 1}, {9, 0, 2}}));
    board->render_smoothed(51.5);
    EXPECT_EQ(board->screen.pixels, picture_of(list_of({{-4, 0, 0}, {0.5f, 0, 1}, {8.5f, 0, 2}})));
    EXPECT_EQ(board->jumps, 1);
    EXPECT_EQ(board->blended_count, 2);
    EXPECT_EQ(board->unmatched, 1);
    EXPECT_EQ(board->last_mismatch, -1);
}

// Within 6 frames of a mismatch, a tilemap-2 scroll step above 8 between the
// last two frames leaves the last picture on screen.
TEST_F(smoothing, a_scroll_jump_soon_after_a_cut_keeps_the_last_picture) {
    for (int step : {8, 9}) {
        SCOPED_TRACE(step);
        board = make_plain_board();
        SetUp();
        auto& tr = board->tiles.tile_ram;
        tr[0x5002] = 100;
        frame(60, list_of({{-5, 0, 0}, {5, 0, 1}}));
        frame(61, list_of({{-1, 0, 0}, {5.5f, 0, 1}}));  // a cut
        board->render_smoothed(61.5);
        ASSERT_EQ(board->last_mismatch, 61);
        frame(62, list_of({{-1, 0, 0}, {5.5f, 0, 1}}));  // repeats: the snapshots stay
        tr[0x5002] = uint16_t(100 + step);
        frame(63, list_of({{-1, 1, 0}, {5.5f, 1, 1}}));
        std::fill(board->screen.pixels.begin(), board->screen.pixels.end(), 0x123456u);
        board->render_smoothed(63.5);
        const bool kept = board->screen.pixels[0] == 0x123456u;
        EXPECT_EQ(kept, step == 9);
        EXPECT_FALSE(board->smoothing_draw);
        EXPECT_EQ(board->blend, 1.0f);
    }
}

// The snapshot parse makes the interpreter's own walk: on lists that wrap,
// stop at a zero length or run into a direct block without its close, the
// groups it finds are the groups the interpreter counts.
TEST_F(smoothing, the_parse_counts_the_groups_the_interpreter_counts) {
    std::vector<std::vector<uint16_t>> lists;
    {
        list_builder l;  // matrices and objects round the whole buffer, no end
        while (l.words.size() < 0x8000 - 34) l.matrix(smooth_scene::translation(0, 0)).object(0xFFFFFFFF, 0x800000);
        lists.push_back(l.words);
    }
    {
        list_builder l;  // a zero-length upload ends the list early
        l.matrix(smooth_scene::translation(0, 0)).object(0xFFFFFFFF, 0x800000).u32(5).u32(0x800000).u32(uint32_t(-3));
        l.matrix(smooth_scene::translation(0, 0)).end();
        lists.push_back(l.words);
    }
    {
        list_builder l;  // an upload whose count reaches far past the buffer
        l.matrix(smooth_scene::translation(0, 0)).u32(4).u32(0x40000).u32(0x7FFFFFF0);
        lists.push_back(l.words);
    }
    {
        std::vector<uint16_t> w(0x8000, 0);  // a direct block whose records never close
        w[0] = 2;
        for (size_t r = 20; r < w.size(); r += 2) w[r] = 11;
        lists.push_back(w);
    }
    for (size_t n = 0; n < lists.size(); n++) {
        SCOPED_TRACE(n);
        torvik::snapshot_t s;
        s.list.assign(0x8000, 0);
        std::copy_n(lists[n].begin(), std::min<size_t>(lists[n].size(), 0x8000), s.list.begin());
        torvik::parse_snapshot(s);
        board->smoothing_list = s.list.data();
        board->smoothed_matrix = nullptr;
        bitmap_rgb32 dst;
        raster_setup(*board, dst, 1);
        board->draw_display_list(dst, whole(dst), 0);
        board->smoothing_list = nullptr;
        EXPECT_EQ(int(s.groups.size()) - 1, board->group_cursor);
        size_t objects = 0;
        for (const auto& g : s.groups) objects += g.objects.size();
        EXPECT_EQ(objects, size_t(s.objects));
    }
}

}  // namespace
