// The ways a session ends around the running program, through the real
// program: the terminal it was started from is closed (the shell passes its
// hang-up on, and the kernel sends one more as the shell goes), a log-out
// sends terminate and hang-up together, and whatever reads its error stream
// goes away. Each time the run ends in order: both saves written, exit 0.
#include "headless_run.h"
#include "synth_program.h"
#include "terminal_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> set_args = {"--interp", "--arcade", "--scale", "1", "set"};

class hang_up : public headless_run {
protected:
    void SetUp() override
    {
        headless_run::SetUp();
        ASSERT_TRUE(synth::write_loose_files(synth::make_regions(), folder + "/set"));
    }
    void remove_saves()
    {
        for (const char* f : {"nvram.sav", "eeprom.sav"}) fs::remove(folder + "/set/" + f);
    }
    // Both images whole, nothing half-written beside them.
    void expect_saves(const std::string& what)
    {
        ASSERT_TRUE(fs::exists(folder + "/set/nvram.sav")) << what;
        EXPECT_EQ(fs::file_size(folder + "/set/nvram.sav"), 0x10000u) << what;
        ASSERT_TRUE(fs::exists(folder + "/set/eeprom.sav")) << what;
        EXPECT_EQ(fs::file_size(folder + "/set/eeprom.sav"), 128u) << what;
        for (const char* f : {"nvram.sav.tmp", "eeprom.sav.tmp"}) EXPECT_FALSE(fs::exists(folder + "/set/" + f)) << what;
    }
};

// The number of write calls the process has made.
long write_calls(pid_t pid)
{
    const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    const size_t at = io.find("syscw: ");
    return at == std::string::npos ? -1 : std::strtol(io.c_str() + at + 7, nullptr, 10);
}

}  // namespace

// The program started from a shell in a terminal, the terminal then closed:
// the shell passes its hang-up on to the program and ends, and the kernel
// sends the program a second one as the shell goes.
TEST_F(hang_up, closing_the_terminal_it_was_started_from_saves_and_exits_0)
{
    adopt_orphans adopt;  // the program outlives its shell
    terminal_run term(folder, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "QN_PERF=1"});
    if (!term.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(term.ready());
    std::string line = shell_word(QUORREN_PATH);
    for (const std::string& a : set_args) line += " " + a;
    term.type(line + "\n");
    // Its timing lines show on the terminal once the frame loop runs.
    ASSERT_TRUE(term.wait_for_text("pictures/s"));
    const pid_t program = term.foreground();
    ASSERT_GT(program, 0);
    ASSERT_NE(program, term.shell());
    ASSERT_EQ(fs::canonical("/proc/" + std::to_string(program) + "/exe"), fs::canonical(QUORREN_PATH));

    remove_saves();  // none yet; any found later were written on the way out
    term.hang_up();
    int shell_status = 0;
    ASSERT_TRUE(term.shell_ended(&shell_status));
    EXPECT_TRUE(WIFSIGNALED(shell_status) && WTERMSIG(shell_status) == SIGHUP) << "shell status " << shell_status;
    ASSERT_TRUE(child_exits_with(program, 0)) << term.shown();
    expect_saves("terminal closed");
}

// Whether sig is set aside (ignored) in the process.
bool ignores(pid_t pid, int sig)
{
    const unsigned long long ignored = signal_mask(pid, "SigIgn");
    return ignored != ~0ull && (ignored >> (sig - 1) & 1) != 0;
}

// Under nohup the program starts with hang-ups set aside, so that it outlives
// the terminal: closing that terminal leaves it playing, and a terminate
// later still ends it in order.
TEST_F(hang_up, under_nohup_closing_the_terminal_leaves_it_running)
{
    adopt_orphans adopt;
    terminal_run term(folder, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "QN_PERF=1"});
    if (!term.started()) GTEST_SKIP() << "no pseudo-terminal can be had here";
    ASSERT_TRUE(term.ready());
    std::string line = "nohup " + shell_word(QUORREN_PATH);
    for (const std::string& a : set_args) line += " " + a;
    term.type(line + " > run.txt 2>&1 & echo \"started: $!.\"\n");
    ASSERT_TRUE(term.wait_for_text("started: ", 2));
    const std::string shown = term.shown();
    const size_t at = shown.rfind("started: ") + 9;
    const pid_t program = pid_t(std::atoi(shown.c_str() + at));
    ASSERT_GT(program, 0) << shown;
    const auto timing_lines = [&] { return occurrences(read_file(folder + "/run.txt"), "pictures/s"); };
    const auto wait_for_lines = [&](size_t n, const char* what) {
        const auto end = std::chrono::steady_clock::now() + ready_deadline;
        while (timing_lines() < n) {
            if (process_ended(program)) return testing::AssertionFailure() << what << ": the program ended\n"
                                                                            << read_file(folder + "/run.txt");
            if (std::chrono::steady_clock::now() >= end)
                return testing::AssertionFailure() << what << ": no timing line within the deadline\n"
                                                   << read_file(folder + "/run.txt");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return testing::AssertionSuccess();
    };
    ASSERT_TRUE(wait_for_lines(1, "the frame loop running"));
    EXPECT_TRUE(ignores(program, SIGHUP));

    remove_saves();
    term.hang_up();
    int shell_status = 0;
    ASSERT_TRUE(term.shell_ended(&shell_status));
    // Two more timing lines, each a couple of seconds of play after the hang-up.
    ASSERT_TRUE(wait_for_lines(timing_lines() + 2, "after the terminal closed"));
    ASSERT_EQ(kill(program, SIGTERM), 0);
    ASSERT_TRUE(child_exits_with(program, 0)) << read_file(folder + "/run.txt");
    expect_saves("terminate after the hang-up");
}

