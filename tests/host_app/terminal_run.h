// An interactive shell in a pseudo-terminal of its own, as a terminal window
// runs one: lines typed into it, what it shows read back, keys such as
// Ctrl+C going through the terminal's own line discipline, and the terminal
// closed (a hang-up for everything started from it).
#pragma once

#include "program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class terminal_run {
public:
    // bash, with no start-up files, history or line editing, in folder; its
    // environment is the test's less any display, QN_ and SDL_ settings,
    // with env ("NAME=value") set over it. Its signals are as a terminal
    // window starts it with, however the test was started. Ready once its
    // prompt shows.
    terminal_run(const std::string& folder, const std::vector<std::string>& env);
    ~terminal_run();  // closes the terminal and ends the shell if still there
    terminal_run(const terminal_run&) = delete;
    terminal_run& operator=(const terminal_run&) = delete;

    // A pseudo-terminal could be had here, and the shell started in it.
    bool started() const { return m_shell > 0 && m_master >= 0; }
    // The shell showed its first prompt.
    testing::AssertionResult ready();
    pid_t shell() const { return m_shell; }

    // Bytes as if typed ("\x03" is Ctrl+C).
    void type(const std::string& keys);
    // Everything the terminal showed so far, "\r\n" as it comes.
    const std::string& shown();
    testing::AssertionResult wait_for_text(const std::string& text, size_t times = 1,
                                           std::chrono::milliseconds deadline = ready_deadline);
    // The process group the terminal sends its keys to; -1 when unknown.
    pid_t foreground() const;

    // Closes the terminal's side, as a terminal window that is closed does.
    void hang_up();
    // Waits for the shell to end (after a hang-up); its wait status.
    testing::AssertionResult shell_ended(int* status, std::chrono::milliseconds deadline = ready_deadline);

private:
    void take(int wait_ms);
    testing::AssertionResult failure(const std::string& what);

    int m_master = -1;
    pid_t m_shell = -1;
    bool m_shell_reaped = false;
    std::string m_shown;
};

// word as the shell takes it, whatever it holds.
std::string shell_word(const std::string& word);

// The test process adopts what is orphaned below it while this lives (a
// program whose shell ended is then its child, and its exit status can be
// waited for).
class adopt_orphans {
public:
    adopt_orphans();
    ~adopt_orphans();
};

// Waits for pid, a child of the test's (adopted or not); success when it
// ended with code (128 + a signal's number when one ended it). At the
// deadline it is killed.
testing::AssertionResult child_exits_with(pid_t pid, int code, std::chrono::milliseconds deadline = ready_deadline);
