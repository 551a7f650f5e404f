// Screen composition: picture size per render factor and shape, the factor
// copies against the factor-1 picture, the wide-screen margins and the tag
// byte that must not leave the board.
#include "png_dump.h"
#include "raster_state.h"
#include "tile_drawing.h"
#include "tile_layers.h"
#include "tile_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

// Builds each board with default-constructed regions.
std::unique_ptr<torvik> make_board() { return std::make_unique<torvik>(torvik::regions{}); }

// Stores v in little-endian byte order at offset in work RAM.
void set_work_u32(torvik& b, uint32_t offset, uint32_t v) {
    for (int i = 0; i < 4; i++) b.work_ram[offset + uint32_t(i)] = uint8_t(v >> (8 * i));
}

// The offset of the 32-bit screen shape word: 0x5020F0 selects the wide state, and other nonzero
// words select 4:3.
constexpr uint32_t shape_word = 0x17F0;
constexpr float aspect_16_9 = 16.0f / 9.0f;

void random_scene(torvik& b, std::mt19937& rng) {
    random_tile_ram(b.tiles, rng);
    random_registers(b.tiles, rng);
    random_palette(b.rgb_palette, rng);
}

// Turns tilemap m's layers off.
void silence(torvik& b, int m) { b.tiles.tile_ram[size_t(0x5004 + m)] |= 0x8000; }

}  // namespace

// The expected margins fit round(248 * (3a/4 - 1)), clamped to 0 to 413. For 16:9 that is 248 / 3
// = 82.7, so 83. For 1.6 it is 248 * 0.2 = 49.6, so 50. For 5.0 the formula gives more than 413,
// so it stops there. Aspects of 4:3 or less, negative aspects and NaN all give 0.
TEST(compose, margins_and_picture_size_per_shape) {
    const struct {
        float aspect;
        int margin;
    } shapes[] = {{1.0f, 0},          {1.3333334f, 0},    {1.6f, 50}, {aspect_16_9, 83}, {21.0f / 9.0f, 186},
                  {32.0f / 9.0f, 413}, {5.0f, 413},       {NAN, 0},   {-2.0f, 0}};
    auto b = make_board();
    for (int f : {1, 3, 12}) {
        b->set_render_factor(f);
        for (const auto& s : shapes) {
            b->set_aspect_ratio(s.aspect);
            EXPECT_EQ(b->margin, s.margin) << s.aspect;
            EXPECT_EQ(b->screen.width, f * (496 + 2 * s.margin)) << s.aspect;
            EXPECT_EQ(b->screen.height, f * 384);
            EXPECT_EQ(b->layer_buffer.width, 496 + 2 * s.margin);
            EXPECT_EQ(b->layer_buffer.height, 384);
            // saved_pitch follows the output width in every case.
            EXPECT_EQ(b->saved_pitch, b->screen.width);
        }
    }
    // NaN is stored as the 4:3 aspect.
    EXPECT_FLOAT_EQ(b->aspect, 1.3333334f) << "NaN takes the narrowest shape";
}

// Requested factors are clamped to the range 1 to 12. A factor above 1 sets both global raster
// flags, unless QN_CLASSIC_RASTER is set, which turns off own_raster_rules alone.
TEST(compose, render_factor_is_clamped_and_sets_the_raster_flags) {
    unsetenv("QN_CLASSIC_RASTER");
    auto b = make_board();
    const struct {
        int asked, factor;
        bool above_one, own_rules;
    } cases[] = {{0, 1, false, false}, {-5, 1, false, false}, {1, 1, false, false},
                 {2, 2, true, true},   {12, 12, true, true},  {13, 12, true, true}};
    for (const auto& c : cases) {
        b->set_render_factor(c.asked);
        EXPECT_EQ(b->render_factor, c.factor) << c.asked;
        EXPECT_EQ(factor_above_one, c.above_one) << c.asked;
        EXPECT_EQ(own_raster_rules, c.own_rules) << c.asked;
        // The aspect is never set on this board, so the margin is 0 and the width is factor * 496.
        EXPECT_EQ(b->screen.width, c.factor * 496);
    }
    setenv("QN_CLASSIC_RASTER", "1", 1);  // looked up at every change
    b->set_render_factor(4);
    EXPECT_TRUE(factor_above_one);
    EXPECT_FALSE(own_raster_rules);
    unsetenv("QN_CLASSIC_RASTER");
    b->set_render_factor(4);
    EXPECT_TRUE(own_raster_rules);
}

