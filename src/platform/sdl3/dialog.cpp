// Message boxes, and the open-file dialog through zenity.
//
// zenity is started directly with an argument vector, never through a shell, so
// nothing in a filter, a location or a chosen path is interpreted. It is forked
// by hand rather than spawned: it must ask to end with the program before it
// runs, which posix_spawn has no step for.
#include "bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

extern char** environ;

namespace qn_sdl3 {

namespace {

// The non-empty parts of text between separators.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos) end = text.size();
        if (end > at) parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

// The first executable zenity in an absolute folder of PATH; "" when none.
std::string find_zenity()
{
    const char* path = std::getenv("PATH");
    for (const std::string& folder : split(path ? path : "/usr/local/bin:/usr/bin:/bin", ':')) {
        if (folder[0] != '/') continue; // never the working folder
        const std::string candidate = folder + "/zenity";
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// "zip;ZIP" -> "*.zip *.ZIP"; "*" stays.
std::string zenity_patterns(const char* pattern)
{
    std::string out;
    for (const std::string& part : split(pattern ? pattern : "*", ';')) {
        if (!out.empty()) out += ' ';
        out += part == "*" ? part : "*." + part;
    }
    return out.empty() ? "*" : out;
}

struct dialog_job {
    SDL_DialogFileCallback callback;
    void* userdata;
    std::string program;
    std::vector<std::string> args;
    bool allow_many;
    int id = 0;
};

// Every dialog asked for and not yet reported, so that qn_close_file_dialogs
// can reach its picker. Only the dialog's own thread signals the picker, and
// only before it has reaped it, so a signal never reaches a reused pid.
struct open_picker {
    bool closing = false;  // the program asked for it to close
};

struct picker_list {
    std::mutex lock;
    std::map<int, open_picker> open;
    int next_id = 1;
};

picker_list& pickers()
{
    static picker_list list;
    return list;
}

bool closing(int id)
{
    picker_list& list = pickers();
    std::lock_guard<std::mutex> hold(list.lock);
    const auto it = list.open.find(id);
    return it != list.open.end() && it->second.closing;
}

void forget_picker(int id)
{
    picker_list& list = pickers();
    std::lock_guard<std::mutex> hold(list.lock);
    list.open.erase(id);
}

// A picker asked to close gets a terminate signal to its process group, and
// a kill when it is still there a while later.
constexpr std::chrono::seconds close_grace{2};
constexpr int picker_closed = -2;

// One descriptor, closed when it goes out of scope.
class owned_fd {
public:
    explicit owned_fd(int fd = -1) : m_fd(fd) {}
    ~owned_fd() { reset(); }
    owned_fd(const owned_fd&) = delete;
    owned_fd& operator=(const owned_fd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// In the child: fd as the standard descriptor target. The pipe may already
// have that number (the program started with it closed), where dup2 would
// do nothing and leave it to close at the exec.
bool place(int fd, int target)
{
    if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_picker(pid_t parent, const char* program, char* const* argv, int out_fd,
                                int report_fd)
{
    // A group of its own: a terminal's Ctrl+C or hang-up reaches the program,
    // which closes the picker, and the picker's own children go with it.
    setpgid(0, 0);
    // It ends with the program, however the program ends (killed too). The
    // signal comes when the thread that forked ends, and that thread waits
    // for the picker. The program may have gone before the request was made.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // As any program starts: the dialog thread's blocked signals and the
    // program's own dispositions (SIGPIPE ignored) are not the picker's.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Stdout first: the pipe may be on 2 and would be lost under /dev/null.
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0 && place(out_fd, 1) && place(null_fd, 0) && place(null_fd, 2))
        execve(program, argv, environ);
    const int err = errno;
    if (write(report_fd, &err, sizeof err) < 0) _exit(127);
    _exit(127);
}

// Runs the picker, returns its exit status (-1 when it could not run,
// picker_closed when the program closed it) and its output.
int run_picker(const dialog_job& job, std::string* output)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(errno));
        return -1;
    }
    owned_fd out_read(fds[0]), out_write(fds[1]);
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(errno));
        return -1;
    }
    owned_fd report_read(fds[0]), report_write(fds[1]);
    std::vector<std::string> words = job.args;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t child = -1;
    int fork_error = 0;
    bool forked = false;
    {
        // Started under the lock: a close asked for before this stops the
        // start, one asked for after it is seen by the wait below.
        picker_list& list = pickers();
        std::lock_guard<std::mutex> hold(list.lock);
        const auto it = list.open.find(job.id);
        if (it != list.open.end() && !it->second.closing) {
            forked = true;
            child = fork();
            if (child == 0)
                become_picker(parent, job.program.c_str(), argv.data(), out_write.get(),
                              report_write.get());
            fork_error = errno;
        }
    }
    out_write.reset();
    report_write.reset();
    if (child < 0) {
        if (!forked) return picker_closed; // closed before it started
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(fork_error));
        return -1;
    }
    setpgid(child, child); // either side may get there first
    // The report pipe closes at the exec; an error number comes when it failed.
    int exec_error = 0;
    ssize_t got;
    while ((got = read(report_read.get(), &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
    }
    report_read.reset();
    if (got > 0) out_read.reset();

    // The picker's end is seen without reaping it, so that its pid and group
    // stay its own while it may still be signalled: its answer is read to
    // the end first, as it may have written and ended between two looks.
    using clock = std::chrono::steady_clock;
    bool picker_ended = false, lost = false;
    clock::time_point ended_at;
    bool terminated = false;
    clock::time_point terminated_at;
    for (;;) {
        if (out_read.get() >= 0) {
            pollfd p{out_read.get(), POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t n = read(out_read.get(), buffer, sizeof buffer);
                if (n > 0) output->append(buffer, size_t(n));
                else if (n == 0 || errno != EINTR) out_read.reset();
            }
        } else {
            poll(nullptr, 0, 100);
        }
        if (!picker_ended) {
            siginfo_t info{};
            if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                if (info.si_pid == child) {
                    picker_ended = true;
                    ended_at = clock::now();
                }
            } else if (errno != EINTR) {
                SDL_SetError("Lost the file picker: %s", std::strerror(errno));
                lost = true;
                break;
            }
        }
        const bool closed = closing(job.id);
        if (picker_ended) {
            if (out_read.get() < 0) break;
            // Something the picker started still holds the pipe: end it and
            // take what came, rather than wait for an end that may never come.
            if (closed || clock::now() - ended_at > close_grace) {
                kill(-child, SIGKILL);
                break;
            }
        } else if (closed) {
            if (!terminated) {
                kill(-child, SIGTERM);
                terminated = true;
                terminated_at = clock::now();
            } else if (clock::now() - terminated_at > close_grace) {
                kill(-child, SIGKILL);
            }
        }
    }
    out_read.reset();
    int status = -1;
    if (!lost) {
        pid_t reaped;
        while ((reaped = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped != child) {
            SDL_SetError("Lost the file picker: %s", std::strerror(errno));
            status = -1;
        }
    }
    if (closing(job.id)) return picker_closed;
    if (got > 0) {
        SDL_SetError("Couldn't start the file picker: %s", std::strerror(exec_error));
        return -1;
    }
    if (status < 0) return -1;
    if (!WIFEXITED(status)) {
        SDL_SetError("The file picker ended abnormally");
        return -1;
    }
    return WEXITSTATUS(status);
}

int dialog_thread(void* data)
{
    // Freed before the callback runs: the program may end as soon as it has.
    std::unique_ptr<dialog_job> job(static_cast<dialog_job*>(data));
    const SDL_DialogFileCallback callback = job->callback;
    void* const userdata = job->userdata;
    const bool allow_many = job->allow_many;
    const int id = job->id;
    std::string output;
    const int status = run_picker(*job, &output);
    job.reset();
    forget_picker(id);
    if (status == picker_closed) {
        const char* none[] = {nullptr}; // as a cancel: the program is on its way out
        callback(userdata, none, -1);
    } else if (status == 0) {
        // One path a line; the last line's newline is zenity's own.
        if (!output.empty() && output.back() == '\n') output.pop_back();
        std::vector<std::string> paths;
        if (allow_many) paths = split(output, '\n');
        else if (!output.empty()) paths.push_back(output);
        std::vector<const char*> list;
        for (const std::string& p : paths) list.push_back(p.c_str());
        list.push_back(nullptr);
        callback(userdata, list.data(), -1);
    } else if (status == 1) {
        const char* none[] = {nullptr}; // cancelled
        callback(userdata, none, -1);
    } else {
        if (status > 1) SDL_SetError("The file picker failed (exit status %d)", status);
        callback(userdata, nullptr, -1);
    }
    return 0;
}

} // namespace

bool SDL_ShowSimpleMessageBox(SDL_MessageBoxFlags flags, const char* title, const char* message,
                              SDL_Window* window)
{
    // Without a display SDL2 falls back to a zenity that cannot open one, and
    // then reports the box as shown.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return SDL_SetError("No display to show a message box on");
    Uint32 kind = ::SDL_MESSAGEBOX_INFORMATION;
    if (flags & SDL_MESSAGEBOX_ERROR) kind = ::SDL_MESSAGEBOX_ERROR;
    else if (flags & SDL_MESSAGEBOX_WARNING) kind = ::SDL_MESSAGEBOX_WARNING;
    return bridge::ok(::SDL_ShowSimpleMessageBox(kind, title ? title : "", message ? message : "",
                                                 window ? window->native : nullptr));
}

bool qn_file_dialog_available() { return !find_zenity().empty(); }

void qn_close_file_dialogs()
{
    picker_list& list = pickers();
    std::lock_guard<std::mutex> hold(list.lock);
    for (auto& [id, picker] : list.open) picker.closing = true;
}

void SDL_ShowOpenFileDialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                            const SDL_DialogFileFilter* filters, int nfilters,
                            const char* default_location, bool allow_many)
{
    (void)window;
    if (!callback) return;
    const std::string program = find_zenity();
    if (program.empty()) {
        SDL_SetError("no picker: zenity is not installed");
        callback(userdata, nullptr, -1);
        return;
    }
    auto* job = new dialog_job{callback, userdata, program, {"zenity", "--file-selection"}, allow_many};
    {
        picker_list& list = pickers();
        std::lock_guard<std::mutex> hold(list.lock);
        job->id = list.next_id++;
        list.open[job->id] = open_picker{};
    }
    if (allow_many) {
        job->args.push_back("--multiple");
        job->args.push_back("--separator=\n");
    }
    if (default_location && *default_location)
        job->args.push_back(std::string("--filename=") + default_location);
    for (int i = 0; filters && i < nfilters; ++i)
        job->args.push_back(std::string("--file-filter=") + (filters[i].name ? filters[i].name : "") +
                            " | " + zenity_patterns(filters[i].pattern));
    // An SDL thread, so that SDL2 frees its per-thread error text when it ends.
    const int id = job->id;
    ::SDL_Thread* thread = ::SDL_CreateThread(dialog_thread, "file dialog", job);
    if (!thread) {
        delete job;
        forget_picker(id);
        callback(userdata, nullptr, -1);
        return;
    }
    ::SDL_DetachThread(thread);
}

} // namespace qn_sdl3