// A quit signal set aside when the program starts stays aside (a hang-up
// under nohup, an interrupt for a game a script started with `&`), however
// often it comes; the others still end the run in order.
TEST_F(hang_up, a_signal_set_aside_at_start_stays_aside)
{
    const struct {
        const char* what;
        int ignored;
    } cases[] = {
        {"nohup", SIGHUP},
        {"started in the background by a script", SIGINT},
    };
    for (const auto& c : cases) {
        program_launch_t l = launch_in(folder, isolation_t::headless, QUORREN_PATH, set_args, {"QN_PERF=1"});
        l.ignored_signals = {c.ignored};
        proc = std::make_unique<program_run>(l);
        program_run& run = *proc;
        ASSERT_TRUE(run.wait_for_text("pictures/s")) << c.what;
        EXPECT_TRUE(ignores(run.pid(), c.ignored)) << c.what;
        remove_saves();
        run.signal(c.ignored);
        run.signal(c.ignored);
        // Still playing: two more timing lines, a couple of seconds each.
        ASSERT_TRUE(run.wait_for_more("pictures/s", 2)) << c.what;
        run.signal(SIGTERM);
        ASSERT_TRUE(run.exits_with(0)) << c.what;
        expect_saves(c.what);
    }
}

// A launcher that blocked the quit signals around its fork and never
// unblocked them passes the mask on; the program unblocks them, so a
// terminate (a log-out's, a kill's) still ends the run in order.
TEST_F(hang_up, signals_blocked_at_start_still_end_the_run)
{
    program_launch_t l = launch_in(folder, isolation_t::headless, QUORREN_PATH, set_args, {"QN_PERF=1"});
    l.blocked_signals = {SIGHUP, SIGINT, SIGTERM};
    proc = std::make_unique<program_run>(l);
    program_run& run = *proc;
    ASSERT_TRUE(run.wait_for_text("pictures/s"));
    const unsigned long long quit = 1ull << (SIGHUP - 1) | 1ull << (SIGINT - 1) | 1ull << (SIGTERM - 1);
    EXPECT_EQ(signal_mask(run.pid(), "SigBlk") & quit, 0u);
    remove_saves();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0));
    expect_saves("terminate, blocked at start");
}

// Signals that come together are one request to end, whatever their kinds:
// a log-out sends terminate and then hang-up, a closing terminal two
// hang-ups, and Ctrl+C pressed twice in a moment two interrupts.
TEST_F(hang_up, signals_sent_together_end_the_run_in_order)
{
    const struct {
        const char* what;
        int first, second;
    } cases[] = {
        {"log-out", SIGTERM, SIGHUP},
        {"terminal closed", SIGHUP, SIGHUP},
        {"hang-up, then terminate", SIGHUP, SIGTERM},
        {"interrupt twice", SIGINT, SIGINT},
    };
    for (const auto& c : cases) {
        program_run& run = start({"QN_PERF=1"}, set_args);
        ASSERT_TRUE(run.wait_for_text("pictures/s")) << c.what;
        remove_saves();
        run.signal(c.first);
        run.signal(c.second);
        ASSERT_TRUE(run.exits_with(0)) << c.what;
        expect_saves(c.what);
    }
}

// The error stream into a pipe whose reader goes away while the game runs
// (a pager quit, `| head`): the program's next message can't be written,
// and the run goes on to an orderly end.
TEST_F(hang_up, a_closed_error_stream_leaves_the_run_and_its_saves)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    program_launch_t l = launch_in(folder, isolation_t::headless, QUORREN_PATH, set_args, {"QN_PERF=1"});
    l.error_fd = fds[1];
    proc = std::make_unique<program_run>(l);
    program_run& run = *proc;
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string said;
    ASSERT_TRUE(run.wait_for("its first timing line", [&] {
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
        return said.find("pictures/s") != std::string::npos;
    }));
    close(fds[0]);
    // Without QN_PERF the frame loop writes nothing: the next write call is
    // its next timing line, into the pipe that has no reader now.
    const long before = write_calls(run.pid());
    if (before < 0) GTEST_SKIP() << "the program's count of write calls can't be read here (/proc/PID/io)";
    ASSERT_TRUE(run.wait_for("another message written", [&] { return write_calls(run.pid()) > before; }));
    remove_saves();
    run.signal(SIGTERM);
    ASSERT_TRUE(run.exits_with(0)) << said;
    expect_saves("closed error stream");
}