// Without margins every f x f block of a picture at factor f is the pixel of
// the factor-1 picture, whatever the layers do.
TEST(compose, factor_n_blocks_equal_the_factor_1_picture) {
    std::mt19937 rng(99);
    auto b = make_board();
    for (int scene = 0; scene < 4; scene++) {
        random_scene(*b, rng);
        b->set_render_factor(1);
        b->redraw();
        const bitmap_rgb32 native = b->screen;
        for (int f : {2, 3, 4, 8}) {
            b->set_render_factor(f);
            b->redraw();
            bitmap_rgb32 expected;
            expected.resize(496 * f, 384 * f);
            for (int y = 0; y < expected.height; y++)
                for (int x = 0; x < expected.width; x++) expected.row(y)[x] = native.row(y / f)[x / f];
            // compare_or_dump returns 0 when the two bitmaps are equal. The string names any dump
            // it makes.
            EXPECT_EQ(compare_or_dump(b->screen, expected,
                                      "compose_blocks_scene" + std::to_string(scene) + "_f" + std::to_string(f)),
                      0)
                << "scene " << scene << " factor " << f;
        }
    }
}

// Layers that would draw nothing are passed over whole (no pass, no copy):
// the picture is the one every pass and copy make, at factor 1 and above,
// with and without margins, in the wide state (side fills) and out of it.
TEST(compose, layers_without_pixels_to_show_change_nothing) {
    std::mt19937 rng(31);
    auto b = make_board();
    int passed_over = 0;
    for (int scene = 0; scene < 12; scene++) {
        random_scene(*b, rng);
        // Some maps of one priority only, some blank.
        for (int m = 0; m < 4; m++) {
            // Kind 0 keeps the random words. Kind 1 clears bit 15 of every word, so the map holds
            // priority half 0 only. Kind 2 sets it, so the map holds half 1 only.
            const int kind = int(rng() % 3);
            for (int i = m * 0x1000; i < (m + 1) * 0x1000; i++) {
                uint16_t& w = b->tiles.tile_ram[size_t(i)];
                if (kind == 1) w &= 0x7FFF;
                if (kind == 2) w |= 0x8000;
            }
        }
        b->tiles.dirty = true;
        // Chooses at random between the wide word and a 4:3 word.
        set_work_u32(*b, shape_word, rng() % 2 ? 0x5020F0 : 1);
        const int f = 1 + scene % 3;
        b->set_render_factor(f);
        // Odd scenes have 16:9 margins and even scenes have none. Together with f, this covers
        // every shape at each factor.
        b->set_aspect_ratio(scene % 2 ? aspect_16_9 : 1.0f);
        b->redraw();
        const bitmap_rgb32 shown = b->screen;
        // Counts the layers that layer_draws says will draw nothing. The final check requires at
        // least 11 of them over the 12 scenes, so skipping really happened.
        for (int layer = 0; layer < 8; layer++) passed_over += !b->tiles.layer_draws(layer, 0);
        // Every pass and copy made: the flags say every priority is there.
        for (auto& halves : b->tiles.has_priority) halves = {true, true};
        b->redraw();
        EXPECT_EQ(compare_or_dump(shown, b->screen, "compose_passed_over_" + std::to_string(scene)), 0)
            << "scene " << scene << " factor " << f;
    }
    EXPECT_GT(passed_over, 10);
}

