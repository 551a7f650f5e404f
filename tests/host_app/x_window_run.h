// Running the program on the synthetic set in a real X window (under
// xvfb-run) and driving it with the automation tools.
#pragma once

#include "synth_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a command to its end with its output thrown away; its exit status.
inline int run_tool(const std::vector<std::string>& args)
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
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }

    // stderr goes to folder/stderr.txt; env entries ("NAME=value") are added.
    pid_t start(const std::vector<std::string>& env)
    {
        const pid_t pid = fork();
        if (pid != 0) return pid;
        if (chdir(folder.c_str()) != 0) _exit(120);
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(err, 2);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* v : {"QN_HIDDEN", "QN_QUIT_AFTER", "QN_MENU_KEYS"}) unsetenv(v);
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

    const char* name;
    std::string folder;
};
