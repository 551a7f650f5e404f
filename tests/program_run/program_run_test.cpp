// The waits of program_run on shell scripts standing in for the program: a
// sign shown, a program that never gets ready, one that ends first, and one
// that does not end; and own_process on a shell's background child. Deadlines
// are short here where nothing has to happen within them: the failures are
// the point.
#include "program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

class program_run_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fresh_test_folder("program_run");
    }
    void TearDown() override { fs::remove_all(folder); }

    program_launch_t script(const std::string& text) const
    {
        program_launch_t l;
        l.program = "/bin/sh";
        l.args = {"-c", text};
        l.folder = folder;
        return l;
    }

    std::string folder;
};

// A shell with entry in its environment that starts a sleeper in the
// background and says its pid at once, as a file picker's stand-in does, so
// the pid is often read while the sleeper is still inside its exec.
struct background_sleeper_t {
    pid_t shell = -1;
    pid_t sleeper = 0;
    int input = -1;

    explicit background_sleeper_t(const std::string& entry)
    {
        std::vector<std::string> env = environment_with({}, {entry});
        const std::vector<char*> envp = exec_list(env);
        std::vector<std::string> args = {"/bin/sh", "-c",
                                         "/bin/sleep 300 </dev/null >/dev/null & echo $!; read _; kill $!; wait"};
        const std::vector<char*> argv = exec_list(args);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        shell = fork();
        if (shell == 0) {
            // Its `kill $!` must end the sleeper however the test was started.
            start_with_default_signals();
            dup2(in[0], 0);
            dup2(out[1], 1);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        std::string said;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') said += c;
        close(out[0]);
        sleeper = pid_t(std::atol(said.c_str()));
    }
    ~background_sleeper_t() { end(); }
    // The shell ends its sleeper and itself; both are reaped on return.
    void end()
    {
        if (input >= 0) close(input);
        if (shell > 0) waitpid(shell, nullptr, 0);
        input = shell = -1;
    }
    background_sleeper_t(const background_sleeper_t&) = delete;
    background_sleeper_t& operator=(const background_sleeper_t&) = delete;
};

}  // namespace

TEST_F(program_run_test, waits_for_lines_and_files_then_sees_the_signal_end_it)
{
    program_run run(script("for i in 1 2 3; do echo \"tick $i\" >&2; done; : > made.txt; exec sleep 30"));
    ASSERT_TRUE(run.wait_for_text("tick", 3));
    ASSERT_TRUE(run.wait_for_file(folder + "/made.txt"));
    EXPECT_EQ(run.count("tick"), 3u);
    run.signal(SIGTERM);
    EXPECT_TRUE(run.exits_with(128 + SIGTERM));
}

TEST_F(program_run_test, a_program_that_never_gets_ready_fails_the_wait_with_its_log)
{
    program_run run(script("echo 'starting, but never done' >&2; exec sleep 30"));
    ASSERT_TRUE(run.wait_for_text("starting"));
    const testing::AssertionResult r = run.wait_for_text("ready\n", 1, 300ms);
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("did not show \"ready\n\" within 0.3 s"));
    EXPECT_THAT(r.message(), HasSubstr("starting, but never done"));
    // Nor does a window or file that never comes, or more lines.
    EXPECT_FALSE(run.wait_for_file(folder + "/never.txt", 100ms));
    EXPECT_FALSE(run.wait_for_more("starting", 1, 100ms));
}

TEST_F(program_run_test, a_program_that_ends_first_fails_at_once_with_its_code)
{
    program_run run(script("echo 'no set here' >&2; exit 3"));
    // The full deadline would be a minute: the end cuts it short.
    const testing::AssertionResult r = run.wait_for_text("ready");
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("ended (exit code 3) before it showed \"ready\""));
    EXPECT_THAT(r.message(), HasSubstr("no set here"));
    const testing::AssertionResult code = run.exits_with(0);
    EXPECT_FALSE(code);
    EXPECT_THAT(code.message(), HasSubstr("ended with exit code 3, not 0"));
    EXPECT_TRUE(run.exits_with(3));
}

TEST_F(program_run_test, a_program_that_does_not_end_is_killed_at_the_deadline)
{
    program_run run(script("echo 'looping' >&2; exec sleep 30"));
    ASSERT_TRUE(run.wait_for_text("looping"));
    const testing::AssertionResult r = run.exits_with(0, 200ms);
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("did not end within 0.2 s (killed)"));
    EXPECT_THAT(r.message(), HasSubstr("looping"));
}

TEST_F(program_run_test, each_run_sees_only_its_own_part_of_a_shared_log_and_its_environment)
{
    std::ofstream(folder + "/stderr.txt") << "an earlier run\n";
    program_launch_t l = script("echo \"run two $QN_A $QN_B\" >&2");
    l.env = {"QN_A=set"};
    l.env_drop = {"QN_B="};
    setenv("QN_B", "dropped", 1);
    setenv("QN_A", "overridden", 1);
    program_run run(l);
    unsetenv("QN_A");
    unsetenv("QN_B");
    ASSERT_TRUE(run.exits_with(0));
    EXPECT_EQ(run.log(), "run two set \n");
    EXPECT_EQ(run.count("run"), 1u);
}

