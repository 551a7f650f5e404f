// Display controls: the render factor rule, the auto shape, the downsample,
// the texture's fallback to smaller scales, and the controls on a real
// (dummy-driver) window.
#include "display.h"
#include "dummy_host.h"

#include "frame_timing.h"
#include "host_state.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(display_math, render_factor_caps_at_eight)
{
    // The cases fit scale times supersampling, with the supersampling lowered until the product is
    // at most 8 but never below 1. For example, 4x3 gives 8 (4 times 2), 3x3 gives 6 and 5x3 gives
    // 5.
    const struct {
        int scale, aa, factor;
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {1, 2, 2}, {1, 3, 3}, {2, 3, 6}, {3, 3, 6}, {4, 3, 8},
                 {5, 3, 5}, {6, 2, 6}, {4, 2, 8}, {3, 2, 6}};
    for (const auto& c : cases) EXPECT_EQ(render_factor_for(c.scale, c.aa), c.factor) << c.scale << "x" << c.aa;
    // Expected as the render factor over the scale, e.g. 8 over 4 is 2; with scale 0 the factor
    // itself comes back.
    EXPECT_EQ(supersampling_factor(8, 4), 2);
    EXPECT_EQ(supersampling_factor(5, 5), 1);
    EXPECT_EQ(supersampling_factor(3, 0), 3);
}

TEST(display_math, auto_ratio_follows_the_window_within_limits)
{
    // 800/1000 = 0.8 is raised to 4:3, 4000/1000 = 4 is lowered to 32:9, 1.6 is kept, and a zero
    // height gives 16:9.
    EXPECT_FLOAT_EQ(auto_aspect_ratio(800, 1000), 1.3333334f);
    EXPECT_FLOAT_EQ(auto_aspect_ratio(4000, 1000), 3.5555556f);
    EXPECT_FLOAT_EQ(auto_aspect_ratio(1600, 1000), 1.6f);
    EXPECT_FLOAT_EQ(auto_aspect_ratio(100, 0), 1.7777778f);
}

TEST(display_math, downsample_averages_blocks)
{
    const struct {
        int f;
        std::vector<uint32_t> block;
        uint32_t out;
    } cases[] = {
        {2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 0},
        {2, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, 0x00FFFFFF},
        {2, {0x00010203, 0x00000000, 0x00000000, 0x00030201}, 0x00010101},
        {3, std::vector<uint32_t>(9, 0x00FFFFFF), 0x00FFFFFF},
        {3, {0x00080808, 0, 0, 0, 0, 0, 0, 0, 0x00000102}, 0x00000101},
        {4, std::vector<uint32_t>(16, 0xFF102030), 0x00102030},
    };
    // Alpha is dropped and each channel averaged with the remainder discarded. For example, (3 + 0
    // + 0 + 1) / 4 = 1 for blue in the third block, and in the 3x3 block red gives 8 / 9 = 0 while
    // blue gives (8 + 2) / 9 = 1.
    for (const auto& c : cases) {
        uint32_t out = 0xDEADBEEF;
        // Arguments as used here: source, source row width, output, output row width, factor, then
        // output rows 0 up to 1. The output starts at 0xDEADBEEF, so a skipped write shows.
        downsample_rows(c.block.data(), c.f, &out, 1, c.f, 0, 1);
        EXPECT_EQ(out, c.out) << "factor " << c.f;
    }
    // The packed 2x and 3x sums against a plain average, channel by channel.
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so a failing trial number reproduces.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int f : {2, 3})
        for (int trial = 0; trial < 2000; trial++) {
            std::vector<uint32_t> block(size_t(f * f));
            for (uint32_t& v : block) v = next();
            uint32_t expect = 0;
            // The reference sums each of the three low bytes separately and divides by f squared,
            // leaving alpha at zero.
            for (int shift : {0, 8, 16}) {
                uint32_t sum = 0;
                for (uint32_t v : block) sum += (v >> shift) & 0xFF;
                expect |= (sum / uint32_t(f * f)) << shift;
            }
            uint32_t out = 0;
            downsample_rows(block.data(), f, &out, 1, f, 0, 1);
            ASSERT_EQ(out, expect) << "factor " << f << " trial " << trial;
        }
    // Two output pixels a row, two rows: each reads its own block.
    std::vector<uint32_t> src(4 * 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) src[size_t(y * 4 + x)] = uint32_t((y / 2) * 2 + x / 2) * 0x10;
    uint32_t out[4] = {};
    downsample_rows(src.data(), 4, out, 2, 2, 0, 2);
    EXPECT_EQ(out[0], 0x00u);
    EXPECT_EQ(out[1], 0x10u);
    EXPECT_EQ(out[2], 0x20u);
    EXPECT_EQ(out[3], 0x30u);
}

