// Fullscreen on an X server with no window manager (a kiosk or cabinet that
// starts only the game; the test's own Xvfb runs none): the window covers the
// screen as the server has it, leaving fullscreen brings the earlier window
// back, and the picture is drawn whole for the size the window has.
#include "png_read.h"
#include "x_window_run.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The screen CMake gives this test's server, and the window the program opens
// on it (nine tenths of the screen at the 1366 x 768 shape).
constexpr int screen_w = 1280, screen_h = 720;
constexpr int window_w = 1152, window_h = 647;

const char* const title = "^Quorren  [0-9]+x";

struct place_t {
    int x, y, w, h;
    bool operator==(const place_t& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

std::string text(const place_t& p)
{
    return std::to_string(p.w) + "x" + std::to_string(p.h) + "+" + std::to_string(p.x) + "+" + std::to_string(p.y);
}

class fullscreen_window : public x_window_run {
protected:
    fullscreen_window() : x_window_run("qn_fullscreen_window") {}

    void SetUp() override
    {
        x_window_run::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_FALSE(display->has_window_manager()) << "this test needs an X server without a window manager";
    }

    program_run& start_with(const std::vector<std::string>& env, const char* mode)
    {
        return launch(launch_in(folder, isolation_t::on_display, QUORREN_PATH,
                                {"--interp", "--arcade", "--scale", "1", mode, "set"}, env));
    }

    // The program's window as the X server places it.
    bool place(program_run& run, place_t& p)
    {
        x_window_t w;
        if (!display->find_shown(title, long(run.pid()), w)) return false;
        p = {w.x, w.y, w.width, w.height};
        return true;
    }

    testing::AssertionResult placed_at(program_run& run, const place_t& want)
    {
        place_t now{};
        testing::AssertionResult r = run.wait_for("its window at " + text(want), [&] { return place(run, now) && now == want; });
        if (!r) r << "\nlast seen at " << text(now) << "\n" << display->describe();
        return r;
    }

    // Waits for the window to have the size w x h, wherever it is; where it is then.
    testing::AssertionResult sized(program_run& run, int w, int h, place_t& now)
    {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        testing::AssertionResult r =
            run.wait_for("its window " + size, [&] { return place(run, now) && now.w == w && now.h == h; });
        if (!r) r << "\nlast seen at " << text(now) << "\n" << display->describe();
        return r;
    }
};

// The lit part of a dump: its bounding box.
struct lit_box_t {
    int left, top, right, bottom;  // right and bottom one past the last lit pixel
};

lit_box_t lit_box(const picture_t& p)
{
    lit_box_t b{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (p.at(x, y) != 0) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

}  // namespace

// Started in a window: F11 covers the screen, F11 again brings the window
// back where it was and as large as it was, and both ways again.
TEST_F(fullscreen_window, f11_covers_the_screen_and_brings_the_window_back)
{
    program_run& run = start_with({}, "--window");
    ASSERT_TRUE(focus_window(run));
    place_t windowed{};
    ASSERT_TRUE(place(run, windowed));
    EXPECT_EQ(windowed.w, window_w);
    EXPECT_EQ(windowed.h, window_h);
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(run_tool({"xdotool", "key", "F11"}));
        ASSERT_TRUE(placed_at(run, {0, 0, screen_w, screen_h})) << "round " << round;
        ASSERT_TRUE(run_tool({"xdotool", "key", "F11"}));
        ASSERT_TRUE(placed_at(run, windowed)) << "round " << round;
    }
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_NE(read_file(folder + "/set/settings.ini").find("\nfullscreen = 0\n"), std::string::npos);
}

// Started fullscreen: the window covers the screen from the start, and F11
// gives the window the program opens with.
TEST_F(fullscreen_window, started_fullscreen_covers_the_screen)
{
    program_run& run = start_with({}, "--fullscreen");
    ASSERT_TRUE(focus_window(run));
    const place_t screen{0, 0, screen_w, screen_h};
    ASSERT_TRUE(placed_at(run, screen));
    ASSERT_TRUE(run_tool({"xdotool", "key", "F11"}));
    place_t now{};
    ASSERT_TRUE(sized(run, window_w, window_h, now));
    // On the screen whole.
    EXPECT_GE(now.x, 0) << text(now);
    EXPECT_GE(now.y, 0) << text(now);
    EXPECT_LE(now.x + now.w, screen_w) << text(now);
    EXPECT_LE(now.y + now.h, screen_h) << text(now);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
}

// What the program draws, read back from the window at the end of an
// automated run: as large as the window then is, the picture whole (lit from
// the first row to the last) and centred between the letterbox's bars.
// F11 comes on pass 30. The picture held after the start lets go after at
// most 45 frames; a hidden window paces passes at 120 a second and frames
// run by the clock at about 57.5 a second (one a pass at least on a slow
// machine), so the picture shows by pass 94 on any machine.
TEST_F(fullscreen_window, the_picture_is_drawn_whole_for_the_window_it_has)
{
    const struct {
        const char* what;
        const char* mode;
        std::vector<std::string> env;
        int w, h;
    } cases[] = {
        {"started fullscreen", "--fullscreen", {}, screen_w, screen_h},
        {"fullscreen left", "--fullscreen", {"QN_MENU_KEYS=F11"}, window_w, window_h},
        {"fullscreen entered", "--window", {"QN_MENU_KEYS=F11"}, screen_w, screen_h},
    };
    for (const auto& c : cases) {
        fs::remove(folder + "/build/host_window.png");
        std::vector<std::string> env = c.env;
        env.push_back("QN_QUIT_AFTER=130");
        env.push_back("QN_HIDDEN=1");
        program_run& run = start_with(env, c.mode);
        ASSERT_TRUE(run.exits_with(0)) << c.what;
        picture_t p;
        ASSERT_TRUE(decode_png(folder + "/build/host_window.png", p)) << c.what << run.log();
        EXPECT_EQ(p.width, c.w) << c.what;
        EXPECT_EQ(p.height, c.h) << c.what;
        // The letterbox's rounding may leave one row of bar.
        const lit_box_t b = lit_box(p);
        EXPECT_LE(b.top, 1) << c.what;
        EXPECT_GE(b.bottom, p.height - 1) << c.what;
        EXPECT_GT(b.right - b.left, p.width / 2) << c.what;
        EXPECT_LE(std::abs(b.left - (p.width - b.right)), 1) << c.what << ": lit from " << b.left << " to " << b.right;
    }
}
