// x_server_run XVFB [--screen WxHxD] PROGRAM [ARG...]
// Runs PROGRAM on an X server of its own: Xvfb picks a free display number
// itself (-displayfd), so window tests started at the same moment never share
// or fight over one, and says it once it accepts connections. PROGRAM gets
// that display in DISPLAY; the server goes when PROGRAM ends, and both go
// when this process does. A hang-up, interrupt or terminate signal goes on to
// PROGRAM (one that comes while the server starts, once PROGRAM runs). The exit
// status is PROGRAM's (128 + a signal's number when one ended it); 125 when
// the server did not start. The screen is 1280x800x24 unless --screen names
// another.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Generous: a loaded two-core machine may take many seconds to start it.
constexpr std::chrono::seconds server_deadline{120};
constexpr int no_server = 125;

constexpr int quit_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The signals this process takes in turn rather than in a handler (which the
// thread sanitizer may hold back while a call is restarted): the quit
// signals it was not told to ignore, and a child's end.
sigset_t waited_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : quit_signals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&set, sig);
    }
    sigaddset(&set, SIGCHLD);
    return set;
}

// In a child: it ends with this process, however this process ends.
void end_with_parent(pid_t parent, int sig)
{
    prctl(PR_SET_PDEATHSIG, sig);
    if (getppid() != parent) _exit(126);
}

int status_code(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_all(FILE* f)
{
    std::string text;
    if (!f || std::fseek(f, 0, SEEK_SET) != 0) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

// Waits for the server to end, asking it to first when ask is set, and kills
// it if it has not within a while; its exit status, or -1 when killed.
int end_server(pid_t server, bool ask)
{
    if (ask) kill(server, SIGTERM);
    const clock_type::time_point end = clock_type::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(server, &status, WNOHANG) == 0) {
        if (clock_type::now() >= end) {
            kill(server, SIGKILL);
            waitpid(server, &status, 0);
            return -1;
        }
        poll(nullptr, 0, 20);
    }
    return status_code(status);
}

// The server's display number as it writes it to the pipe; closed when the
// pipe closed without one (the server ended), late when the deadline passed.
constexpr int closed = -1, late = -2;
int read_display(int fd)
{
    const clock_type::time_point end = clock_type::now() + server_deadline;
    std::string text;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock_type::now());
        if (left.count() <= 0) return late;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return late;
        if (ready < 0) return closed;
        char buf[32];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return closed;
        text.append(buf, size_t(n));
        const size_t line = text.find('\n');
        if (line != std::string::npos) {
            char* after = nullptr;
            const long number = std::strtol(text.c_str(), &after, 10);
            return after == text.c_str() + line && number >= 0 && number < 65536 ? int(number) : closed;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string screen = "1280x800x24";
    if (argc >= 4 && std::strcmp(argv[2], "--screen") == 0) {
        screen = argv[3];
        // What follows is the program and its arguments, as without the option.
        argv[3] = argv[1];
        argv += 2;
        argc -= 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: x_server_run XVFB [--screen WxHxD] PROGRAM [ARG...]\n");
        return 2;
    }
    const pid_t self = getpid();
    // From here a quit signal waits until the program runs, then goes on to
    // it; the children get the signal mask back as it was.
    std::signal(SIGCHLD, SIG_DFL);  // an ignored one would reap the program unseen
    const sigset_t waited = waited_signals();
    sigset_t mask;
    sigprocmask(SIG_BLOCK, &waited, &mask);

    int number_pipe[2];
    if (pipe2(number_pipe, O_CLOEXEC) != 0) {
        std::perror("x_server_run: pipe");
        return no_server;
    }
    // The server's messages, shown only when it does not start; an unnamed
    // file leaves nothing behind.
    FILE* server_log = std::tmpfile();

    const std::string fd_text = std::to_string(number_pipe[1]);
    const pid_t server = fork();
    if (server < 0) {
        std::perror("x_server_run: fork");
        return no_server;
    }
    if (server == 0) {
        end_with_parent(self, SIGTERM);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        fcntl(number_pipe[1], F_SETFD, 0);  // the server writes its number here
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 0);
        if (server_log) {
            dup2(fileno(server_log), 1);
            dup2(fileno(server_log), 2);
        }
        execl(argv[1], argv[1], "-displayfd", fd_text.c_str(), "-screen", "0", screen.c_str(),
              // A reset comes whenever the last client goes, and refuses
              // whoever connects meanwhile.
              "-noreset", "-nolisten", "tcp", static_cast<char*>(nullptr));
        std::fprintf(stderr, "couldn't start %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    close(number_pipe[1]);
    const int display = read_display(number_pipe[0]);
    close(number_pipe[0]);
    if (display < 0) {
        const int code = end_server(server, display == late);
        const std::string how =
            display == late ? "served no display within " + std::to_string(server_deadline.count()) + " s (stopped)"
            : code >= 0     ? "ended (exit code " + std::to_string(code) + ") before it served a display"
                            : "closed its display pipe without a number (killed)";
        std::fprintf(stderr, "x_server_run: %s %s; its messages:\n%s\n", argv[1], how.c_str(),
                     read_all(server_log).c_str());
        return no_server;
    }

    const std::string display_name = ":" + std::to_string(display);
    setenv("DISPLAY", display_name.c_str(), 1);
    // Windows go to this server only.
    unsetenv("WAYLAND_DISPLAY");

    const pid_t program = fork();
    if (program < 0) {
        std::perror("x_server_run: fork");
        end_server(server, true);
        return no_server;
    }
    if (program == 0) {
        end_with_parent(self, SIGKILL);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        if (server_log) std::fclose(server_log);
        execv(argv[2], argv + 2);
        std::fprintf(stderr, "x_server_run: couldn't start %s: %s\n", argv[2], std::strerror(errno));
        _exit(127);
    }

    // A quit signal, one that came meanwhile first, goes on to the program
    // until it is reaped, never after: its pid may be another's by then.
    int status = 1 << 8;
    for (;;) {
        siginfo_t info;
        const int sig = sigwaitinfo(&waited, &info);
        if (sig < 0) {
            if (errno == EINTR) continue;
            std::perror("x_server_run: sigwaitinfo");
            kill(program, SIGKILL);
            waitpid(program, nullptr, 0);
            break;
        }
        if (sig != SIGCHLD) {
            kill(program, sig);
            continue;
        }
        // The server's end comes here too; it is waited for below.
        const pid_t ended = waitpid(program, &status, WNOHANG);
        if (ended == program) break;
        if (ended < 0 && errno != EINTR) {
            std::perror("x_server_run: waitpid");
            status = 1 << 8;
            break;
        }
    }
    end_server(server, true);
    return status_code(status);
}