// In the wide state the opaque background layers are stretched over the
// whole width, one native row per f output rows.
TEST(compose, background_layers_stretch_over_the_margins) {
    std::mt19937 rng(5);
    auto b = make_board();
    random_scene(*b, rng);
    // Only layers 6 and 4 remain: tilemaps 0 and 1 are off, and tilemaps 2 and 3 hold half 0 only.
    silence(*b, 0);
    silence(*b, 1);
    for (int i = 0x2000; i < 0x4000; i++) b->tiles.tile_ram[size_t(i)] &= 0x7FFF;  // nothing in half 1
    b->tiles.tile_ram[0x5006] &= 0x1FF;  // tilemaps 2 and 3 side by side would hide 3: plain mode
    b->tiles.tile_ram[0x5007] &= 0x1FF;
    set_work_u32(*b, shape_word, 0x5020F0);
    b->set_render_factor(2);
    b->set_aspect_ratio(aspect_16_9);
    b->redraw();
    ASSERT_TRUE(b->wide);

    bitmap_rgb32 native;
    native.resize(496, 384);
    // empty_pixel marks the pixels that neither reference layer wrote. They become the backdrop
    // colour when expected is built.
    std::fill(native.pixels.begin(), native.pixels.end(), torvik::empty_pixel);
    const rectangle whole{0, 495, 0, 383};
    reference_layer(b->tiles, b->rgb_palette, native, whole, 6, 0x10000, 0, nullptr);
    reference_layer(b->tiles, b->rgb_palette, native, whole, 4, 0x10000, 0, nullptr);
    bitmap_rgb32 expected;
    expected.resize(b->screen.width, b->screen.height);
    for (int y = 0; y < expected.height; y++)
        for (int j = 0; j < expected.width; j++) {
            // Samples at the centre of each output column. With f = 2 and m = 83 the width is
            // 1324, so j = 0 maps to 0.5 * 496 / 1324 = 0.19, which is native column 0.
            const uint32_t p = native.row(y / 2)[int((float(j) + 0.5f) * 496.0f / float(expected.width))];
            expected.row(y)[j] = p == torvik::empty_pixel ? b->rgb_palette[0] : p;
        }
    EXPECT_EQ(compare_or_dump(b->screen, expected, "compose_stretch"), 0);

    // In the 4:3 state the same layers sit unstretched between black bars.
    set_work_u32(*b, shape_word, 1);
    b->redraw();
    const int m = b->margin;
    for (int y = 0; y < expected.height; y++)
        for (int j = 0; j < expected.width; j++) {
            // Unstretched: output column j is native column j / 2 - m. Columns outside 0 to 495
            // are the black bars.
            const int x = j / 2 - m;
            const uint32_t p = x >= 0 && x < 496 ? native.row(y / 2)[x] : 0;
            expected.row(y)[j] = p == torvik::empty_pixel ? b->rgb_palette[0] : p;
        }
    EXPECT_EQ(compare_or_dump(b->screen, expected, "compose_unstretched"), 0);
}

