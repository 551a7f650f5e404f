// The quit signals' handler on its own, in a child process each: the first
// signal only asks the program to end; another, or any once the run is
// ending, ends the process by the signal's default action.
#include "quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

TEST(quit_signals, the_first_asks_and_a_second_ends_the_process)
{
    for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                catch_quit_signals();
                if (quit_signal_caught()) std::_Exit(3);
                std::raise(sig);
                if (!quit_signal_caught()) std::_Exit(4);
                std::raise(SIGTERM);
                std::_Exit(5);
            },
            testing::KilledBySignal(SIGTERM), "")
            << sig;
    }
}

TEST(quit_signals, once_the_run_is_ending_the_first_ends_the_process)
{
    EXPECT_EXIT(
        {
            catch_quit_signals();
            note_quitting();
            std::raise(SIGINT);
            std::_Exit(5);
        },
        testing::KilledBySignal(SIGINT), "");
}

}  // namespace
