// x_server_run, which gives every window test an X server of its own: runs
// started at once get servers on different displays, each serving while its
// program runs and gone when it ends; the program's exit status comes back,
// a signal reaches it, even one sent as the run starts, and a server that
// does not start fails the run.
#include "program_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

namespace {

class x_servers_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(XVFB_PATH)) GTEST_SKIP() << "no Xvfb at " << XVFB_PATH;
        folder = fresh_test_folder("x_servers");
    }
    void TearDown() override { fs::remove_all(folder); }

    // x_server_run with the server given, running a shell script in sub (a
    // folder of its own under the test's).
    program_launch_t script(const std::string& sub, const std::string& text, const std::string& server = XVFB_PATH)
    {
        fs::create_directories(folder + "/" + sub);
        return launch_in(folder + "/" + sub, isolation_t::none, X_SERVER_RUN_PATH, {server, "/bin/sh", "-c", text});
    }

    // An executable script in the test's folder.
    std::string write_script(const std::string& name, const std::string& text)
    {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << text;
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string folder;
};

// The file is there within the deadline (a process that is ending writes it).
bool comes_within_deadline(const std::string& path)
{
    const auto end = std::chrono::steady_clock::now() + ready_deadline;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    return fs::exists(path);
}

// A connection to the server on display number n, as a client makes one
// before it says anything; -1 when nothing listens there.
int connect_to_display(int n)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const int length = std::snprintf(a.sun_path + 1, sizeof a.sun_path - 1, "/tmp/.X11-unix/X%d", n);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The server closed the connection (it ended) within the deadline.
bool closed_by_server(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) return false;
    char c;
    return read(fd, &c, 1) <= 0;
}

}  // namespace

TEST_F(x_servers_test, runs_started_at_once_get_servers_of_their_own)
{
    constexpr int runs = 6;
    std::vector<std::unique_ptr<program_run>> started;
    for (int i = 0; i < runs; i++)
        started.push_back(std::make_unique<program_run>(script(
            "run" + std::to_string(i),
            "echo \"display=$DISPLAY.\" >&2; while [ ! -e done ]; do sleep 0.05; done")));
    std::set<int> numbers;
    std::vector<int> connections;
    for (int i = 0; i < runs; i++) {
        program_run& run = *started[size_t(i)];
        ASSERT_TRUE(run.wait_for_text(".\n"));
        const std::string log = run.log();
        int n = -1;
        ASSERT_EQ(std::sscanf(log.c_str(), "display=:%d.", &n), 1) << log;
        numbers.insert(n);
        // An X server answers there while the program runs.
        const std::string name = ":" + std::to_string(n);
        Display* d = XOpenDisplay(name.c_str());
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(DisplayWidth(d, DefaultScreen(d)), 1280) << name;
        XCloseDisplay(d);
        connections.push_back(connect_to_display(n));
        ASSERT_GE(connections.back(), 0) << name;
    }
    EXPECT_EQ(numbers.size(), size_t(runs)) << "two runs shared a display";
    for (int i = 0; i < runs; i++) {
        std::ofstream(folder + "/run" + std::to_string(i) + "/done");
        EXPECT_TRUE(started[size_t(i)]->exits_with(0));
        // Its server went with it.
        EXPECT_TRUE(closed_by_server(connections[size_t(i)])) << i;
        close(connections[size_t(i)]);
    }
}

TEST_F(x_servers_test, the_program_status_comes_back_and_a_signal_reaches_it)
{
    program_run three(script("three", "exit 3"));
    EXPECT_TRUE(three.exits_with(3));
    program_run killed(script("killed", "kill -KILL $$"));
    EXPECT_TRUE(killed.exits_with(128 + SIGKILL));

    program_run trapped(
        script("trapped", "trap 'echo \"got TERM\" >&2; exit 7' TERM; echo ready >&2; while :; do sleep 0.05; done"));
    ASSERT_TRUE(trapped.wait_for_text("ready"));
    trapped.signal(SIGTERM);
    EXPECT_TRUE(trapped.exits_with(7));
    EXPECT_THAT(trapped.log(), HasSubstr("got TERM"));
}

TEST_F(x_servers_test, a_server_that_does_not_start_fails_the_run_with_its_messages)
{
    const struct {
        const char* server;
        const char* said;
    } cases[] = {
        {"/bin/false", "/bin/false ended (exit code 1) before it served a display"},
        {"/nonexistent/Xvfb", "couldn't start /nonexistent/Xvfb"},
    };
    for (const auto& c : cases) {
        program_run run(script(fs::path(c.server).filename().string(), "echo 'never here' >&2", c.server));
        EXPECT_TRUE(run.exits_with(125)) << c.server;
        EXPECT_THAT(run.log(), HasSubstr(c.said));
        EXPECT_THAT(run.log(), ::testing::Not(HasSubstr("never here")));
    }
}

// A terminate signal that comes as the run starts, before the program's pid
// is known, still ends the program and the server. The server here stands in
// for Xvfb: it says a display number at once and notes that it started and
// that it was asked to end. Either the caller sends the signal as soon as it
// started the run, or the server itself the moment it said its display, when
// x_server_run goes on to start the program. The moment is short, so each
// way is tried a number of times.
TEST_F(x_servers_test, a_terminate_signal_as_the_run_starts_ends_the_program_and_the_server)
{
    const struct {
        const char* name;
        const char* after_the_number;
    } ways[] = {
        {"by_the_caller", ""},
        {"by_the_server", "kill -TERM $PPID\n"},
    };
    constexpr int tries = 40;
    for (const auto& way : ways) {
        // Its arguments are Xvfb's: -displayfd N ...
        const std::string server = write_script(
            std::string("server_") + way.name,
            "echo $$ >server_started\n"
            "trap 'echo ended >server_ended; exit 0' TERM\n"
            "echo 99 >/proc/self/fd/$2\n" +
                std::string(way.after_the_number) + "while :; do sleep 0.05; done\n");
        for (int i = 0; i < tries; i++) {
            SCOPED_TRACE(std::string(way.name) + ", try " + std::to_string(i));
            const std::string sub = std::string(way.name) + std::to_string(i);
            program_run run(
                script(sub, "trap 'echo \"got TERM\" >&2; exit 7' TERM; echo started >&2; while :; do sleep 0.05; done",
                       server));
            if (*way.after_the_number == '\0') run.signal(SIGTERM);
            // The program's trap, or the signal's own action when it came
            // before the program set its trap (or started at all).
            const testing::AssertionResult trapped = run.exits_with(7);
            if (!trapped) {
                ASSERT_TRUE(run.exits_with(128 + SIGTERM)) << trapped.message();
                EXPECT_EQ(run.count("got TERM"), 0u);
            }
            // A server that started was asked to end.
            const std::string dir = folder + "/" + sub;
            if (fs::exists(dir + "/server_started")) {
                EXPECT_TRUE(comes_within_deadline(dir + "/server_ended"));
            }
            if (HasFailure()) return;
        }
    }
}
