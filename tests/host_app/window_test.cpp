// The program in a real X window (run under xvfb-run): a key pressed with the
// automation tools reaches the game, whose echo shows in the window dump; F5
// changes the scale and a quit then writes settings.ini.
#include "png_read.h"
#include "x_window_run.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class e2e_window : public x_window_run {
protected:
    e2e_window() : x_window_run("qn_window") {}

    // One run that ends by itself after a number of passes, with a key held
    // from as soon as the window shows (none: "").
    picture_t dump_with_key(const std::string& key)
    {
        fs::remove(folder + "/build/host_window.png");
        const pid_t pid = start({"QN_QUIT_AFTER=250"});
        EXPECT_TRUE(focus_window());
        if (!key.empty()) run_tool({"xdotool", "keydown", key});
        EXPECT_EQ(wait_exit(pid), 0);
        if (!key.empty()) run_tool({"xdotool", "keyup", key});
        picture_t p;
        EXPECT_TRUE(decode_png(folder + "/build/host_window.png", p));
        return p;
    }
};

}  // namespace

TEST_F(e2e_window, a_held_key_changes_the_echo_and_nothing_else)
{
    const picture_t idle = dump_with_key("");
    const picture_t pressed = dump_with_key("Right");
    ASSERT_EQ(idle.width, pressed.width);
    ASSERT_EQ(idle.height, pressed.height);
    ASSERT_GT(idle.width, 0);
    // Player 1's echo block sits in the top-left quarter of the picture;
    // everything else must stay as it was.
    int inside = 0, outside = 0;
    for (int y = 0; y < idle.height; y++)
        for (int x = 0; x < idle.width; x++) {
            const size_t i = (size_t(y) * size_t(idle.width) + size_t(x)) * 3;
            if (idle.rgb[i] == pressed.rgb[i] && idle.rgb[i + 1] == pressed.rgb[i + 1] &&
                idle.rgb[i + 2] == pressed.rgb[i + 2])
                continue;
            (x < idle.width / 2 && y < idle.height / 4 ? inside : outside)++;
        }
    EXPECT_GT(inside, 100) << "the held key did not reach the echo block";
    EXPECT_EQ(outside, 0);
}

TEST_F(e2e_window, f5_then_quit_writes_the_new_scale)
{
    const pid_t pid = start({});
    ASSERT_TRUE(focus_window());
    run_tool({"xdotool", "key", "F5"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGTERM);
    ASSERT_EQ(wait_exit(pid), 0);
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
