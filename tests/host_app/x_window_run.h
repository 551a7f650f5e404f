// Running the program on the synthetic set in a real X window (under
// xvfb-run) and driving it with the automation tools.
#pragma once

#include "png_read.h"
#include "program_run.h"
#include "synth_program.h"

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
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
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

    // Waits for the program's window and gives it the keyboard.
    static testing::AssertionResult focus_window(program_run& run)
    {
        testing::AssertionResult shown = run.wait_for_window("^Quorren");
        if (!shown) return shown;
        // A window just mapped can still refuse the focus (BadMatch): ask again.
        return run.wait_for("its window taking the focus", [] {
            return run_tool({"timeout", "10", "xdotool", "search", "--onlyvisible", "--name", "^Quorren", "windowfocus",
                             "--sync"}) == 0;
        });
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
        run_tool({"xdotool", "key", "F12"});
        const std::string path = folder + name;
        return run.wait_for(std::string("a complete ") + (name + 1), [&] { return decode_png(path, p); });
    }

    const char* name;
    std::string folder;
    std::unique_ptr<program_run> proc;
};