// A nearly full row with opaque edges carries its edge colours into the
// margins: 447 of 496 opaque pixels is enough, 446 is not.
TEST(compose, side_fill_needs_ninety_percent_and_opaque_edges) {
    // Native row 0 is 62 tiles of 8 pixels, which is 496 pixels. Six transparent tiles remove 48
    // pixels. Char 2 at tile 20 removes one more, leaving 447 opaque pixels, which fills the
    // margins. Char 3 removes two, leaving 446, which does not.
    const struct {
        int partial_char;  // 1: none transparent, 2: one, 3: two
        bool left_edge;    // the left edge pixel is opaque
        bool wide;
        bool filled;
    } cases[] = {{2, true, true, true}, {3, true, true, false}, {1, false, true, false}, {2, true, false, false}};
    for (const auto& c : cases) {
        auto b = make_board();
        auto& t = b->tiles;
        for (int i = 0; i < 16; i++) {
            t.char_ram[size_t(16 + i)] = 0x1111;                        // char 1: opaque
            // Each character row is two words of four pixels. The low nibble of the odd word is
            // pixel 7, and the high nibble of the even word is pixel 0.
            t.char_ram[size_t(32 + i)] = i % 2 ? 0x1110 : 0x1111;       // char 2: pixel 7 clear
            t.char_ram[size_t(48 + i)] = i % 2 ? 0x1100 : 0x1111;       // char 3: pixels 6, 7 clear
            t.char_ram[size_t(64 + i)] = 0x2222;                        // char 4: opaque, another colour
            t.char_ram[size_t(80 + i)] = i % 2 ? 0x2222 : 0x0222;       // char 5: pixel 0 clear
        }
        for (int tx = 0; tx < 62; tx++) t.tile_ram[size_t(tx)] = 1;
        // The range 10 to 15 uses character 0, which is left all zero and so transparent.
        for (int tx = 10; tx < 16; tx++) t.tile_ram[size_t(tx)] = 0;   // 48 transparent pixels
        t.tile_ram[20] = uint16_t(c.partial_char);
        t.tile_ram[0] = c.left_edge ? 4 : 5;
        // Gives every pen a distinct colour, so each margin shows which edge pixel it copied.
        for (int i = 1; i < 256; i++) b->rgb_palette[i] = 0x000100u * uint32_t(i) + 0x10;
        b->rgb_palette[0] = 0x123456;
        b->set_render_factor(2);
        b->set_aspect_ratio(aspect_16_9);
        // Sets the wide state directly, without going through the shape word.
        b->wide = c.wide;
        // Pre-fills the screen with grey, so that any pixel draw_tiles leaves alone shows as
        // 0x777777.
        std::fill(b->screen.pixels.begin(), b->screen.pixels.end(), 0x00777777u);
        decode_tilemaps(t, b->rgb_palette);
        b->draw_tiles(b->screen, {0, b->screen.width - 1, 0, b->screen.height - 1}, 0, 0);
        const int f = 2, m = b->margin;
        for (int r = 0; r < f; r++) {
            const uint32_t* row = b->screen.row(r);
            if (c.filled) {
                // The left margin repeats pen 2 from character 4 at native column 0. The right
                // margin repeats pen 1 from character 1 at native column 495.
                EXPECT_EQ(row[0], b->rgb_palette[2]) << c.partial_char;
                EXPECT_EQ(row[f * m - 1], b->rgb_palette[2]);
                EXPECT_EQ(row[f * (m + 496)], b->rgb_palette[1]);
                EXPECT_EQ(row[b->screen.width - 1], b->rgb_palette[1]);
            } else {
                EXPECT_EQ(row[0], 0x00777777u) << c.partial_char << c.left_edge << c.wide;
                EXPECT_EQ(row[b->screen.width - 1], 0x00777777u) << c.partial_char << c.left_edge << c.wide;
            }
            EXPECT_EQ(row[f * m], c.left_edge ? b->rgb_palette[2] : 0x00777777u) << "native column 0";
        }
        // Native row 8 is the first pixel row of tile row 1, which holds only character 0 and so
        // has nothing to extend.
        EXPECT_EQ(b->screen.row(f * 8)[0], 0x00777777u) << "native row 8 is empty and gets no fill";
    }
}

