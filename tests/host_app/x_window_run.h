// Running the program on the synthetic set in a real X window (on an Xvfb
// of its own) and driving it with the automation tools.
#pragma once

#include "png_read.h"
#include "program_run.h"
#include "synth_program.h"
#include "x_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder with the synthetic set's loose files in set/, and the
// program started there in the arcade style at scale 1 on the interpreter.
class x_window_run : public ::testing::Test {
protected:
    explicit x_window_run(const char* folder_name) : name(folder_name) {}

    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (ctest gives it an Xvfb of its own)";
        // One connection for the whole binary, so the server never sees its
        // last client go between tests.
        static x_display shared;
        display = &shared;
        ASSERT_TRUE(display->is_open()) << display->describe();
        folder = std::filesystem::temp_directory_path().string() + "/" + name + "_" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/build");
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    }
    void TearDown() override
    {
        proc.reset();
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }

    // stderr is appended to folder/stderr.txt; env entries ("NAME=value") are
    // added. QN_PERF prints a line every 120 passes of the frame loop: the
    // tests count passes by those lines.
    program_run& start(const std::vector<std::string>& env)
    {
        program_launch_t l;
        l.program = QUORREN_PATH;
        l.args = {"--interp", "--arcade", "--scale", "1", "--window", "set"};
        l.folder = folder;
        l.env_drop = {"QN_HIDDEN=", "QN_QUIT_AFTER=", "QN_MENU_KEYS=", "QN_PERF="};
        l.env = {"SDL_AUDIODRIVER=dummy", "QN_PERF=1"};
        l.env.insert(l.env.end(), env.begin(), env.end());
        return launch(l);
    }
    // Any other start; the run lasts until the next start or the test's end.
    program_run& launch(const program_launch_t& l)
    {
        proc = std::make_unique<program_run>(l);
        return *proc;
    }

    // A shown window of the program's whose title matches the pattern.
    testing::AssertionResult window_shown(program_run& run, const std::string& title_pattern,
                                          x_window_t* found = nullptr)
    {
        return wait_for_window(run, *display, title_pattern, found);
    }

    // Waits for the program's window and gives it the keyboard. The title
    // names the scale only once the renderer is up: a renderer may make the
    // window anew, and the focus would go with the first one.
    testing::AssertionResult focus_window(program_run& run)
    {
        const std::string title = "^Quorren  [0-9]+x";
        testing::AssertionResult shown = window_shown(run, title);
        if (!shown) return shown;
        // A window just mapped can still refuse the focus (BadMatch): ask again.
        x_window_t w;
        testing::AssertionResult focused = run.wait_for("its window taking the focus", [&] {
            return display->find_shown(title, long(run.pid()), w) && display->focus(w.id);
        });
        if (!focused) focused << "\n" << display->describe();
        return focused;
    }

    // Waits until at least one whole stretch of 120 passes ran after this
    // call (the second line from now ends one): what was typed before it has
    // been handled, and the game ran frames on it.
    static testing::AssertionResult passes_ran(program_run& run)
    {
        return run.wait_for_more("pictures/s", 2);
    }

    // F12's screenshot in set/Screenshots/qn_NNNN.png, once it is complete
    // (it decodes).
    testing::AssertionResult screenshot(program_run& run, int n, picture_t& p)
    {
        char name[48];
        std::snprintf(name, sizeof name, "/set/Screenshots/qn_%04d.png", n % 10000);
        testing::AssertionResult typed = run_tool({"xdotool", "key", "F12"});
        if (!typed) return typed;
        const std::string path = folder + name;
        return run.wait_for(std::string("a complete ") + (name + 1), [&] { return decode_png(path, p); });
    }

    // Where echo block b (0 the system byte, 1 player 1's, 2 player 2's)
    // lies in a screenshot at scale 1: native rows, the shape's side margins.
    static bool in_echo_block(const picture_t& p, int x, int y, int b)
    {
        const int left = (p.width - 496) / 2 + (synth::echo_column + 5 * b) * 8, top = synth::echo_row * 8;
        const int size = 8 * synth::echo_tiles;
        return x >= left && x < left + size && y >= top && y < top + size;
    }
    // Player 1's echo block differs between two screenshots.
    static bool echo_changed(const picture_t& a, const picture_t& b)
    {
        int changed = 0;
        for (int y = 0; y < a.height && y < b.height; y++)
            for (int x = 0; x < a.width && x < b.width; x++)
                changed += in_echo_block(a, x, y, 1) && a.at(x, y) != b.at(x, y);
        return changed > 100;
    }

    const char* name;
    std::string folder;
    std::unique_ptr<program_run> proc;
    x_display* display = nullptr;
};
