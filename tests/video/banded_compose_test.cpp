// Composition of the board's output band by band against the same picture
// composed pass by pass over the whole picture: tiles with row scroll, two
// viewports of polygons crossing many band edges, semi-transparent quads
// drawn over each other (tags), a shadow, a line, pass 1 over near-black,
// in the wide state, the 4:3 state with side bars and without margins, at
// several factors (so several band heights) and worker counts.
#include "row_pool.h"
#include "same_pixels.h"
#include "smooth_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t semi_square = 0x800000u + 0x100u * 100;
constexpr uint32_t shadow_square = 0x880000u;  // bits 19-22 set: a shadow when semi

std::unique_ptr<torvik> make_board(int factor, bool wide_word) {
    auto b = std::make_unique<torvik>(torvik::regions{});
    scrolling_tile_scene(*b, 29);
    // Some near-black colours, so that pass 1 finds places to draw.
    for (size_t i = 0; i < 8192; i += 5) b->rgb_palette[i] &= 0x070707;
    const uint32_t wide = wide_word ? 0x5020F0 : 1;
    std::memcpy(&b->work_ram[0x17F0], &wide, 4);

    smooth_scene::prepare(*b, factor, 40);
    set_polygon_colour(*b, 60, 0x7C1F);
    b->colour_table[60] = 0x400 | 60;
    smooth_scene::put_square(*b, semi_square, poly_flags::semi);
    smooth_scene::put_square(*b, shadow_square, poly_flags::semi);

    list_builder l;
    l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
    for (const auto& g : smooth_scene::row(40, 0.3f, 0.2f)) {
        l.matrix(smooth_scene::translation(g.x * 1.1f, g.y * 1.3f, smooth_scene::depth + float(g.object % 5)));
        l.object(0x40000u + uint32_t(g.object), smooth_scene::object_address(g.object));
    }
    // A tall pane over everything, twice: the second blends only where the
    // first left no tag.
    l.matrix({3, 0, 0, 0, 9, 0, 0, 0, 1, 0.5f, 0.2f, 6}).object(0x40000 + 60, semi_square);
    l.matrix({2, 0, 0, 0, 7, 0, 0, 0, 1, 1.5f, -0.4f, 5}).object(0x40000 + 60, semi_square);
    l.matrix({6, 0, 0, 0, 2, 0, 0, 0, 1, -2, 1, 7}).object(0x40000 + 3, shadow_square);
    // A line: the four corners on two positions.
    l.direct_begin(0x40000 + 5, {-150, -120, 10}, {130, 170, 10})
        .direct_quad(poly_flags::quad | poly_flags::link(2), 0xFF, {130, 170, 10}, 10, {-150, -120, 10})
        .direct_close();
    // A second viewport and pass 1.
    l.viewport(330, 250, 200, 480, 100, 370).scale(160, 160);
    l.matrix(smooth_scene::translation(0, 0, 4)).object(0x40000 + 7, smooth_scene::object_address(7));
    l.matrix({4, 0, 0, 0, 8, 0, 0, 0, 1, -0.5f, 0, 5}).pass1_object(0x40000 + 9, smooth_scene::object_address(9));
    l.matrix({3, 0, 0, 0, 3, 0, 0, 0, 1, 0.5f, -1, 6}).pass1_object(0x40000 + 60, semi_square);
    l.end().install(*b, 0);
    return b;
}

struct shape_case {
    float aspect;
    bool wide_word;
    const char* what;
};

const shape_case no_margins{4.0f / 3.0f, true, "no margins"}, wide{16.0f / 9.0f, true, "wide"},
    bars{16.0f / 9.0f, false, "4:3 with bars"}, wider_bars{21.0f / 9.0f, false, "4:3 with bars"};

struct banded_compose : ::testing::Test {
    void TearDown() override { row_pool::route(nullptr); }
};

}  // namespace

TEST_F(banded_compose, equals_pass_by_pass_composition) {
    // Bands of 22, 12, 5 and 8 output rows; the calling thread alone, or
    // with workers claiming bands.
    const struct {
        int factor;
        shape_case shape;
        int workers;
    } cases[] = {{2, no_margins, 3}, {2, wide, 3}, {2, bars, 3}, {3, wide, 0}, {3, bars, 0},
                 {3, no_margins, 3}, {5, bars, 3}, {8, wide, 3}, {8, bars, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape.what << " factor " << c.factor << " workers " << c.workers);
        row_pool pool(c.workers);
        row_pool::route(&pool);
        auto b = make_board(c.factor, c.shape.wide_word);
        b->set_aspect_ratio(c.shape.aspect);
        b->composition.banded = false;
        b->redraw();
        ASSERT_TRUE(b->pass1_seen);
        ASSERT_GT(b->quads_drawn, 40);
        const std::vector<uint32_t> reference = b->screen.pixels;
        b->composition.banded = true;
        b->tiles.dirty = true;
        b->redraw();
        EXPECT_TRUE(same_pixels(b->screen, reference));
        row_pool::route(nullptr);
    }
}