TEST(compose, shifted_copy_samples_each_output_pixel) {
    std::mt19937 rng(11);
    auto b = make_board();
    b->set_render_factor(3);
    b->set_aspect_ratio(aspect_16_9);
    const int f = 3, m = b->margin;
    // About one pixel in five is empty. The copy must leave the destination unchanged at those
    // pixels.
    for (auto& p : b->layer_buffer.pixels) p = rng() % 5 == 0 ? torvik::empty_pixel : (rng() & 0xFFFFFF);
    const struct {
        float dx, dy;
        bool stretch;
    } cases[] = {{1.5f, -2.25f, false}, {-3.4f, 0.6f, false}, {-7.0f, 5.0f, true}, {0.3f, -0.7f, true}, {600, 900, false}};
    for (const auto& c : cases) {
        bitmap_rgb32 actual;
        actual.resize(b->screen.width, b->screen.height);
        for (auto& p : actual.pixels) p = rng() & 0xFFFFFF;
        bitmap_rgb32 expected = actual;
        copy_layer_shifted(*b, actual, c.stretch, c.dx, c.dy);
        const int width = actual.width;
        // An unstretched copy writes only the native picture's columns, and a stretched copy
        // writes the full width.
        const int start = c.stretch ? 0 : f * m, end = c.stretch ? width : f * (m + 496);
        for (int i = 0; i < actual.height; i++) {
            // Shifts are rounded to output pixels before the division. For example, f = 3 and dy =
            // -2.25 give lround(-6.75) = -7, so output row 0 reads floor(-7 / 3) = -3, which is
            // clamped to row 0.
            const int sy = std::clamp(int(std::floor(double(i + std::lround(c.dy * f)) / f)), 0, 383);
            for (int j = start; j < end; j++) {
                const int sx =
                    c.stretch ? m + int(std::floor((float(j) + 0.5f) * 496.0f / float(width) + c.dx))
                              : int(std::floor(double(j + std::lround(float(f) * c.dx)) / f));
                // Source columns are clamped to the native picture, m to m + 495. The 600, 900
                // case therefore reads the last row and column.
                const uint32_t p = b->layer_buffer.row(sy)[std::clamp(sx, m, m + 495)];
                if (p != torvik::empty_pixel) expected.row(i)[j] = p;
            }
        }
        EXPECT_EQ(compare_or_dump(actual, expected, "compose_shifted"), 0) << c.dx << " " << c.dy << " " << c.stretch;
    }
}

TEST(compose, screen_shape_word_sets_the_wide_state_only_with_margins) {
    auto b = make_board();
    const struct {
        uint32_t word;
        bool before, after;
    } cases[] = {{0x5020F0, false, true}, {0x12345678, true, false}, {0, false, false}, {0, true, true}, {1, true, false}};
    b->set_aspect_ratio(aspect_16_9);
    for (const auto& c : cases) {
        b->wide = c.before;
        set_work_u32(*b, shape_word, c.word);
        b->redraw();
        EXPECT_EQ(b->wide, c.after) << std::hex << c.word;
    }
    b->set_aspect_ratio(4.0f / 3.0f);
    b->wide = true;
    set_work_u32(*b, shape_word, 1);
    b->redraw();
    // With a margin of 0 the shape word is not applied, so the wide state stays on.
    EXPECT_TRUE(b->wide) << "margin 0 keeps the last state";
}

// In the 4:3 state the margins are black unless a backdrop art record
// matches tile RAM; the last matching record wins.
TEST(compose, side_bars_are_black_unless_a_backdrop_matches) {
    auto b = make_board();
    // With every tilemap off, the picture between the bars is palette entry 0.
    for (int m = 0; m < 4; m++) silence(*b, m);
    b->rgb_palette[0] = 0x00336699;
    for (int i = 0x2000; i < 0x3000; i++) b->tiles.tile_ram[size_t(i)] = uint16_t(i * 7);
    // Computes the fingerprint of tilemap 2 in the same way the board does: xor each word into h,
    // then multiply.
    uint32_t h = 0x811C9DC5u;
    for (int i = 0x2000; i < 0x3000; i++) {
        h ^= b->tiles.tile_ram[size_t(i)];
        h *= 16777619u;
    }
    b->set_render_factor(2);
    b->set_aspect_ratio(aspect_16_9);
    set_work_u32(*b, shape_word, 1);  // 4:3 state
    const int f = 2, m = b->margin, w = b->screen.width;
    auto margins = [&](uint32_t colour) {
        for (int y : {0, 100, 767}) {
            const uint32_t* row = b->screen.row(y);
            EXPECT_EQ(row[0], colour);
            EXPECT_EQ(row[f * m - 1], colour);
            EXPECT_EQ(row[f * m], 0x00336699u) << "the picture itself";
            EXPECT_EQ(row[f * (m + 496) - 1], 0x00336699u);
            EXPECT_EQ(row[f * (m + 496)], colour);
            EXPECT_EQ(row[w - 1], colour);
        }
    };
    b->redraw();
    margins(0);
    EXPECT_EQ(b->current_backdrop, nullptr);

    // A record one bit away from h does not match.
    b->backdrops.push_back({"title", h ^ 1, {}, 1, 1});
    b->redraw();
    margins(0);
    b->backdrops.push_back({"title", h, {}, 1, 1});
    b->backdrops.push_back({"select", h, {}, 1, 1});
    b->redraw();
    margins(0x00336699);
    // Two records match, and the one pushed last, select at index 2, is the one chosen.
    EXPECT_EQ(b->current_backdrop, &b->backdrops[2]);

    // In the wide state the stretched background covers the margins, so they show the backdrop
    // colour.
    set_work_u32(*b, shape_word, 0x5020F0);  // wide: no backdrop, no bars
    b->redraw();
    EXPECT_EQ(b->current_backdrop, nullptr);
    margins(0x00336699);
}

