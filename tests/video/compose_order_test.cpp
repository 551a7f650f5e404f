// The order in which composition lays its parts over each other: backdrop,
// layers 6 and 4, the screen sides, layers 2 and 0, polygon pass 0, layers
// 7, 5, 3 and 1, then polygon pass 1 kept out of everything brighter than
// near-black. Each case stacks distinct colours at one pixel, so any swapped
// pair shows another colour there. Driven through the board's redraw only.
#include "list_builder.h"
#include "scene_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// What a tilemap holds at every tile: a transparent tile (drawn only by the
// opaque background layers 6 and 4, in the tilemap's own background colour),
// or an opaque tile of priority half 0 or 1.
enum content { bg, half0, half1 };

// Tile words: characters whose low seven bits are 1 are empty, all others
// are solid nibble 1. Bits 7-14 pick the colour bank.
uint16_t tile_word(int tilemap, content c)
{
    if (c == bg) return uint16_t((16 + tilemap) << 7 | 1);
    const int half = c == half1;
    return uint16_t((1 + 2 * tilemap + half) << 7 | 2 | half << 15);
}

// Palette entries of those tiles, all bright and all different.
int colour_index(int tilemap, content c)
{
    if (c == bg) return (16 + tilemap) * 16;
    return (1 + 2 * tilemap + (c == half1)) * 16 + 1;
}

constexpr uint32_t backdrop = 0x00203040;
uint32_t colour_of(int tilemap, content c)
{
    // Every channel above 8, so pass 1 never draws over these.
    return 0x00404040u + uint32_t(tilemap) * 0x00200000u + uint32_t(c) * 0x00002000u + 0x10u;
}
constexpr uint32_t poly0_colour = 0x00FFFFFF;  // palette 0x1001, 0x7FFF
constexpr uint32_t poly1_colour = 0x00FF0000;  // palette 0x1002, 0x001F

struct compose_order : ::testing::Test {
    std::unique_ptr<torvik> board = std::make_unique<torvik>(torvik::regions{});

    void SetUp() override
    {
        auto& t = board->tiles;
        for (size_t c = 0; c < t.char_ram.size() / 16; c++)
            for (size_t w = 0; w < 16; w++) t.char_ram[c * 16 + w] = (c & 0x7F) == 1 ? 0 : 0x1111;
        for (int m = 0; m < 4; m++)
            for (content c : {bg, half0, half1}) board->rgb_palette[size_t(colour_index(m, c))] = colour_of(m, c);
        board->rgb_palette[0] = backdrop;

        // One unlit quad over the centre of the picture, from polygon ROM:
        // colour entry 0 (palette 0x1001) in pass 0, entry 1 (0x1002) in pass 1.
        linear_xlat(*board);
        set_polygon_colour(*board, 1, 0x7FFF);
        set_polygon_colour(*board, 2, 0x001F);
        board->colour_table[0] = 0x401;
        board->colour_table[1] = 0x402;
        object_builder o({-1, -1, 10}, {1, -1, 10});
        o.quad(poly_flags::quad | poly_flags::link(1) | poly_flags::double_sided, {0, 0, -1}, {1, 1, 10},
               {-1, 1, 10})
            .close();
        board->polygon_ram.assign(0x400000, 0);
        std::copy(o.words.begin(), o.words.end(), board->polygon_ram.begin());
        board->list_control2 = 0x1F;
    }

    // Fills tilemap m with one content word everywhere.
    void fill(int m, content c)
    {
        for (int i = 0; i < 0x1000; i++) board->tiles.tile_ram[size_t(m * 0x1000 + i)] = tile_word(m, c);
    }

    // Tilemaps 1 and 3 show where their pair's column-mask bits are set,
    // 0 and 2 where they are clear: the whole picture for one of each pair.
    void masks(bool show_3, bool show_1)
    {
        for (int i = 0; i < 384 * 4; i++) {
            board->tiles.tile_ram[size_t(0x6000 + i)] = show_1 ? 0xFFFF : 0;
            board->tiles.tile_ram[size_t(0x6800 + i)] = show_3 ? 0xFFFF : 0;
        }
    }

