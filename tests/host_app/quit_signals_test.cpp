// The quit signals' handler on its own, in a child process each: the first
// signal only asks the program to end; a hang-up never does more; an
// interrupt or terminate ends the process by its default action once the end
// began longer ago than the time within which signals count as one request.
// Each child runs with that time 0 (every later signal is late) or an hour
// (every later one comes together with the first).
#include "quit_signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int survived = 7;

// The handlers as in a program started with no quit signal set aside, however
// the tests themselves were started (nohup, say).
void catch_quit_signals_from_defaults(std::chrono::nanoseconds together)
{
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) std::signal(sig, SIG_DFL);
    catch_quit_signals(together);
}

TEST(quit_signals, a_hang_up_only_ever_asks)
{
    for (const int first : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                catch_quit_signals_from_defaults(0ns);
                if (quit_signal_caught()) std::_Exit(3);
                std::raise(first);
                if (!quit_signal_caught()) std::_Exit(4);
                std::raise(SIGHUP);
                note_quitting();
                std::raise(SIGHUP);
                std::_Exit(survived);
            },
            testing::ExitedWithCode(survived), "")
            << first;
    }
}

TEST(quit_signals, a_later_interrupt_or_terminate_ends_the_process)
{
    for (const int first : {SIGHUP, SIGINT, SIGTERM})
        for (const int second : {SIGINT, SIGTERM}) {
            EXPECT_EXIT(
                {
                    catch_quit_signals_from_defaults(0ns);
                    std::raise(first);
                    if (!quit_signal_caught()) std::_Exit(4);
                    std::raise(second);
                    std::_Exit(survived);
                },
                testing::KilledBySignal(second), "")
                << first << " then " << second;
        }
}

TEST(quit_signals, signals_that_come_together_are_one_request)
{
    for (const int first : {SIGHUP, SIGINT, SIGTERM})
        for (const int second : {SIGINT, SIGTERM}) {
            EXPECT_EXIT(
                {
                    catch_quit_signals_from_defaults(1h);
                    std::raise(first);
                    std::raise(second);
                    std::raise(second);
                    if (!quit_signal_caught()) std::_Exit(4);
                    std::_Exit(survived);
                },
                testing::ExitedWithCode(survived), "")
                << first << " then " << second;
        }
}

// The frame loop's end begins the end as a first signal does.
TEST(quit_signals, once_the_run_is_ending_an_interrupt_ends_the_process)
{
    EXPECT_EXIT(
        {
            catch_quit_signals_from_defaults(0ns);
            note_quitting();
            std::raise(SIGINT);
            std::_Exit(survived);
        },
        testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(
        {
            catch_quit_signals_from_defaults(1h);
            note_quitting();
            std::raise(SIGTERM);
            if (!quit_signal_caught()) std::_Exit(4);
            std::_Exit(survived);
        },
        testing::ExitedWithCode(survived), "");
}

// A quit signal set aside by whoever started the program (nohup, a script
// starting it in the background) stays aside; the others are still caught.
TEST(quit_signals, one_ignored_at_start_stays_ignored)
{
    for (const int ignored : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                for (const int sig : {SIGHUP, SIGINT, SIGTERM}) std::signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
                catch_quit_signals(0ns);
                struct sigaction now {};
                if (sigaction(ignored, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) std::_Exit(3);
                std::raise(ignored);
                std::raise(ignored);
                if (quit_signal_caught()) std::_Exit(4);
                // Another one is still taken as a request to end.
                std::raise(ignored == SIGHUP ? SIGTERM : SIGHUP);
                if (!quit_signal_caught()) std::_Exit(5);
                std::raise(ignored);
                std::_Exit(survived);
            },
            testing::ExitedWithCode(survived), "")
            << ignored;
    }
}

// Quit signals blocked by whoever started the program are unblocked (a
// terminate would wait for ever), and an ignored SIGCHLD goes back to its
// default (the kernel would reap children unseen).
TEST(quit_signals, blocked_quit_signals_and_ignored_child_ends_are_undone)
{
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                sigset_t quit;
                sigemptyset(&quit);
                for (const int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&quit, s);
                sigprocmask(SIG_BLOCK, &quit, nullptr);
                std::signal(SIGCHLD, SIG_IGN);
                catch_quit_signals_from_defaults(1h);
                sigset_t now;
                sigprocmask(SIG_BLOCK, nullptr, &now);
                for (const int s : {SIGHUP, SIGINT, SIGTERM})
                    if (sigismember(&now, s)) std::_Exit(3);
                // kill, not raise: sent to the process, as from outside.
                kill(getpid(), sig);
                if (!quit_signal_caught()) std::_Exit(4);
                const pid_t child = fork();
                if (child == 0) std::_Exit(0);
                int status = -1;
                if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) std::_Exit(5);
                std::_Exit(survived);
            },
            testing::ExitedWithCode(survived), "")
            << sig << " (exit 3: still blocked, 4: not caught, 5: the child reaped unseen)";
    }
}

// A write to a pipe with no reader fails with EPIPE and nothing more.
TEST(quit_signals, a_pipe_without_a_reader_fails_the_write)
{
    EXPECT_EXIT(
        {
            catch_quit_signals();
            int fds[2];
            if (pipe(fds) != 0) std::_Exit(3);
            close(fds[0]);
            if (write(fds[1], "x", 1) != -1 || errno != EPIPE) std::_Exit(4);
            if (quit_signal_caught()) std::_Exit(5);
            std::_Exit(survived);
        },
        testing::ExitedWithCode(survived), "");
}

}  // namespace
