// Quit signals that come while the program starts, or while it is already on
// its way out, through the real program. To catch it at a known point the
// program's error stream is a full pipe: its first line waits in write() until
// the test reads, which is where start-up stands when the signal comes (and
// what a stuck shutdown looks like).
#include "headless_run.h"
#include "quit_signals.h"
#include "synth_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A pipe for the program's error stream, filled before the program starts.
class stalled_stream_t {
public:
    stalled_stream_t()
    {
        if (::pipe2(m_fds, O_CLOEXEC) != 0) return;
        ::fcntl(m_fds[1], F_SETPIPE_SZ, 4096);
        // Filled without waiting, then back to blocking writes, which the
        // program's stream shares.
        const int flags = ::fcntl(m_fds[1], F_GETFL);
        ::fcntl(m_fds[1], F_SETFL, flags | O_NONBLOCK);
        const std::string block(512, '.');
        while (::write(m_fds[1], block.data(), block.size()) > 0) m_filled += block.size();
        ::fcntl(m_fds[1], F_SETFL, flags);
    }
    ~stalled_stream_t()
    {
        for (int fd : m_fds)
            if (fd >= 0) ::close(fd);
    }
    bool ready() const { return m_fds[0] >= 0 && m_filled > 0; }
    int write_end() const { return m_fds[1]; }
    // The program holds the write end now.
    void hand_over()
    {
        ::close(m_fds[1]);
        m_fds[1] = -1;
    }
    // Everything after the filling, up to the end of the stream (or the deadline).
    std::string drain(std::chrono::milliseconds deadline = ready_deadline)
    {
        std::string all;
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_fds[0], POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::read(m_fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            all.append(buffer, size_t(n));
        }
        return all.size() > m_filled ? all.substr(m_filled) : std::string();
    }

private:
    int m_fds[2] = {-1, -1};
    size_t m_filled = 0;
};

std::string proc_file(pid_t pid, const std::string& name) { return read_file("/proc/" + std::to_string(pid) + "/" + name); }

// The call the program's main thread is in, as /proc/PID/syscall gives it
// (its number and arguments, or "running"). Reading that file takes the
// kernel's support and ptrace access to the program, which a machine may
// deny (for a program run from a file the caller can't read, say); then why
// says so, and the text is empty.
std::string current_call(pid_t pid, std::string* why = nullptr)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char text[256];
    const ssize_t n = fd < 0 ? -1 : ::read(fd, text, sizeof text);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (n >= 0) return std::string(text, size_t(n));
    // A program that is gone says nothing of the machine.
    if (why && fs::exists("/proc/" + std::to_string(pid)))
        *why = path + ", which shows where the program waits, can't be read here (" + std::strerror(error) +
               "): it takes the kernel's support and ptrace access to the program";
    return "";
}

// The program's main thread waits in write() on its error stream (x86-64's
// write is call 1; the stream is descriptor 2).
bool waits_writing_its_error_stream(pid_t pid, std::string* why = nullptr)
{
    return current_call(pid, why).rfind("1 0x2 ", 0) == 0;
}

// No signal waits for the program any more (shared or its main thread's).
bool nothing_pending(pid_t pid)
{
    const std::string status = proc_file(pid, "status");
    for (const char* field : {"\nSigPnd:\t", "\nShdPnd:\t"}) {
        const size_t at = status.find(field);
        if (at == std::string::npos) return false;
        if (std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16) != 0) return false;
    }
    return true;
}

class quit_signal : public headless_run {
protected:
    // The synthetic set in set/, started with the stalled error stream, and
    // waiting in its first line; unless the machine can't show where the
    // program waits, which unwatchable then says (the test skips).
    program_run& start_stalled(stalled_stream_t& stream, const std::vector<std::string>& env)
    {
#if !defined(__x86_64__)
        unwatchable = "where the program waits is known by x86-64's system call numbers";
#endif
        EXPECT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
        program_launch_t l = launch_in(folder, isolation_t::headless, QUORREN_PATH,
                                       {"--interp", "--scale", "1", "set"}, env);
        l.error_fd = stream.write_end();
        proc = std::make_unique<program_run>(l);
        stream.hand_over();
        // A file that can't be read would never show it: no use waiting.
        EXPECT_TRUE(proc->wait_for("its first line waiting to be written", [&] {
            return !unwatchable.empty() || waits_writing_its_error_stream(proc->pid(), &unwatchable);
        }));
        return *proc;
    }
    // The same, with a binding that names no key: its first line is said
    // before the board is built, while the program has one thread, so a
    // signal can only be taken there.
    program_run& start_stalled_on_one_thread(stalled_stream_t& stream)
    {
        fs::create_directories(folder + "/set");
        std::ofstream(folder + "/set/settings.ini") << "p1_key_kick = NoSuchKey\n";
        return start_stalled(stream, {});
    }
    // The signals sent so far taken, and the program waiting in the same write again.
    bool taken_and_waiting_again() { return nothing_pending(proc->pid()) && waits_writing_its_error_stream(proc->pid()); }
    std::string unwatchable;
    void expect_nothing_written()
    {
        for (const char* f : {"nvram.sav", "eeprom.sav", "nvram.sav.tmp", "eeprom.sav.tmp", "settings.ini.tmp"})
            EXPECT_FALSE(fs::exists(folder + "/set/" + f)) << f;
        EXPECT_FALSE(fs::exists(folder + "/build/host_last.png"));
    }
};

}  // namespace

