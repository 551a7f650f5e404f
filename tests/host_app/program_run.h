// Starting the real program in a folder of its own and waiting for what it
// shows (its exit, a line on its error stream, a file), each with a deadline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace program_run {

constexpr int deadline_seconds = 60;

struct options_t {
    std::vector<std::string> env;   // added "NAME=value" entries
    std::vector<std::string> args;  // after the program's name
    std::string program = QUORREN_PATH;
    bool display = false;  // keep DISPLAY (a window under xvfb-run); else SDL's dummy video
};

// Runs in folder; stdout and stderr go to folder/stdout.txt and folder/stderr.txt
// (so stderr is not a terminal). QN_ and SDL_ variables of the caller are
// dropped, PATH is emptied so no file picker can start.
inline pid_t start(const std::string& folder, const options_t& o)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        const bool display_var = v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0;
        if ((display_var && !o.display) || v.rfind("QN_", 0) == 0 || v.rfind("SDL_", 0) == 0 ||
            v.rfind("PATH=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("PATH=");
    if (!o.display) env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.insert(env.end(), o.env.begin(), o.env.end());
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(folder.c_str()) != 0) _exit(120);
    const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(121);
    std::vector<char*> argv{const_cast<char*>(o.program.c_str())};
    for (const std::string& a : o.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(o.program.c_str(), argv.data(), envp.data());
    _exit(122);
}

inline std::string read_file(const std::string& path)
{
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

inline int exit_code_of(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The exit code, or nothing when the program still runs at the deadline (it
// is then killed, so no test leaves it behind).
inline std::optional<int> wait_exit(pid_t pid, int seconds = deadline_seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return exit_code_of(status);
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// True once done() holds; false at the deadline or when the program ended first.
inline bool wait_until(pid_t pid, const std::function<bool()>& done, int seconds = deadline_seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline bool wait_for_text(pid_t pid, const std::string& path, const std::string& text,
                          int seconds = deadline_seconds)
{
    return wait_until(pid, [&] { return read_file(path).find(text) != std::string::npos; }, seconds);
}

// A fresh folder per test, removed when the test passed.
class program_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path().string() + "/qn_run_" + std::to_string(getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder + "/build");
    }
    void TearDown() override
    {
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }
    std::string err() const { return read_file(folder + "/stderr.txt"); }
    std::string out() const { return read_file(folder + "/stdout.txt"); }
    std::string folder;
};

}  // namespace program_run
