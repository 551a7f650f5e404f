// The program in a real X window (on an Xvfb of its own): the picture shape
// chosen at start shows as it does after cycling to it; hang-up, interrupt
// and terminate quit in order, saving; an automated run never waits on a box;
// a program started without its standard streams keeps them from its display.
#include "png_read.h"
#include "synth_program_copy.h"
#include "x_window_run.h"

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class startup_window : public x_window_run {
protected:
    startup_window() : x_window_run("qn_startup_window") {}

    // The program with the options given, on the X display but otherwise
    // apart from the caller's settings.
    program_run& start_on_display(const std::vector<std::string>& env, const std::vector<std::string>& args,
                                  const std::string& program = QUORREN_PATH)
    {
        return launch(launch_in(folder, isolation_t::on_display, program, args, env));
    }

    // One automated run to its end; the window's dump. F6 (on pass 30) blanks
    // the picture until the transition hold lets go (at most 45 frames). A
    // hidden window paces passes at 120 a second and frames run by the clock
    // at about 57.5 a second, so 45 frames are over by pass 30 + 94 on any
    // machine; the dump comes after that. Two runs reach that pass at
    // different frames of the set's moving scene, so its polygons are left
    // out (QN_NO_POLYS): the tiles alone look the same at every frame.
    picture_t dump(const std::vector<std::string>& env, const std::string& shape)
    {
        fs::remove(folder + "/build/host_window.png");
        std::vector<std::string> e = env;
        e.push_back("QN_QUIT_AFTER=170");
        e.push_back("QN_HIDDEN=1");
        e.push_back("QN_NO_POLYS=1");
        program_run& run =
            start_on_display(e, {"--interp", "--arcade", "--scale", "1", "--window", "--aspect", shape, "set"});
        EXPECT_TRUE(run.exits_with(0));
        picture_t p;
        EXPECT_TRUE(decode_png(folder + "/build/host_window.png", p)) << run.log();
        return p;
    }
};

// Lit pixels outside the centred rectangle of the given ratio (the letterbox
// a picture of that shape gets in the dump).
int lit_outside(const picture_t& p, float ratio)
{
    int w = p.width, h = p.height;
    if (ratio < float(p.width) / float(p.height)) w = int(float(p.height) * ratio + 0.5f);
    else h = int(float(p.width) / ratio + 0.5f);
    const int left = (p.width - w) / 2 - 2, right = (p.width + w) / 2 + 2;
    const int top = (p.height - h) / 2 - 2, bottom = (p.height + h) / 2 + 2;
    int outside = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            outside += p.at(x, y) != 0 && (x < left || x >= right || y < top || y >= bottom);
    return outside;
}

}  // namespace

TEST_F(startup_window, the_shape_at_start_shows_as_after_cycling_to_it)
{
    // A shape narrower and one wider than the window, each with the one
    // before it that F6 (pressed once, on pass 30) leaves.
    const struct {
        const char* shape;
        const char* before;
        float ratio;
    } cases[] = {{"4:3", "auto", 4.0f / 3.0f}, {"21:9", "16:9", 64.0f / 27.0f}};
    for (const auto& c : cases) {
        const picture_t at_start = dump({}, c.shape);
        const picture_t cycled = dump({"QN_MENU_KEYS=F6"}, c.before);
        ASSERT_GT(at_start.width, 0) << c.shape;
        ASSERT_EQ(at_start.width, cycled.width) << c.shape;
        ASSERT_EQ(at_start.height, cycled.height) << c.shape;
        // Letterboxed to the shape, not stretched over the window.
        EXPECT_EQ(lit_outside(at_start, c.ratio), 0) << c.shape;
        size_t differ = 0;
        for (size_t i = 0; i < at_start.rgb.size(); i++) differ += at_start.rgb[i] != cycled.rgb[i];
        EXPECT_EQ(differ, 0u) << c.shape;
    }
    // The title names the shape from the start.
    program_run& run =
        start_on_display({}, {"--interp", "--arcade", "--scale", "1", "--window", "--aspect", "16:10", "set"});
    EXPECT_TRUE(window_shown(run, "^Quorren  1x  16:10$"));
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
}

// A closed terminal (hang-up), Ctrl+C (interrupt) and a kill (terminate) all
// quit as the close button does: a changed setting and both save images are
// on disk afterwards.
TEST_F(startup_window, quit_signals_save_settings_and_images)
{
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
        for (const char* f : {"settings.ini", "nvram.sav", "eeprom.sav"}) fs::remove(folder + "/set/" + f);
        program_run& run = start_on_display({}, {"--interp", "--arcade", "--scale", "1", "--window", "set"});
        ASSERT_TRUE(focus_window(run));
        ASSERT_TRUE(run_tool({"xdotool", "key", "F5"})) << sig;
        ASSERT_TRUE(window_shown(run, "^Quorren  2x"));
        run.signal(sig);
        ASSERT_TRUE(run.exits_with(0)) << sig;
        EXPECT_NE(read_file(folder + "/set/settings.ini").find("\nscale = 2\n"), std::string::npos) << sig;
        ASSERT_TRUE(fs::exists(folder + "/set/nvram.sav")) << sig;
        EXPECT_EQ(fs::file_size(folder + "/set/nvram.sav"), 0x10000u) << sig;
        ASSERT_TRUE(fs::exists(folder + "/set/eeprom.sav")) << sig;
        EXPECT_EQ(fs::file_size(folder + "/set/eeprom.sav"), 128u) << sig;
    }
}