// A terminate signal while the program starts ends start-up at its next step:
// exit code 0, and no save from a board the player never saw.
TEST_F(quit_signal, during_start_up_ends_it_with_nothing_written)
{
    stalled_stream_t stream;
    ASSERT_TRUE(stream.ready());
    program_run& run = start_stalled(stream, {"QN_PERF=1"});
    if (!unwatchable.empty()) GTEST_SKIP() << unwatchable;
    ASSERT_FALSE(HasFailure());
    run.signal(SIGTERM);
    const std::string said = stream.drain();
    ASSERT_TRUE(run.exits_with(0)) << said;
    EXPECT_NE(said.find("quit during start-up: the game didn't start and nothing was saved\n"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("pictures/s"), std::string::npos) << said;  // the frame loop never ran
    expect_nothing_written();
}

// A second signal soon after the first, while the way out is stuck, is the
// same request (a session that ends sends its signals together): the program
// stays, and ends in order once its way out is free again.
TEST_F(quit_signal, a_second_one_soon_after_is_the_same_request)
{
#if QN_TSAN
    GTEST_SKIP() << "a program stuck in a write never runs its signal handlers under the thread sanitizer";
#endif
    const struct {
        const char* what;
        int first, second;
    } cases[] = {
        {"interrupt after terminate", SIGTERM, SIGINT},
        {"Ctrl+C twice", SIGINT, SIGINT},
        {"terminate after hang-up", SIGHUP, SIGTERM},
    };
    for (const auto& c : cases) {
        stalled_stream_t stream;
        ASSERT_TRUE(stream.ready());
        program_run& run = start_stalled_on_one_thread(stream);
        if (!unwatchable.empty()) GTEST_SKIP() << unwatchable;
        ASSERT_FALSE(HasFailure()) << c.what;
        const auto taken_again = [&] { return taken_and_waiting_again(); };
        run.signal(c.first);
        ASSERT_TRUE(run.wait_for("the first signal taken", taken_again)) << c.what;
        // Well inside the moment, and yet not so soon that the two merge
        // into one pending signal or reach the handler together.
        const auto taken = std::chrono::steady_clock::now();
        ASSERT_TRUE(run.wait_for("a fifth of the moment past",
                                 [&] { return std::chrono::steady_clock::now() > taken + quit_signals_together / 5; }))
            << c.what;
        run.signal(c.second);
        ASSERT_TRUE(run.wait_for("the second signal taken, the program still there", taken_again)) << c.what;
        const std::string said = stream.drain();
        ASSERT_TRUE(run.exits_with(0)) << c.what << "\n" << said;
        EXPECT_NE(said.find("quit during start-up: the game didn't start and nothing was saved\n"), std::string::npos)
            << c.what << "\n" << said;
        expect_nothing_written();
    }
}

// Once a quit signal has come, the program is on its way out; when that way
// is stuck (here: its error stream), a second signal ends it at once by the
// signal's own default action.
TEST_F(quit_signal, a_second_one_ends_a_stuck_program_at_once)
{
#if QN_TSAN
    // The thread sanitizer runs a handler only once the interrupted call
    // returns, and a write restarted by SA_RESTART never does here.
    GTEST_SKIP() << "a program stuck in a write never runs its signal handlers under the thread sanitizer";
#endif
    stalled_stream_t stream;
    ASSERT_TRUE(stream.ready());
    program_run& run = start_stalled_on_one_thread(stream);
    if (!unwatchable.empty()) GTEST_SKIP() << unwatchable;
    ASSERT_FALSE(HasFailure());
    run.signal(SIGTERM);
    ASSERT_TRUE(run.wait_for("the first signal taken", [&] { return taken_and_waiting_again(); }));
    // A second one in the same moment would count as the same request.
    const auto taken = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.wait_for("the first signal's moment past",
                             [&] { return std::chrono::steady_clock::now() > taken + quit_signals_together; }));
    run.signal(SIGINT);
    ASSERT_TRUE(run.exits_with(128 + SIGINT));
    expect_nothing_written();
}
