// A program started by a test, its error stream appended to a log file, and
// waits for what it shows: a text in that log, a file it writes (its window:
// x_display.h).
// A test acts only once the program showed that it is ready. Every wait has
// a deadline and fails with the program's log attached, so a slow machine
// only makes a test slower, and a program that never gets ready says why.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Generous: a loaded two-core machine runs a sanitised build many times
// slower, and one under the thread sanitizer (QN_TSAN) several times slower
// again.
#if QN_TSAN
inline constexpr std::chrono::milliseconds ready_deadline{240000};
#else
inline constexpr std::chrono::milliseconds ready_deadline{60000};
#endif

// How much of the test's own environment the program starts from. Apart
// from it, a run is the same on every machine: none of the caller's QN_ and
// SDL_ settings, an empty PATH so no file picker can start, and SDL's dummy
// audio; headless also drops the display and takes SDL's dummy video.
enum class isolation_t { none, headless, on_display };

struct program_launch_t {
    std::string program;               // absolute, or relative to folder
    std::vector<std::string> args;
    std::string folder;                // the working folder
    std::string log = "stderr.txt";    // in folder; appended to
    int error_fd = -1;                 // when set, the error stream instead of log (whose part then stays empty)
    std::string out;                   // stdout's file in folder, appended to; empty: the test's own
    isolation_t isolation = isolation_t::none;
    std::vector<std::string> env;      // "NAME=value", set over the test's own environment
    std::vector<std::string> env_drop; // variables whose "NAME=value" starts with one of these go
    // Signals the program starts with set aside, as nohup or a script's `&`
    // leaves them; the quit signals and SIGCHLD are otherwise at their
    // defaults, however the test itself was started.
    std::vector<int> ignored_signals;
    // Signals the program starts with blocked; otherwise none.
    std::vector<int> blocked_signals;
    // Standard descriptors (0-2) the program starts without, as `2>&-` leaves it.
    std::vector<int> closed_fds;
};

// program with args in folder, env set over what isolation leaves of the
// test's own environment; the rest as the defaults above.
program_launch_t launch_in(const std::string& folder, isolation_t isolation, const std::string& program,
                           const std::vector<std::string>& args, const std::vector<std::string>& env = {});

class program_run {
public:
    explicit program_run(const program_launch_t& launch);
    ~program_run();  // a program still running is killed
    program_run(const program_run&) = delete;
    program_run& operator=(const program_run&) = delete;

    pid_t pid() const { return m_pid; }
    // This run's part of the log, and how often text occurs in it.
    std::string log() const;
    // This run's part of the stdout file (empty without one).
    std::string out() const;
    size_t count(const std::string& text) const;

    // Each returns success as soon as the program showed the sign, and a
    // failure carrying the log when the program ends first or the deadline
    // passes (the program keeps running then).
    testing::AssertionResult wait_for_text(const std::string& text, size_t times = 1,
                                           std::chrono::milliseconds deadline = ready_deadline);
    // more new occurrences of text after the ones in the log now: a number of
    // frames when the program prints a line every so many frames.
    testing::AssertionResult wait_for_more(const std::string& text, size_t more,
                                           std::chrono::milliseconds deadline = ready_deadline);
    testing::AssertionResult wait_for_file(const std::string& path,
                                           std::chrono::milliseconds deadline = ready_deadline);
    testing::AssertionResult wait_for(const std::string& what, const std::function<bool()>& shown,
                                      std::chrono::milliseconds deadline = ready_deadline);

    void signal(int sig);
    // Waits for the end; kills the program at the deadline. Success when it
    // ended with code (a signal counts as 128 + its number).
    testing::AssertionResult exits_with(int code, std::chrono::milliseconds deadline = ready_deadline);

private:
    bool still_running();
    testing::AssertionResult failure(const std::string& what) const;

    std::string m_name;
    std::string m_log_path;
    size_t m_log_start = 0;
    std::string m_out_path;
    size_t m_out_start = 0;
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exit_code = -1;
};

// The helpers' own pieces, for other helpers that start processes.
// In a child between fork and exec: the signals it starts with are the same
// however the test was started (nohup, a script's `&`, a launcher that
// ignores SIGCHLD or blocks signals): the quit signals and SIGCHLD at their
// defaults, nothing blocked; then ignored set aside and blocked blocked.
void start_with_default_signals(const std::vector<int>& ignored = {}, const std::vector<int>& blocked = {});
// In the test, before it starts a process it waits for: SIGCHLD at its
// default, as a test started with it ignored (some launchers do) would have
// the kernel reap its children unseen.
void wait_for_own_children();
// What execve takes for strings: a pointer to each, then a null. The
// pointers are into strings, which must outlive the list.
std::vector<char*> exec_list(std::vector<std::string>& strings);
// "1.5 s", for deadlines in failure messages.
std::string seconds_text(std::chrono::milliseconds d);
// How often text occurs in all (0 for an empty text).
size_t occurrences(const std::string& all, const std::string& text);
// A wait status as a shell gives it: the exit code, or 128 + the signal.
int exit_code_of(int wait_status);
// The test's environment less the variables that start with one of drop or
// are named in set ("NAME=value"), with set added.
std::vector<std::string> environment_with(const std::vector<std::string>& drop, const std::vector<std::string>& set);

// A file's whole contents (empty when it can't be read).
std::string read_file(const std::string& path);

// One of a process's signal sets from its status ("SigBlk", "SigIgn", ...),
// bit n - 1 for signal n; all ones when it can't be read.
unsigned long long signal_mask(pid_t pid, const char* field);

// A process the test started, held by a pidfd so that a signal never reaches
// another process that got its pid later.
class own_process {
public:
    // Holds pid only when its environment holds entry ("NAME=value", naming
    // something of this test's): the process is the one the test started.
    // One still in its exec, whose environment reads as empty, is waited
    // for (a few seconds at most) until it has one or ends.
    own_process(pid_t pid, const std::string& entry);
    ~own_process();
    own_process(const own_process&) = delete;
    own_process& operator=(const own_process&) = delete;
    bool held() const { return m_fd >= 0; }
    // It ended (a zombie or gone); also when not held.
    bool ended() const;
    // Kills it when held.
    void kill();

private:
    int m_fd = -1;
};

// The process is gone or a zombie that no one has reaped yet.
bool process_ended(pid_t pid);

// An empty folder of the running test's own: <tmp>/qn_<prefix>_<pid>_<test>,
// emptied when it was there (a failed run leaves its folder for a look).
std::string fresh_test_folder(const std::string& prefix);

// A helper tool (xdotool, say) run to its end, its standard input empty.
// Success when it exits 0; otherwise a failure naming the command, how it
// ended and what it printed. At the deadline it is killed together with
// everything it started.
inline constexpr std::chrono::milliseconds tool_deadline{30000};
testing::AssertionResult run_tool(const std::vector<std::string>& args,
                                  std::chrono::milliseconds deadline = tool_deadline);