namespace {

// A host with the synthetic board and SDL's dummy video and software renderer.
class display_controls : public ::testing::Test {
protected:
    // Set once per suite, before any test opens a window.
    static void SetUpTestSuite() { use_dummy_video(); }

    // Each test starts from a fresh host whose 1000 by 500 window sets what the auto shape
    // computes.
    void SetUp() override { ASSERT_TRUE(open_dummy_host(host, SDL_INIT_VIDEO, 1000, 500)); }

    void TearDown() override
    {
        // The board is released before SDL_Quit shuts SDL down.
        host.board.reset();
        SDL_Quit();
    }

    // Gives 0 when no texture exists, so the width checks never dereference null.
    int texture_width() const { return host.picture_texture ? host.picture_texture->w : 0; }

    host_state host;
};

// Globals read by limited_maker; each test sets them before passing it the maker.
int widest_allowed = 0;
int attempts = 0;

// Has the shape of SDL_CreateTexture. It counts every call and fails any width above
// widest_allowed, setting an SDL error the way a failed creation does.
SDL_Texture* limited_maker(SDL_Renderer* r, SDL_PixelFormat f, SDL_TextureAccess a, int w, int h)
{
    attempts++;
    if (w > widest_allowed) {
        SDL_SetError("too wide");
        return nullptr;
    }
    return SDL_CreateTexture(r, f, a, w, h);
}

}  // namespace

TEST_F(display_controls, texture_falls_back_to_the_largest_scale_that_fits)
{
    set_render_scale(host, 4);
    host.settings_dirty = false;
    // At scale 4 the screen is four times the native width W, so the limit 2W + 8 admits scale 2
    // but not 3 (3W exceeds 2W + 8 once W passes 8). Three attempts fit trying 4, 3 and then 2.
    widest_allowed = 2 * host.board->screen.width / 4 + 8;
    attempts = 0;
    create_picture_texture(host, limited_maker);
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(host.config.scale, 2);
    EXPECT_EQ(host.board->render_factor, 2);
    // The fallback lowers the scale without marking settings for saving.
    EXPECT_FALSE(host.settings_dirty);
    ASSERT_NE(host.picture_texture, nullptr);
    EXPECT_EQ(texture_width(), host.board->screen.width);

    // With no width allowed, every scale fails: there is no texture and the scale is left at 1.
    widest_allowed = 0;
    create_picture_texture(host, limited_maker);
    EXPECT_EQ(host.picture_texture, nullptr);
    EXPECT_EQ(host.config.scale, 1);
}

TEST_F(display_controls, scale_and_supersampling_give_the_picture_size)
{
    host.config.antialiasing = 3;
    // Scale 4 with supersampling 3 would be 12, which is capped to 8. The effective supersampling
    // is then 2 while the stored setting stays 3, so the picture is the screen halved each way.
    set_render_scale(host, 4);
    EXPECT_EQ(host.board->render_factor, 8);
    EXPECT_EQ(host.config.antialiasing, 3);
    EXPECT_TRUE(host.settings_dirty);
    int w = 0, h = 0;
    get_picture(host, &w, &h);
    EXPECT_EQ(w, host.board->screen.width / 2);
    EXPECT_EQ(h, host.board->screen.height / 2);
    EXPECT_EQ(texture_width(), w);
    EXPECT_STREQ(SDL_GetWindowTitle(host.window), "Quorren  4x  auto");
    set_render_scale(host, 2);
    EXPECT_EQ(host.board->render_factor, 6);
    // A step of -5 clamps antialiasing to 1, giving factor 2 at scale 2. A step of +9 on the scale
    // stops at 6.
    change_antialiasing(host, -5);
    EXPECT_EQ(host.config.antialiasing, 1);
    EXPECT_EQ(host.board->render_factor, 2);
    change_render_scale(host, 9);
    EXPECT_EQ(host.config.scale, 6);
}

