/*
 * Starts programs under test as child processes and watches them. program_run forks in its
 * constructor with an environment filtered by an isolation rule plus the launch's own entries, and
 * sends stderr (and optionally stdout) to files appended in the folder. It records those files'
 * sizes first, so log() and out() return only this run's output, and it polls with waitpid for
 * text, files or an exit code. own_process holds a pidfd only when the process's environment
 * contains a given entry, and run_tool runs a command in its own process group, capturing its
 * output through a pipe.
 */
#include "program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

// How often a wait looks again; not a guess at how long anything takes.
constexpr std::chrono::milliseconds poll_step{20};
// How long a process may read as having no environment while it starts: its
// exec, which a loaded machine can stretch well past the usual microseconds.
constexpr std::chrono::milliseconds starting_deadline{5000};
// The end of a long log is the part that says what went wrong.
constexpr size_t log_shown = 16384;

// A missing file gives 0, so a log that does not exist yet is later read from its start.
size_t file_size_or_zero(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

struct isolation_rule_t {
    std::vector<std::string> drop;
    std::vector<std::string> set;
};

// By isolation_t: none, headless, on_display.
const isolation_rule_t isolation_rules[] = {
    {{}, {}},
    {{"DISPLAY=", "WAYLAND_DISPLAY=", "QN_", "SDL_", "PATH="},
     {"PATH=", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}},
    {{"QN_", "SDL_", "PATH="}, {"PATH=", "SDL_AUDIODRIVER=dummy"}},
};
// The table is indexed by isolation_t, so it needs exactly one rule per value.
static_assert(std::size(isolation_rules) == size_t(isolation_t::on_display) + 1);

// The rule's entries come before the launch's. Under headless, for example, an inherited PATH is
// dropped and "PATH=" is appended, so the child sees an empty PATH.
std::vector<std::string> child_environment(const program_launch_t& launch)
{
    const isolation_rule_t& rule = isolation_rules[size_t(launch.isolation)];
    std::vector<std::string> drop = rule.drop;
    drop.insert(drop.end(), launch.env_drop.begin(), launch.env_drop.end());
    std::vector<std::string> set = rule.set;
    set.insert(set.end(), launch.env.begin(), launch.env.end());
    return environment_with(drop, set);
}

// A file's contents from start on.
std::string read_from(const std::string& path, size_t start)
{
    std::string text;
    // A missing file gives empty text, and so does a start past the end, because the seek succeeds
    // and fread returns 0.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    if (std::fseek(f, long(start), SEEK_SET) == 0) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    }
    std::fclose(f);
    return text;
}

// Appends the stream fd to name (in the working folder); false when it can't.
bool stream_to(int fd, const std::string& name)
{
    // Appending keeps earlier runs' output, so the start offsets taken before the fork stay valid.
    // A relative name resolves in the folder because the child has already changed into it.
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (file < 0) return false;
    const bool moved = dup2(file, fd) >= 0;
    close(file);
    return moved;
}

}  // namespace

program_launch_t launch_in(const std::string& folder, isolation_t isolation, const std::string& program,
                           const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    program_launch_t l;
    l.program = program;
    l.args = args;
    l.folder = folder;
    l.isolation = isolation;
    l.env = env;
    return l;
}

program_run::program_run(const program_launch_t& launch)
    : m_name(std::filesystem::path(launch.program).filename().string()),
      m_log_path(launch.folder + "/" + launch.log),
      m_out_path(launch.out.empty() ? std::string() : launch.folder + "/" + launch.out)
{
    // Both sizes are taken before the fork, so anything already in the files is skipped by log()
    // and out().
    m_log_start = file_size_or_zero(m_log_path);
    m_out_start = file_size_or_zero(m_out_path);
    // Everything the child needs is built before the fork.
    std::vector<std::string> env = child_environment(launch);
    // The pointers from exec_list point into env and args, so those vectors must not change before
    // execve.
    const std::vector<char*> envp = exec_list(env);
    std::vector<std::string> args{launch.program};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    const std::vector<char*> argv = exec_list(args);
    const std::string no_exec = "program_run: couldn't start " + launch.program + "\n";

    // If SIGCHLD were ignored, ended children would be reaped automatically and waitpid could not
    // return their exit status.
    wait_for_own_children();
    m_pid = fork();
    // The parent returns here, and so does a failed fork. With m_pid at -1, still_running returns
    // false and the destructor kills nothing.
    if (m_pid != 0) return;
    start_with_default_signals(launch.ignored_signals, launch.blocked_signals);
    // The child's exit codes tell failures apart: 120 means the chdir failed, 121 a redirect, 122
    // the exec, and 123 the exec plus the message about it.
    if (chdir(launch.folder.c_str()) != 0) _exit(120);
    // A given error_fd becomes stderr; otherwise stderr is appended to the log, which is named
    // relative to the folder.
    if (launch.error_fd >= 0 ? dup2(launch.error_fd, 2) < 0 : !stream_to(2, launch.log)) _exit(121);
    if (!launch.out.empty() && !stream_to(1, launch.out)) _exit(121);
    for (const int fd : launch.closed_fds) close(fd);
    // execve does not search PATH, so program must be a path.
    execve(argv[0], argv.data(), envp.data());
    if (write(2, no_exec.data(), no_exec.size()) < 0) _exit(123);
    _exit(122);
}

