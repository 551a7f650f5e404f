#include "quit_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace {

// Lock-free, so the handlers may touch them; exchanged so that of two signals
// arriving at once on two threads exactly one counts as the first.
std::atomic<int> caught{0};
std::atomic<int> quitting{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_quit_signal(int sig)
{
    if (caught.exchange(1) == 0 && quitting.load() == 0)
        return;
    // The default action, taken as soon as this handler returns.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    raise(sig);
}

}  // namespace

void catch_quit_signals()
{
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    // Reads and writes that a signal interrupts go on: only the flag changes.
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) sigaction(sig, &sa, nullptr);
}

bool quit_signal_caught() { return caught.load() != 0; }

void note_quitting() { quitting.store(1); }