TEST(compose, tags_are_cleared_in_touched_rows) {
    bitmap_rgb32 b;
    b.resize(10, 10);
    std::fill(b.pixels.begin(), b.pixels.end(), 0xFF123456u);
    // touched_min and touched_max are the row range that clear_tags clears. The clearing is also
    // limited to the columns of the rectangle.
    touched_min = 2;
    touched_max = 4;
    clear_tags(b, {1, 8, 0, 9});
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) {
            const bool cleared = y >= 2 && y <= 4 && x >= 1 && x <= 8;
            EXPECT_EQ(b.row(y)[x], cleared ? 0x00123456u : 0xFF123456u) << x << "," << y;
        }
    // After clearing, the range is reset to empty, with the minimum above any row and the maximum
    // at -1.
    EXPECT_EQ(touched_min, 0x40000000);
    EXPECT_EQ(touched_max, -1);
    touched_min = -50;  // bounds beyond the picture stay inside it
    touched_max = 500;
    clear_tags(b, {-3, 40, -3, 40});
    for (uint32_t p : b.pixels) EXPECT_EQ(p, 0x00123456u);
}

// The tag byte is cleared before the picture leaves composition at factor 1
// as well as above it.
TEST(compose, composition_clears_tags_at_every_factor) {
    auto b = make_board();
    for (int f : {1, 2}) {
        b->set_render_factor(f);
        // A range set beforehand must be used and reset by the redraw at both factors.
        touched_min = 0;
        touched_max = 1000;
        b->redraw();
        EXPECT_EQ(touched_min, 0x40000000) << f;
        EXPECT_EQ(touched_max, -1) << f;
    }
}

TEST(compose, partial_clip_and_foreign_bitmaps_stay_in_bounds) {
    auto b = make_board();
    for (int m = 0; m < 4; m++) silence(*b, m);
    b->rgb_palette[0] = 0x00445566;
    b->set_render_factor(2);
    b->set_aspect_ratio(aspect_16_9);
    set_work_u32(*b, shape_word, 1);  // 4:3 state: black bars
    bitmap_rgb32 small;
    small.resize(300, 200);
    std::fill(small.pixels.begin(), small.pixels.end(), 0x00010203u);
    // The clip extends past the 300x200 bitmap on three sides. Rows 0 to 19 are above it, so they
    // keep their fill.
    b->screen_update(small, {-10, 5000, 20, 5000});
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 300; x++) {
            // At factor 2 the left bar is 2 * margin columns wide, which is 166. The bitmap ends
            // at column 300, before the picture's right edge, so no right bar shows.
            const uint32_t want = y < 20 ? 0x00010203u : x < 2 * b->margin ? 0u : 0x00445566u;
            ASSERT_EQ(small.row(y)[x], want) << x << "," << y;
        }

    // The same with every layer drawing: nothing may land outside the bitmap.
    std::mt19937 rng(3);
    random_scene(*b, rng);
    set_work_u32(*b, shape_word, 0x5020F0);
    b->screen_update(small, {-10, 5000, -10, 5000});
    // No pixel may keep a tag byte after composition into the bitmap.
    for (uint32_t p : small.pixels) ASSERT_EQ(p >> 24, 0u);
}