// A child not yet seen to end is killed and reaped, so none outlives this object.
program_run::~program_run()
{
    if (m_pid > 0 && !m_ended) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

std::string program_run::log() const
{
    return read_from(m_log_path, m_log_start);
}

std::string program_run::out() const
{
    return m_out_path.empty() ? std::string() : read_from(m_out_path, m_out_start);
}

size_t program_run::count(const std::string& text) const
{
    return occurrences(log(), text);
}

// WNOHANG returns 0 while the child runs. Any other result, including an error, marks the child
// ended, but the exit code is stored only when the child itself was reaped.
bool program_run::still_running()
{
    if (m_pid <= 0 || m_ended) return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    m_ended = true;
    if (r == m_pid) m_exit_code = exit_code_of(status);
    return false;
}

// Only the last 16384 bytes are shown. A 20000-byte log, for example, is shown as "[... 3616 bytes
// before]" followed by its tail.
testing::AssertionResult program_run::failure(const std::string& what) const
{
    std::string text = log();
    std::string shown = text;
    if (text.size() > log_shown) shown = "[... " + std::to_string(text.size() - log_shown) + " bytes before]\n" +
                                         text.substr(text.size() - log_shown);
    return testing::AssertionFailure() << m_name << " (pid " << m_pid << ") " << what << "; its log (" << m_log_path
                                       << "):\n"
                                       << (shown.empty() ? std::string("(empty)\n") : shown);
}

// The condition is checked before liveness and the deadline, so a sign already shown succeeds even
// after the child has ended. Each later check follows a 20 ms sleep.
testing::AssertionResult program_run::wait_for(const std::string& what, const std::function<bool()>& shown,
                                               std::chrono::milliseconds deadline)
{
    const clock_type::time_point end = clock_type::now() + deadline;
    for (;;) {
        if (shown()) return testing::AssertionSuccess();
        if (!still_running()) {
            // It may have shown the sign just before it ended.
            if (shown()) return testing::AssertionSuccess();
            return failure("ended (exit code " + std::to_string(m_exit_code) + ") before it showed " + what);
        }
        if (clock_type::now() >= end) return failure("did not show " + what + " within " + seconds_text(deadline));
        std::this_thread::sleep_for(poll_step);
    }
}

testing::AssertionResult program_run::wait_for_text(const std::string& text, size_t times,
                                                    std::chrono::milliseconds deadline)
{
    std::string what = "\"" + text + "\"";
    // A count of 1 shows only the quoted text; a count of 3 appends " 3 times".
    if (times > 1) what.append(" ").append(std::to_string(times)).append(" times");
    return wait_for(what, [&] { return count(text) >= times; }, deadline);
}

testing::AssertionResult program_run::wait_for_more(const std::string& text, size_t more,
                                                    std::chrono::milliseconds deadline)
{
    // The count is taken now, so occurrences already in the log do not satisfy the wait.
    return wait_for_text(text, count(text) + more, deadline);
}

testing::AssertionResult program_run::wait_for_file(const std::string& path, std::chrono::milliseconds deadline)
{
    return wait_for("the file " + path, [&] { return std::filesystem::exists(path); }, deadline);
}

void program_run::signal(int sig)
{
    // No signal is sent once the child has been reaped, so a reused pid is never hit.
    if (m_pid > 0 && !m_ended) kill(m_pid, sig);
}

testing::AssertionResult program_run::exits_with(int code, std::chrono::milliseconds deadline)
{
    const clock_type::time_point end = clock_type::now() + deadline;
    while (still_running()) {
        if (clock_type::now() >= end) {
            // The child is reaped and marked ended here, so the destructor does not kill it again.
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_ended = true;
            return failure("did not end within " + seconds_text(deadline) + " (killed)");
        }
        std::this_thread::sleep_for(poll_step);
    }
    if (m_exit_code == code) return testing::AssertionSuccess();
    return failure("ended with exit code " + std::to_string(m_exit_code) + ", not " + std::to_string(code));
}

void start_with_default_signals(const std::vector<int>& ignored, const std::vector<int>& blocked)
{
    // The four signals are reset before the ignores are applied, so listing SIGINT as ignored
    // still takes effect. The mask is replaced whole, so only the listed signals stay blocked.
    for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGCHLD}) ::signal(sig, SIG_DFL);
    for (const int sig : ignored) ::signal(sig, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (const int sig : blocked) sigaddset(&mask, sig);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void wait_for_own_children()
{
    struct sigaction now {};
    // Only an ignored SIGCHLD is changed; a handler that is installed is left alone.
    if (sigaction(SIGCHLD, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) ::signal(SIGCHLD, SIG_DFL);
}

std::vector<char*> exec_list(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    // The pointers point into strings, which must outlive the list. The trailing null ends the
    // list as execve expects.
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

std::string seconds_text(std::chrono::milliseconds d)
{
    char text[32];
    // For example, 2500 ms gives "2.5 s".
    std::snprintf(text, sizeof text, "%.1f s", double(d.count()) / 1000.0);
    return text;
}

size_t occurrences(const std::string& all, const std::string& text)
{
    // An empty text gives 0 rather than matching at every position.
    if (text.empty()) return 0;
    size_t n = 0;
    // The search resumes after each match, so matches do not overlap: "aa" occurs once in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) n++;
    return n;
}

int exit_code_of(int wait_status)
{
    // A death by signal becomes 128 plus the signal number, so SIGKILL gives 137.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::vector<std::string> environment_with(const std::vector<std::string>& drop, const std::vector<std::string>& set)
{
    // An inherited variable is dropped when it starts with any drop prefix or has the same name as
    // a set entry, compared up to and including '='. So "SDL_VIDEODRIVER=dummy" replaces
    // "SDL_VIDEODRIVER=x" but keeps "SDL_VIDEODRIVER2=y".
    const auto dropped = [&](const std::string& v) {
        for (const std::string& p : drop)
            if (v.rfind(p, 0) == 0) return true;
        for (const std::string& s : set) {
            const size_t eq = s.find('=');
            if (eq != std::string::npos && v.compare(0, eq + 1, s, 0, eq + 1) == 0) return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; e++)
        if (!dropped(*e)) env.push_back(*e);
    // Set entries are appended after the filtering, so each named variable appears once.
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

unsigned long long signal_mask(pid_t pid, const char* field)
{
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(std::string("\n") + field + ":\t");
    // A missing field or an unreadable file gives all bits set.
    if (at == std::string::npos) return ~0ull;
    // The skip of strlen(field) + 3 passes the newline, the colon and the tab, and the hex value
    // is parsed from there.
    return std::strtoull(status.c_str() + at + std::strlen(field) + 3, nullptr, 16);
}

own_process::own_process(pid_t pid, const std::string& entry)
{
    if (pid <= 0) return;
    // Opened first, then checked: the environment read is that of the
    // process the pidfd names, or of none.
    m_fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (m_fd < 0) return;
    // A process inside execve (a shell's `&` child, its pid said at once)
    // reads as having no environment for a moment: read again until it has
    // one or ends. One whose environment is there is judged at once.
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    const auto end = clock_type::now() + starting_deadline;
    std::string environment = read_file(path);
    while (environment.empty() && !ended() && clock_type::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        environment = read_file(path);
    }
    // A leading NUL lets the first entry match too, and the trailing NUL requires a whole entry,
    // so "QN_X=1" does not match "QN_X=10". On a mismatch the fd is dropped, so ended() reads true
    // and kill does nothing.
    if (('\0' + environment).find('\0' + entry + '\0') == std::string::npos) {
        close(m_fd);
        m_fd = -1;
    }
}

own_process::~own_process()
{
    if (m_fd >= 0) close(m_fd);
}

bool own_process::ended() const
{
    // A pidfd reads as ready once its process has ended.
    pollfd p{m_fd, POLLIN, 0};
    // With no pidfd, the process reads as ended.
    return m_fd < 0 || poll(&p, 1, 0) > 0;
}

void own_process::kill()
{
    // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++: the calls direct.
    if (m_fd >= 0) syscall(SYS_pidfd_send_signal, m_fd, SIGKILL, nullptr, 0);
}

bool process_ended(pid_t pid)
{
    // Only ESRCH counts as gone here. Any other result, such as EPERM, falls through to the
    // process state.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    // "PID (name) S ...": the state follows the last ')'.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    // An unreadable or cut-short stat file counts as ended, as do the zombie and dead states.
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

std::string read_file(const std::string& path)
{
    return read_from(path, 0);
}

std::string fresh_test_folder(const std::string& prefix)
{
    // The name joins the temp folder, the prefix, this pid and the running test's name, so it
    // needs a test in progress. Removing it first makes it start empty.
    const std::string folder = std::filesystem::temp_directory_path().string() + "/qn_" + prefix + "_" +
                               std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

testing::AssertionResult run_tool(const std::vector<std::string>& args, std::chrono::milliseconds deadline)
{
    std::string command;
    for (const std::string& a : args) command += (command.empty() ? "" : " ") + a;
    if (args.empty()) return testing::AssertionFailure() << "run_tool: no command";
    std::vector<std::string> copy = args;
    const std::vector<char*> argv = exec_list(copy);
    const std::string no_exec = "couldn't start " + args[0] + "\n";

    wait_for_own_children();
    int out[2];
    // With O_CLOEXEC both pipe ends close at exec. Only the copies dup2'd to 1 and 2 reach the
    // tool, because dup2 does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return testing::AssertionFailure() << command << ": no pipe: " << std::strerror(errno);
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return testing::AssertionFailure() << command << ": no fork: " << std::strerror(errno);
    }
    if (pid == 0) {
        // A group of its own: what it starts goes with it at the deadline.
        setpgid(0, 0);
        // Standard input comes from /dev/null, so the tool can never wait on the test's input.
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // execvp searches PATH. Exit code 127 means the tool did not start, and 126 means the
        // message about that could not be written either.
        execvp(argv[0], argv.data());
        if (write(2, no_exec.data(), no_exec.size()) < 0) _exit(126);
        _exit(127);
    }
    setpgid(pid, pid);  // either side may get there first
    // The parent's write end is closed so that reads reach end of file once the tool's copies
    // close.
    close(out[1]);

    // Its output, read as it comes so a full pipe never stalls it; the
    // reading stops when the tool ends, even if something it started still
    // holds the pipe.
    std::string output;
    bool open_pipe = true;
    // The first poll waits up to wait_ms and later ones only drain. End of file or an error closes
    // the reading, after which calls only sleep, so the loop keeps its pace. Past 32768 bytes, the
    // buffer keeps only the last 16384.
    const auto take = [&](int wait_ms) {
        if (!open_pipe) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
            return;
        }
        pollfd p{out[0], POLLIN, 0};
        while (poll(&p, 1, wait_ms) > 0) {
            char buf[4096];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) {
                open_pipe = false;
                return;
            }
            output.append(buf, size_t(n));
            if (output.size() > 2 * log_shown) output.erase(0, output.size() - log_shown);
            wait_ms = 0;
        }
    };
    const clock_type::time_point end = clock_type::now() + deadline;
    int status = 0;
    bool ended = false, killed = false;
    int lost = 0;
    for (;;) {
        take(int(poll_step.count()));
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        // EINTR is retried. Any other error ends the wait with the error kept for the message.
        if (r < 0 && errno != EINTR) {
            lost = errno;
            break;
        }
        if (clock_type::now() >= end) {
            // The negative pid signals the whole process group.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = true;
            break;
        }
    }
    // A last drain without waiting picks up what arrived after the final poll.
    take(0);
    close(out[0]);

    // Success needs a normal exit with code 0; a death by signal is reported as a failure.
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) return testing::AssertionSuccess();
    std::string how;
    if (killed) how = "did not end within " + seconds_text(deadline) + " (killed with what it started)";
    else if (!ended) how = "was lost (waitpid: " + std::string(std::strerror(lost)) + ")";
    else if (WIFEXITED(status)) how = "ended with exit code " + std::to_string(WEXITSTATUS(status));
    else how = "ended on signal " + std::to_string(WTERMSIG(status));
    if (output.size() > log_shown) output = "[...]\n" + output.substr(output.size() - log_shown);
    return testing::AssertionFailure() << "the tool " << command << " " << how << "; its output:\n"
                                       << (output.empty() ? std::string("(none)\n") : output);
}