    void polygons(bool pass0, bool pass1)
    {
        list_builder l;
        l.viewport(248, 192, 0, 495, 0, 383).scale(100, 100);
        if (pass0) l.object(0x40000, 0x800000);
        if (pass1) l.pass1_object(0x40001, 0x800000);
        l.end().install(*board, 0);
    }

    // The composed pixel at the centre of the native picture.
    uint32_t centre(int factor)
    {
        board->tiles.dirty = true;
        board->redraw();
        return board->screen.row(192 * factor)[248 * factor] & 0x00FFFFFF;
    }
};

struct stack_case {
    const char* what;
    bool show_3, show_1;         // which tilemap of each pair covers the picture
    content upper, lower;        // what tilemap 3 or 2, and tilemap 1 or 0, hold
    bool pass0, pass1;
    uint32_t expected;
};

}  // namespace

TEST_F(compose_order, each_part_covers_the_ones_before_it)
{
    const int t3 = 3, t2 = 2, t1 = 1, t0 = 0;
    const stack_case cases[] = {
        // Layers 6 and 4 paint every pixel, their empty tiles included: over the backdrop.
        {"6 over the backdrop", true, true, bg, bg, false, false, colour_of(t3, bg)},
        {"4 over the backdrop", false, true, bg, bg, false, false, colour_of(t2, bg)},
        // Layers 2 and 0 over 6 and 4.
        {"2 over 6", true, true, half0, half0, false, false, colour_of(t1, half0)},
        {"0 over 6", true, false, half0, half0, false, false, colour_of(t0, half0)},
        {"2 over 4", false, true, half0, half0, false, false, colour_of(t1, half0)},
        {"0 over 4", false, false, bg, half0, false, false, colour_of(t0, half0)},
        // Layers 7 and 5 over 2 and 0.
        {"7 over 2", true, true, half1, half0, false, false, colour_of(t3, half1)},
        {"7 over 0", true, false, half1, half0, false, false, colour_of(t3, half1)},
        {"5 over 2", false, true, half1, half0, false, false, colour_of(t2, half1)},
        {"5 over 0", false, false, half1, half0, false, false, colour_of(t2, half1)},
        // Layers 3 and 1 over 7 and 5.
        {"3 over 7", true, true, half1, half1, false, false, colour_of(t1, half1)},
        {"1 over 7", true, false, half1, half1, false, false, colour_of(t0, half1)},
        {"3 over 5", false, true, half1, half1, false, false, colour_of(t1, half1)},
        {"1 over 5", false, false, half1, half1, false, false, colour_of(t0, half1)},
        // Polygon pass 0 over layers 6, 4, 2 and 0.
        {"pass 0 over 6", true, true, half0, bg, true, false, poly0_colour},
        {"pass 0 over 4", false, false, half0, bg, true, false, poly0_colour},
        {"pass 0 over 2", true, true, bg, half0, true, false, poly0_colour},
        {"pass 0 over 0", false, false, bg, half0, true, false, poly0_colour},
        // Layers 7, 5, 3 and 1 over polygon pass 0.
        {"7 over pass 0", true, true, half1, bg, true, false, colour_of(t3, half1)},
        {"5 over pass 0", false, false, half1, bg, true, false, colour_of(t2, half1)},
        {"3 over pass 0", true, true, bg, half1, true, false, colour_of(t1, half1)},
        {"1 over pass 0", false, false, bg, half1, true, false, colour_of(t0, half1)},
        // Pass 1 keeps out of everything bright, the top layers and pass 0 alike.
        {"pass 1 under 1", false, false, bg, half1, false, true, colour_of(t0, half1)},
        {"pass 1 under 7", true, true, half1, bg, false, true, colour_of(t3, half1)},
        {"pass 1 under pass 0", false, false, bg, bg, true, true, poly0_colour},
    };
    for (int factor : {1, 2}) {
        board->set_render_factor(factor);
        for (const auto& c : cases) {
            masks(c.show_3, c.show_1);
            fill(3, c.upper);
            fill(2, c.upper);
            fill(1, c.lower);
            fill(0, c.lower);
            polygons(c.pass0, c.pass1);
            EXPECT_EQ(centre(factor), c.expected) << c.what << " at factor " << factor;
        }
    }
}