// With a display, boxes could open; an automated run must not wait on one.
// A copy of the program without its assets folder can't recompile (the
// warning box) nor recognise a set (the member-list box).
TEST_F(startup_window, automated_runs_never_wait_on_a_box)
{
    fs::copy_file(QUORREN_PATH, folder + "/quorren");
    program_run& run = start_on_display({"QN_QUIT_AFTER=20"}, {"--arcade", "--scale", "1", "set"}, folder + "/quorren");
    ASSERT_TRUE(run.exits_with(0)) << "(not ending means it waited on a box)";
    EXPECT_NE(run.log().find("Couldn't recompile the game ("), std::string::npos) << run.log();

    program_run& hidden =
        start_on_display({"QN_HIDDEN=1", "QN_DATA=" + folder + "/data"}, {}, folder + "/quorren");
    ASSERT_TRUE(hidden.exits_with(1)) << "(not ending means it waited on a box); data/log.txt:\n"
                                      << read_file(folder + "/data/log.txt");
    EXPECT_NE(read_file(folder + "/data/log.txt").find("The list of the arcade set's members ("), std::string::npos)
        << read_file(folder + "/data/log.txt");
}

// Started without some of its standard descriptors (`2>&-`, a launcher that
// closes them), the program must not let its display connection, a socket or
// a file take their numbers, or its messages would go there: QN_PERF's timing
// report, written every 120 passes as the window title shows it, would go
// into the X connection and hang the game. It keeps drawing (the title keeps
// changing, a line written each time), and a terminate ends it in order.
TEST_F(startup_window, started_without_its_standard_streams_it_keeps_drawing)
{
    copy_program_with_synth_set(folder);
    const struct {
        const char* what;
        std::vector<int> closed;
        bool data_folder;  // else the loose set, whose error stream stays as it is
    } cases[] = {
        {"error stream closed", {2}, false},
        {"all three closed", {0, 1, 2}, false},
        {"error stream closed, the log in the data folder", {2}, true},
    };
    for (const auto& c : cases) {
        const std::string saves = folder + (c.data_folder ? "/data/" : "/set/");
        for (const char* f : {"nvram.sav", "eeprom.sav", "log.txt"}) fs::remove(saves + f);
        std::vector<std::string> args = {"--interp", "--arcade", "--scale", "1", "--window"};
        std::vector<std::string> env = {"QN_PERF=1"};
        if (c.data_folder) env.push_back("QN_DATA=" + folder + "/data");
        else args.push_back("set");
        program_launch_t l = launch_in(folder, isolation_t::on_display, folder + "/quorren", args, env);
        l.closed_fds = c.closed;
        program_run& run = launch(l);

        // With its window up, the program's descriptors are all open: the
        // standard numbers first, so a display connection on one shows here
        // and not as a game that stops before its first timing report.
        ASSERT_TRUE(window_shown(run, "^Quorren  [0-9]+x")) << c.what;
        const std::string log = fs::weakly_canonical(saves + "log.txt").string();
        bool kept = true;
        for (const int fd : c.closed) {
            std::error_code ec;
            const std::string entry = "/proc/" + std::to_string(run.pid()) + "/fd/" + std::to_string(fd);
            const fs::path on = fs::read_symlink(entry, ec);
            const fs::path expected = fd == 2 && c.data_folder ? log : "/dev/null";
            EXPECT_EQ(on, expected) << c.what << ": descriptor " << fd << " is " << on.string();
            kept = kept && on == expected;
        }
        ASSERT_TRUE(kept) << c.what;

        // Three timing reports in a row, each a line to the error stream.
        std::string title;
        int reports = 0;
        ASSERT_TRUE(run.wait_for("three timing reports", [&] {
            x_window_t w;
            if (display->find_shown("pictures/s", long(run.pid()), w) && w.name != title) {
                title = w.name;
                reports++;
            }
            return reports >= 3;
        })) << c.what << "; the last title: " << title << "\n" << read_file(saves + "log.txt");
        // Each report's line follows its title.
        if (c.data_folder) {
            EXPECT_TRUE(run.wait_for("three timing lines in log.txt",
                                     [&] { return occurrences(read_file(log), "pictures/s") >= 3; }))
                << c.what << "\n" << read_file(log);
        }
        run.signal(SIGTERM);
        ASSERT_TRUE(run.exits_with(0)) << c.what;
        for (const char* f : {"nvram.sav", "eeprom.sav"}) EXPECT_TRUE(fs::exists(saves + f)) << c.what << ": " << f;
    }
}