// With supersampling the picture is averaged down band by band as the board
// composes it: the same picture as averaging the finished output afterwards.
TEST_F(display_controls, the_banded_average_down_equals_the_separate_one)
{
    for (int aa : {2, 3}) {
        host.config.antialiasing = aa;
        set_render_scale(host, 2);
        const int f = supersampling_factor(host.board->render_factor, host.config.scale);
        ASSERT_EQ(f, aa);
        for (int i = 0; i < 40; i++) host.board->run_frame();
        host.board->redraw();
        ASSERT_TRUE(host.board->band_sink_fed);
        int w = 0, h = 0;
        const std::vector<uint32_t> banded(get_picture(host, &w, &h), get_picture(host, &w, &h) + size_t(w) * size_t(h));
        const bitmap_rgb32& screen = host.board->screen;
        std::vector<uint32_t> separate(size_t(w) * size_t(h));
        downsample_rows(screen.pixels.data(), screen.width, separate.data(), w, f, 0, h);
        EXPECT_TRUE(banded == separate) << "supersampling " << aa;
        size_t lit = 0;
        for (uint32_t p : separate) lit += (p & 0xFFFFFF) != 0;
        // Without this, two blank pictures would also compare equal.
        EXPECT_GT(lit, separate.size() / 10);
    }
}

TEST_F(display_controls, picture_shapes_set_the_board_aspect_and_the_presentation)
{
    // Shape 1 is 4:3: aspect 4/3 and a 512 by 384 letterboxed logical size.
    set_picture_shape(host, 1);
    EXPECT_FLOAT_EQ(host.board->aspect, 1.3333334f);
    int lw = 0, lh = 0;
    SDL_RendererLogicalPresentation mode = SDL_LOGICAL_PRESENTATION_DISABLED;
    SDL_GetRenderLogicalPresentation(host.renderer, &lw, &lh, &mode);
    EXPECT_EQ(lw, 512);
    EXPECT_EQ(lh, 384);
    EXPECT_EQ(mode, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    EXPECT_STREQ(SDL_GetWindowTitle(host.window), "Quorren  1x  4:3");
    change_picture_shape(host, -1);
    EXPECT_EQ(host.shape_index, 0);
    // Auto: the 1000 x 500 window.
    EXPECT_FLOAT_EQ(host.board->aspect, 2.0f);
    // Stepping down from index 0 (auto) wraps to the last shape, 4, which is also stored in
    // config.
    change_picture_shape(host, -1);
    EXPECT_EQ(host.shape_index, 4);
    EXPECT_EQ(host.config.picture_shape, 4);
    EXPECT_STREQ(SDL_GetWindowTitle(host.window), "Quorren  1x  21:9");
}

TEST_F(display_controls, reset_game_holds_the_picture_and_restarts_the_program)
{
    // pc_play_style is a global. It is set false for the plain reset here and set back to true at
    // the end, because the other tests run with it true.
    pc_play_style = false;
    for (int i = 0; i < 10; i++) host.board->run_frame();
    host.paused = true;
    reset_game(host);
    EXPECT_FALSE(host.paused);
    EXPECT_TRUE(host.transition_watch.held);
    EXPECT_EQ(host.transition_watch.hold_frames, 1);
    EXPECT_FALSE(host.picture_changed);
    EXPECT_NE(host.picture_texture, nullptr);
    // Register slot 32 is expected at 0xFFFFF0, so the reset restarted the program rather than
    // letting it carry on.
    EXPECT_EQ(host.board->cpu.m_reg[32], 0xFFFFF0u);
    pc_play_style = true;
}

TEST_F(display_controls, pc_style_reset_skips_the_boot_until_the_game_has_started)
{
    pc_play_style = true;
    host.board->run_frame();
    const uint64_t before = host.board->frame_count;
    // A sample is queued so the empty check shows that the reset discards pending sound.
    host.board->samples.push_back(1);
    reset_game(host);
    // The synthetic program marks the game started in its first vblank.
    EXPECT_EQ(host.board->frame_count - before, 1u);
    EXPECT_TRUE(host.board->game_started());
    EXPECT_TRUE(host.board->drawing);
    EXPECT_TRUE(host.board->samples.empty());
    EXPECT_TRUE(host.transition_watch.held);
}

TEST_F(display_controls, fullscreen_toggles_and_marks_the_setting)
{
    // Each toggle flips config.fullscreen and the window's fullscreen flag; the first toggle also
    // marks settings for saving.
    toggle_fullscreen(host);
    EXPECT_TRUE(host.config.fullscreen);
    EXPECT_TRUE(host.settings_dirty);
    EXPECT_TRUE(SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN);
    toggle_fullscreen(host);
    EXPECT_FALSE(host.config.fullscreen);
}
