// The program in a real X window (on an Xvfb of its own): a key pressed with the
// automation tools reaches the game, whose echo shows in the screenshots; F5
// changes the scale and a quit then writes settings.ini.
#include "png_read.h"
#include "x_window_run.h"

#include <csignal>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class e2e_window : public x_window_run {
protected:
    e2e_window() : x_window_run("qn_window") {}

    // The synthetic set's picture is up: a bar tile has its colour, and
    // player 1's echo block shows 0xFF (no key down, the active-low idle value).
    static bool idle_picture(const picture_t& p)
    {
        if (p.height != 384 || p.width < 496) return false;
        const int margin = (p.width - 496) / 2;
        return p.at(margin + 30 * 8 + 4, 20 * 8 + 4) == synth::character_colour(synth::picture_tile(30, 20)) &&
               p.at(margin + (synth::echo_column + 5) * 8 + 16, synth::echo_row * 8 + 16) ==
                   synth::character_colour(0xFF);
    }
};

}  // namespace

TEST_F(e2e_window, a_held_key_changes_the_echo_and_no_other_tile)
{
    program_run& run = start({});
    ASSERT_TRUE(focus_window(run));
    // Screenshots until the game's picture is up.
    picture_t idle, pressed;
    int shot = 0;
    // A screenshot that does not come ends the wait at once, with its reason.
    testing::AssertionResult shot_taken = testing::AssertionSuccess();
    ASSERT_TRUE(run.wait_for("the idle picture in a screenshot", [&] {
        shot_taken = screenshot(run, ++shot, idle);
        return !shot_taken || idle_picture(idle);
    }));
    ASSERT_TRUE(shot_taken);

    ASSERT_TRUE(run_tool({"xdotool", "keydown", "Right"}));
    const testing::AssertionResult held = passes_ran(run);
    const testing::AssertionResult taken = held ? screenshot(run, ++shot, pressed) : held;
    const testing::AssertionResult released = run_tool({"xdotool", "keyup", "Right"});
    ASSERT_TRUE(held);
    ASSERT_TRUE(taken);
    ASSERT_TRUE(released);
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));

    ASSERT_EQ(idle.width, pressed.width);
    ASSERT_EQ(idle.height, pressed.height);
    // Player 1's echo block sits in the tile strip above the scene; the rest
    // of the strip must stay as it was (the scene below moves by itself).
    int inside = 0, outside = 0;
    for (int y = 0; y < synth::scene_top; y++)
        for (int x = 0; x < idle.width; x++) {
            if (idle.at(x, y) == pressed.at(x, y)) continue;
            (in_echo_block(idle, x, y, 1) ? inside : outside)++;
        }
    EXPECT_GT(inside, 100) << "the held key did not reach the echo block";
    EXPECT_EQ(outside, 0);
}

TEST_F(e2e_window, f5_then_quit_writes_the_new_scale)
{
    program_run& run = start({});
    ASSERT_TRUE(focus_window(run));
    ASSERT_TRUE(run_tool({"xdotool", "key", "F5"}));
    // The title names the scale.
    ASSERT_TRUE(window_shown(run, "^Quorren  2x"));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
    std::ifstream ini(folder + "/set/settings.ini");
    ASSERT_TRUE(ini.good());
    std::string line;
    bool scale2 = false, arcade = false;
    while (std::getline(ini, line)) {
        scale2 = scale2 || line == "scale = 2";
        arcade = arcade || line == "arcade_mode = 1";
    }
    EXPECT_TRUE(scale2);
    EXPECT_TRUE(arcade);
}
