// The program in a real X window (run under xvfb-run): a key pressed with the
// automation tools reaches the game, whose echo shows in the window dump; F5
// changes the scale and a quit then writes settings.ini.
#include "png_read.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int run_tool(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class e2e_window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        folder = fs::temp_directory_path().string() + "/qn_window_" + std::to_string(getpid());
        fs::remove_all(folder);
        fs::create_directories(folder + "/build");
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(folder);
    }

    pid_t start(const std::vector<std::string>& env)
    {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("QN_HIDDEN");
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(QUORREN_PATH, QUORREN_PATH, "--interp", "--arcade", "--scale", "1", "--window", "set",
              static_cast<char*>(nullptr));
        _exit(122);
    }

    // Focuses the program's window; false when it never appeared.
    bool focus_window()
    {
        return run_tool({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Quorren", "windowfocus",
                         "--sync"}) == 0;
    }

    static int wait_exit(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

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

    std::string folder;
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
