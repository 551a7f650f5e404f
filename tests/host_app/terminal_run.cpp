/*
 * Runs bash in a pseudo-terminal of its own and drives it as a person at a terminal window would.
 * The constructor forks the shell with forkpty and keeps the master side. type() writes keys into
 * the master, and take() drains whatever the shell printed into m_shown, which ready() and
 * wait_for_text() search against a deadline. hang_up() closes the master, shell_ended() then reaps
 * the shell, and the destructor kills and reaps it if no one did. The free helpers quote words for
 * the shell and let the test wait on orphaned programs it has adopted.
 */
#include "terminal_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Both the longest wait for output in one round and the sleep between waitpid tries.
constexpr std::chrono::milliseconds poll_step{20};
// Set as PS1 so that ready() can tell the first prompt from any other output.
constexpr const char* prompt = "qn-terminal-ready$ ";

std::vector<std::string> shell_environment(const std::string& folder, const std::vector<std::string>& env)
{
    // No history file: a shell that saves one as it hangs up is slower to go.
    std::vector<std::string> set = {"HOME=" + folder, "TERM=dumb", std::string("PS1=") + prompt,
                                    "HISTFILE=/dev/null"};
    // The fixed entries come first and the caller's come after them.
    set.insert(set.end(), env.begin(), env.end());
    return environment_with({"DISPLAY=", "WAYLAND_DISPLAY=", "QN_", "SDL_", "HOME=", "TERM=", "PS1=",
                             "PROMPT_COMMAND=", "HISTFILE=", "BASH_ENV=", "ENV="},
                            set);
}

}  // namespace

terminal_run::terminal_run(const std::string& folder, const std::vector<std::string>& env)
{
    // Built before the fork, so the child only has to call chdir, execve and _exit.
    std::vector<std::string> vars = shell_environment(folder, env);
    const std::vector<char*> envp = exec_list(vars);
    std::vector<std::string> args = {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"};
    const std::vector<char*> argv = exec_list(args);

    wait_for_own_children();
    // Returns 0 in the child and the shell's pid in the parent; on failure it returns -1 and
    // m_master stays -1, so started() is false.
    m_shell = forkpty(&m_master, nullptr, nullptr, nullptr);
    if (m_shell == 0) {
        // A shell keeps a quit signal it started with ignored, and so would
        // everything started from it.
        start_with_default_signals();
        // The two exit codes tell a failed chdir (120) apart from a failed exec (121).
        if (chdir(folder.c_str()) != 0) _exit(120);
        execve(argv[0], argv.data(), envp.data());
        _exit(121);
    }
    // Programs started later don't inherit the master, which would keep the terminal open after
    // hang_up().
    if (m_master >= 0) fcntl(m_master, F_SETFD, FD_CLOEXEC);
}

terminal_run::~terminal_run()
{
    // The hang-up comes first so the shell can end by itself; only a shell still unreaped is
    // killed and waited for.
    hang_up();
    if (m_shell > 0 && !m_shell_reaped) {
        kill(m_shell, SIGKILL);
        waitpid(m_shell, nullptr, 0);
    }
}

testing::AssertionResult terminal_run::ready()
{
    if (!started()) return testing::AssertionFailure() << "no shell in a pseudo-terminal";
    return wait_for_text(prompt);
}

void terminal_run::type(const std::string& keys)
{
    size_t at = 0;
    // Loops over partial writes and retries on EINTR; any other error, or a write of zero bytes,
    // drops the rest of the keys silently.
    while (m_master >= 0 && at < keys.size()) {
        const ssize_t n = write(m_master, keys.data() + at, keys.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += size_t(n);
    }
}

void terminal_run::take(int wait_ms)
{
    if (m_master < 0) return;
    pollfd p{m_master, POLLIN, 0};
    // Only the first poll waits wait_ms; later rounds use 0, so it drains what is already there
    // without waiting again. For example, 6000 ready bytes are read as 4096, then 1904, then poll
    // returns 0.
    while (poll(&p, 1, wait_ms) > 0) {
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0) return;  // the other side is gone (EIO)
        m_shown.append(buffer, size_t(n));
        wait_ms = 0;
    }
}

const std::string& terminal_run::shown()
{
    take(0);
    return m_shown;
}

testing::AssertionResult terminal_run::failure(const std::string& what)
{
    return testing::AssertionFailure() << "the terminal " << what << "; it showed:\n"
                                       << (m_shown.empty() ? std::string("(nothing)") : m_shown);
}

testing::AssertionResult terminal_run::wait_for_text(const std::string& text, size_t times,
                                                     std::chrono::milliseconds deadline)
{
    const clock_type::time_point end = clock_type::now() + deadline;
    for (;;) {
        // Each round waits at most 20 ms for output, then counts matches in everything shown so
        // far, so a text that arrives split across reads is still found.
        take(int(poll_step.count()));
        if (occurrences(m_shown, text) >= times) return testing::AssertionSuccess();
        if (clock_type::now() >= end)
            return failure("did not show \"" + text + "\"" + (times > 1 ? " " + std::to_string(times) + " times" : "") +
                           " within " + seconds_text(deadline));
    }
}

pid_t terminal_run::foreground() const
{
    return m_master >= 0 ? tcgetpgrp(m_master) : -1;
}

void terminal_run::hang_up()
{
    if (m_master < 0) return;
    // Once the master is closed, the shell's side of the terminal hangs up.
    close(m_master);
    m_master = -1;
}

testing::AssertionResult terminal_run::shell_ended(int* status, std::chrono::milliseconds deadline)
{
    const clock_type::time_point end = clock_type::now() + deadline;
    // Polls with WNOHANG; status is written only on the round that reaps the shell, and later
    // calls succeed without touching it.
    while (!m_shell_reaped) {
        const pid_t r = waitpid(m_shell, status, WNOHANG);
        if (r == m_shell) m_shell_reaped = true;
        else if (r < 0 && errno != EINTR)
            return testing::AssertionFailure() << "lost the shell: " << std::strerror(errno);
        else if (clock_type::now() >= end)
            return testing::AssertionFailure() << "the shell did not end within " << seconds_text(deadline);
        else std::this_thread::sleep_for(poll_step);
    }
    return testing::AssertionSuccess();
}

std::string shell_word(const std::string& word)
{
    std::string out = "'";
    // Each single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// As a subreaper, this process becomes the parent of descendants orphaned below it.
adopt_orphans::adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

adopt_orphans::~adopt_orphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }

testing::AssertionResult child_exits_with(pid_t pid, int code, std::chrono::milliseconds deadline)
{
    const clock_type::time_point end = clock_type::now() + deadline;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        // An error other than EINTR, such as the pid not being our child, ends the wait at once.
        if (r < 0 && errno != EINTR)
            return testing::AssertionFailure() << "pid " << pid << " is not ours to wait for (" << std::strerror(errno)
                                               << "): its parent took its exit status";
        if (clock_type::now() >= end) {
            // The killed child is reaped so that it doesn't linger as a zombie.
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return testing::AssertionFailure() << "pid " << pid << " did not end within " << seconds_text(deadline)
                                               << " (killed)";
        }
        std::this_thread::sleep_for(poll_step);
    }
    const int got = exit_code_of(status);
    if (got == code) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pid " << pid << " ended with exit code " << got << ", not " << code;
}
