// The program with its menu in a real X window (run under xvfb-run): menu keys
// injected through QN_MENU_KEYS show the menu over the picture in the window
// dump; keys typed with the automation tools open and close it, closing lets
// the game run on, and settings.ini appears only after a row changed a setting.
#include "png_read.h"
#include "synth_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs a command to its end with its output thrown away; its exit status.
int run_quietly(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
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

// Typed keys, each given time to reach the program.
void type_keys(const std::vector<std::string>& keys)
{
    for (const std::string& k : keys) {
        run_quietly({"xdotool", "key", k});
        pause_ms(350);
    }
}

class menu_window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        folder = fs::temp_directory_path().string() + "/qn_menu_window_" + std::to_string(getpid());
        fs::remove_all(folder);
        fs::create_directories(folder + "/build");
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    }
    void TearDown() override
    {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // The program on the synthetic set in the arcade style at scale 1.
    pid_t launch(const std::vector<std::string>& env)
    {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("QN_HIDDEN");
        unsetenv("QN_QUIT_AFTER");
        unsetenv("QN_MENU_KEYS");
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execl(QUORREN_PATH, QUORREN_PATH, "--interp", "--arcade", "--scale", "1", "--window", "set",
              static_cast<char*>(nullptr));
        _exit(122);
    }

    static int finish(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool focus()
    {
        return run_quietly({"timeout", "20", "xdotool", "search", "--sync", "--name", "^Quorren", "windowfocus",
                            "--sync"}) == 0;
    }

    // The window dump of a run that ends by itself after 80 passes.
    picture_t dump(const std::string& menu_keys)
    {
        fs::remove(folder + "/build/host_window.png");
        std::vector<std::string> env = {"QN_QUIT_AFTER=80"};
        if (!menu_keys.empty()) env.push_back("QN_MENU_KEYS=" + menu_keys);
        const pid_t pid = launch(env);
        EXPECT_TRUE(focus());
        EXPECT_EQ(finish(pid), 0);
        picture_t p;
        EXPECT_TRUE(decode_png(folder + "/build/host_window.png", p));
        return p;
    }

    std::string read_file(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string folder;
};

// Close to the selected row's colour in the menu document.
bool highlight(uint32_t rgb)
{
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return std::abs(r - 0xE0) < 12 && std::abs(g - 0xA8) < 12 && std::abs(b - 0x3C) < 12;
}

}  // namespace

TEST_F(menu_window, menu_keys_show_the_menu_over_the_picture)
{
    const picture_t plain = dump("");
    const picture_t with_menu = dump("esc,down");  // open, then select Display
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(plain.width, with_menu.width);
    ASSERT_EQ(plain.height, with_menu.height);
    EXPECT_EQ(read_file(folder + "/stderr.txt").find("menu: couldn't load"), std::string::npos);

    // The panel sits in the middle third; the picture around it is untouched.
    int changed_inside = 0, changed_outside = 0, highlighted = 0;
    for (int y = 0; y < plain.height; y++)
        for (int x = 0; x < plain.width; x++) {
            const bool inside = x > plain.width / 5 && x < plain.width * 4 / 5;
            const bool differs = plain.at(x, y) != with_menu.at(x, y);
            if (differs) (inside ? changed_inside : changed_outside)++;
            if (inside && highlight(with_menu.at(x, y))) highlighted++;
        }
    EXPECT_GT(changed_inside, plain.width * plain.height / 5);
    EXPECT_EQ(changed_outside, 0);
    // One selected row, a row's height high and the panel's width wide.
    EXPECT_GT(highlighted, plain.width * plain.height / 100);
    // The second row is the selected one: the highlight lies below the panel's top quarter.
    int first_highlight_row = -1;
    for (int y = 0; y < plain.height && first_highlight_row < 0; y++)
        if (highlight(with_menu.at(plain.width / 2, y))) first_highlight_row = y;
    EXPECT_GT(first_highlight_row, plain.height / 4);
    // Kept where a person can look at it.
    fs::copy_file(folder + "/build/host_window.png", fs::temp_directory_path() / "qn_menu_window_dump.png",
                  fs::copy_options::overwrite_existing);
}

TEST_F(menu_window, closing_resumes_the_game_and_saves_only_a_change)
{
    const pid_t pid = launch({});
    ASSERT_TRUE(focus());
    pause_ms(800);
    const std::string ini = folder + "/set/settings.ini";

    type_keys({"Escape", "Down", "Escape"});  // open, look, close
    EXPECT_FALSE(fs::exists(ini));

    // Sound, Volume one step down, then back out to the game.
    type_keys({"Escape", "Down", "Down", "Return", "Left", "Escape", "Escape"});
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_NE(read_file(ini).find("volume = 90\n"), std::string::npos);

    // The game runs again: a held key reaches its echo between two screenshots.
    type_keys({"F12"});
    run_quietly({"xdotool", "keydown", "Right"});
    pause_ms(500);
    type_keys({"F12"});
    run_quietly({"xdotool", "keyup", "Right"});
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid), 0);
    picture_t before, after;
    ASSERT_TRUE(decode_png(folder + "/set/Screenshots/qn_0001.png", before));
    ASSERT_TRUE(decode_png(folder + "/set/Screenshots/qn_0002.png", after));
    ASSERT_EQ(before.rgb.size(), after.rgb.size());
    EXPECT_NE(before.rgb, after.rgb);
}