TEST_F(program_run_test, a_program_that_cannot_start_says_so)
{
    program_launch_t l = script("");
    l.program = folder + "/not_there";
    program_run run(l);
    const testing::AssertionResult r = run.wait_for_text("ready");
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("couldn't start"));
}

TEST_F(program_run_test, stdout_goes_to_its_own_file_and_isolation_sets_the_environment)
{
    // What the caller's environment holds that an isolated run must not see;
    // the test's own values come back at the end.
    const char* names[] = {"QN_C", "SDL_VIDEODRIVER", "DISPLAY"};
    std::vector<std::optional<std::string>> kept;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        kept.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        setenv(n, n[0] == 'D' ? ":caller" : "caller", 1);
    }
    const struct {
        isolation_t isolation;
        const char* seen;
    } cases[] = {
        {isolation_t::none, "[caller][caller][:caller][x]"},
        {isolation_t::headless, "[][dummy][][]"},
        {isolation_t::on_display, "[][][:caller][]"},
    };
    std::ofstream(folder + "/stdout.txt") << "an earlier run\n";
    for (const auto& c : cases) {
        // [x] when PATH holds something.
        program_launch_t l = script("echo \"[$QN_C][$SDL_VIDEODRIVER][$DISPLAY][${PATH:+x}]\"; echo to the log >&2");
        l.out = "stdout.txt";
        l.isolation = c.isolation;
        program_run run(l);
        EXPECT_TRUE(run.exits_with(0));
        EXPECT_EQ(run.out(), std::string(c.seen) + "\n") << int(c.isolation);
        EXPECT_EQ(run.log(), "to the log\n");
    }
    for (size_t i = 0; i < kept.size(); i++) {
        if (kept[i]) setenv(names[i], kept[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
}

TEST(run_tool, succeeds_on_exit_zero_even_with_more_output_than_a_pipe_holds)
{
    EXPECT_TRUE(run_tool({"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' x; echo done >&2"}));
}

TEST(run_tool, a_failure_names_the_command_how_it_ended_and_its_output)
{
    const struct {
        std::vector<std::string> command;
        std::vector<std::string> said;
    } cases[] = {
        {{"/bin/sh", "-c", "echo 'no window named that'; echo 'on stderr' >&2; exit 3"},
         {"the tool /bin/sh -c", "ended with exit code 3", "no window named that", "on stderr"}},
        {{"qn_no_such_tool", "key", "F5"},
         {"the tool qn_no_such_tool key F5 ended with exit code 127", "couldn't start qn_no_such_tool"}},
        {{"/bin/sh", "-c", "echo 'about to die'; kill -KILL $$"}, {"ended on signal 9", "about to die"}},
    };
    for (const auto& c : cases) {
        const testing::AssertionResult r = run_tool(c.command);
        EXPECT_FALSE(r) << c.command[0];
        for (const std::string& s : c.said) EXPECT_THAT(r.message(), HasSubstr(s));
    }
}

// A tool that hangs fails at its deadline, and what it started goes with it.
// The deadline is the tool's time to start its child and say so, which a
// loaded two-core machine under the thread sanitizer must meet too: the
// test waits it out every time, but only a hang counts.
TEST(run_tool, a_hung_tool_is_killed_at_the_deadline_with_what_it_started)
{
    const testing::AssertionResult r =
        run_tool({"/bin/sh", "-c", "sleep 300 & echo \"child $!\"; wait"}, 10s);
    ASSERT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("did not end within 10.0 s (killed with what it started)"));
    const std::string said = r.message();
    const size_t at = said.find("\nchild ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string proc = "/proc/" + std::to_string(std::atol(said.c_str() + at + 7));
    // Killed, it is a zombie until its new parent reaps it, then gone.
    const auto dead = [&] {
        const std::string stat = read_file(proc + "/stat");
        const size_t close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && stat.compare(close, 4, ") Z ") == 0);
    };
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!dead() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(dead()) << proc << ": " << read_file(proc + "/stat");
}

// A process the test started is held even when it is looked at inside its
// exec, where its environment reads as empty for a moment; one whose
// environment names something else is not, and a held one is seen to end.
TEST(own_process, holds_its_own_process_while_it_starts_and_nothing_else)
{
    wait_for_own_children();
    const std::string entry = "QN_OWN_PROCESS_PROBE=" + std::to_string(getpid());
    constexpr int starts = 200;
    int missed = 0;
    for (int i = 0; i < starts; i++) {
        pid_t pid = 0;
        {
            background_sleeper_t started(entry);
            pid = started.sleeper;
            ASSERT_GT(pid, 0) << "start " << i;
            own_process sleeper(pid, entry);
            missed += !sleeper.held();
            if (!sleeper.held()) continue;
            EXPECT_FALSE(sleeper.ended()) << "start " << i;
            started.end();
            EXPECT_TRUE(sleeper.ended()) << "start " << i;
        }
        EXPECT_TRUE(process_ended(pid));
    }
    EXPECT_EQ(missed, 0) << "of " << starts << " sleepers of this test's, looked at as they started";

    background_sleeper_t other("QN_OWN_PROCESS_PROBE=another");
    ASSERT_GT(other.sleeper, 0);
    own_process not_ours(other.sleeper, entry);
    EXPECT_FALSE(not_ours.held());
    EXPECT_FALSE(process_ended(other.sleeper)) << "it was still running when it was refused";
}
