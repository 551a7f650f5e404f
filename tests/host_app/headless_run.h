// Running the whole program with no display from a folder of its own: SDL's
// dummy drivers, no file picker on the PATH, none of the caller's QN_ or SDL_
// settings.
#pragma once

#include "program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A fresh folder per test (with build/ for the program's dumps), removed when
// the test passed.
class headless_run : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fresh_test_folder(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name());
        std::filesystem::create_directories(folder + "/build");
    }
    void TearDown() override
    {
        proc.reset();
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }

    // Starts program in folder with env entries ("NAME=value") added; stderr
    // is appended to folder/stderr.txt (so it is not a terminal), stdout to
    // folder/stdout.txt. The run lasts until the next start or the test's end.
    program_run& start(const std::vector<std::string>& env, const std::vector<std::string>& args,
                       const std::string& program = QUORREN_PATH)
    {
        program_launch_t l = launch_in(folder, isolation_t::headless, program, args, env);
        l.out = "stdout.txt";
        proc = std::make_unique<program_run>(l);
        return *proc;
    }

    std::string folder;
    std::unique_ptr<program_run> proc;
};