// The calling thread alone and the whole pool make the same picture: the
// layer buffers are drawn by row ranges on the pool too.
TEST_F(banded_compose, the_pool_draws_what_the_calling_thread_draws) {
    const struct {
        int factor;
        shape_case shape;
    } cases[] = {{1, no_margins}, {1, wide}, {2, no_margins}, {3, wider_bars}, {5, wide}, {8, wider_bars}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape.what << " factor " << c.factor);
        std::vector<uint32_t> alone;
        for (int workers : {0, 5}) {
            row_pool pool(workers);
            row_pool::route(&pool);
            auto b = make_board(c.factor, c.shape.wide_word);
            b->set_aspect_ratio(c.shape.aspect);
            b->redraw();
            row_pool::route(nullptr);
            if (workers == 0) {
                alone = b->screen.pixels;
                continue;
            }
            EXPECT_TRUE(same_pixels(b->screen, alone));
        }
    }
}

// Copies whose output rows come out alike, composed once per native row
// (over row steps that write nothing, such as tag clearing in bands no
// polygon reached, and with side fills), against the same steps on every
// output row.
TEST_F(banded_compose, rows_composed_once_equal_rows_composed_step_by_step) {
    const struct {
        int factor;
        shape_case shape;
        bool banded;
    } cases[] = {{2, wide, true}, {2, bars, false}, {3, no_margins, true}, {4, bars, true},
                 {5, wide, false}, {8, wide, true}, {12, bars, true}};
    row_pool pool(3);
    row_pool::route(&pool);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape.what << " factor " << c.factor << " banded " << c.banded);
        auto b = make_board(c.factor, c.shape.wide_word);
        // The top 128 rows all from map 0 and its tiles all in layer 0: rows
        // nearly full, whose edge colours fill the margins in the wide state.
        for (size_t i = 0; i < 16 * 64; i++) b->tiles.tile_ram[i] &= 0x7FFF;
        for (size_t i = 0x6000; i < 0x6000 + 128 * 4; i++) b->tiles.tile_ram[i] = 0;
        b->set_aspect_ratio(c.shape.aspect);
        b->composition.banded = c.banded;
        b->composition.uniform_rows = false;
        b->redraw();
        const std::vector<uint32_t> reference = b->screen.pixels;
        b->composition.uniform_rows = true;
        b->tiles.dirty = true;
        b->redraw();
        EXPECT_TRUE(same_pixels(b->screen, reference));
    }
}

// The sink sees each output row once, in bands of whole native rows inside
// the picture, after the band is final. The bands are noted as the sink gets
// them, on whichever thread composed them, and checked once the picture is
// done; only their rows inside the picture are copied.
TEST_F(banded_compose, the_sink_takes_every_finished_row_once) {
    row_pool pool(3);
    row_pool::route(&pool);
    for (int factor : {2, 4}) {
        auto b = make_board(factor, false);
        b->set_aspect_ratio(16.0f / 9.0f);
        b->composition.banded = false;
        b->redraw();
        const std::vector<uint32_t> reference = b->screen.pixels;
        b->composition.banded = true;

        struct seen_t {
            std::mutex mutex;
            std::vector<std::pair<int, int>> bands;  // [first, last) as the sink got them
            std::vector<uint32_t> rows;              // the rows as the sink saw them
            int width = 0;
        } seen;
        seen.rows.assign(b->screen.pixels.size(), 0);
        seen.width = b->screen.width;
        b->band_sink = {[](void* context, const bitmap_rgb32& screen, int first, int last) {
                            auto& s = *static_cast<seen_t*>(context);
                            {
                                std::lock_guard<std::mutex> lock(s.mutex);
                                s.bands.emplace_back(first, last);
                            }
                            // Each band's rows are its own: no other thread writes them.
                            for (int y = std::max(first, 0); y < std::min(last, screen.height); y++)
                                std::copy(screen.row(y), screen.row(y) + s.width,
                                          s.rows.begin() + std::ptrdiff_t(size_t(y) * size_t(s.width)));
                        },
                        &seen};
        b->tiles.dirty = true;
        b->redraw();
        EXPECT_TRUE(b->band_sink_fed);
        std::vector<int> count(size_t(b->screen.height), 0);
        for (const auto& [first, last] : seen.bands) {
            EXPECT_TRUE(0 <= first && first < last && last <= b->screen.height)
                << "band " << first << ".." << last << " is not a band of the picture's " << b->screen.height
                << " rows";
            EXPECT_TRUE(first % factor == 0 && last % factor == 0) << "band " << first << ".." << last;
            for (int y = std::max(first, 0); y < std::min(last, b->screen.height); y++) count[size_t(y)]++;
        }
        for (int y = 0; y < b->screen.height; y++) ASSERT_EQ(count[size_t(y)], 1) << "row " << y;
        EXPECT_TRUE(seen.rows == reference) << "factor " << factor;
        EXPECT_TRUE(b->screen.pixels == reference) << "factor " << factor;

        // Pass by pass there is no band to hand over.
        b->composition.banded = false;
        b->redraw();
        EXPECT_FALSE(b->band_sink_fed);
    }
}