TEST_F(compose_order, the_backdrop_shows_when_every_layer_is_off)
{
    masks(true, true);
    for (int m = 0; m < 4; m++) {
        fill(m, half1);
        board->tiles.tile_ram[size_t(0x5004 + m)] = 0x8000;
    }
    polygons(false, false);
    EXPECT_EQ(centre(1), backdrop);
}

// Pass 1 draws only where the picture under it is near-black: a pixel with
// any channel above 8 is put back afterwards.
TEST_F(compose_order, pass_1_draws_only_over_near_black)
{
    const struct {
        uint32_t under;
        bool kept;
    } cases[] = {
        {0x00000000, false}, {0x00080808, false}, {0x00000008, false}, {0x00090000, true},
        {0x00000900, true},  {0x00000009, true},  {0x00FFFFFF, true},
    };
    masks(false, false);
    fill(3, bg);
    fill(2, bg);
    fill(1, bg);
    for (int factor : {1, 2}) {
        board->set_render_factor(factor);
        for (const auto& c : cases) {
            // Layer 1 gives the colour under pass 1, after everything else.
            board->rgb_palette[size_t(colour_index(0, half1))] = c.under;
            fill(0, half1);
            polygons(false, true);
            EXPECT_EQ(centre(factor), c.kept ? c.under : poly1_colour)
                << std::hex << c.under << " at factor " << std::dec << factor;
            // Without a pass-1 object the picture is the layers alone.
            polygons(false, false);
            EXPECT_EQ(centre(factor), c.under);
        }
    }
}

// In the 4:3 state with a matched backdrop art the side margins show the
// art, its colours pulled towards the edge columns of layer 4, which is
// what the layer buffer holds when the sides are drawn (after 6 and 4,
// before 2 and 0).
TEST_F(compose_order, the_sides_take_their_gains_from_layer_4)
{
    board->set_render_factor(1);
    board->set_aspect_ratio(16.0f / 9.0f);
    ASSERT_GT(board->margin, 0);
    for (int i = 0; i < 4; i++) board->work_ram[0x17F0 + size_t(i)] = uint8_t(i == 0);  // not the wide word
    masks(false, true);  // tilemap 2 and tilemap 1 everywhere
    fill(2, half0);      // layer 4's colour
    fill(1, half0);      // layer 2's colour
    fill(3, bg);
    fill(0, bg);
    board->rgb_palette[size_t(colour_index(2, half0))] = 0x00808080;
    board->rgb_palette[size_t(colour_index(1, half0))] = 0x00606060;
    polygons(false, false);
    // The art: one grey, half layer 4's edge; its fingerprint is tile RAM's.
    uint32_t h = 0x811C9DC5u;
    for (int i = 0x2000; i < 0x3000; i++) {
        h ^= board->tiles.tile_ram[size_t(i)];
        h *= 16777619u;
    }
    torvik::backdrop_art art{"sides", h, std::vector<uint32_t>(64 * 48, 0x00404040), 64, 48};
    board->backdrops.push_back(art);
    board->tiles.dirty = true;
    board->redraw();
    ASSERT_EQ(board->current_backdrop, &board->backdrops[0]);
    const int m = board->margin;
    for (int y : {0, 191, 383}) {
        const uint32_t* row = board->screen.row(y);
        EXPECT_EQ(row[m / 2] & 0xFFFFFF, 0x00808080u) << "left side, row " << y;
        EXPECT_EQ(row[m + 496 + m / 2] & 0xFFFFFF, 0x00808080u) << "right side, row " << y;
        EXPECT_EQ(row[m + 248] & 0xFFFFFF, 0x00606060u) << "layer 2 in the middle, row " << y;
    }
}
