#include "quit_signals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace {

// Lock-free, so the handlers may touch them. The moment the end began is set
// once, by a compare-exchange, so that of two signals arriving at once on two
// threads exactly one is the first; 0 while the run goes on.
std::atomic<int> caught{0};
std::atomic<int64_t> end_began{0};
std::atomic<int64_t> together_ns{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

// clock_gettime may be called from a handler; never 0, which means "not yet".
int64_t now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec + 1;
}

constexpr int quit_signals[] = {SIGHUP, SIGINT, SIGTERM};

// A plain disposition (SIG_DFL or SIG_IGN); sigaction may be called from a handler.
void set_disposition(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// True when this call began the end.
bool begin_end(int64_t now)
{
    int64_t none = 0;
    return end_began.compare_exchange_strong(none, now);
}

extern "C" void on_quit_signal(int sig)
{
    const int64_t now = now_ns();
    caught.store(1);
    if (begin_end(now) || sig == SIGHUP) return;
    if (now - end_began.load() < together_ns.load()) return;
    // The default action, taken as soon as this handler returns.
    set_disposition(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void catch_quit_signals(std::chrono::nanoseconds together)
{
    together_ns.store(int64_t(together.count()));
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    // Reads and writes that a signal interrupts go on: only the flag changes.
    sa.sa_flags = SA_RESTART;
    for (int sig : quit_signals) {
        // Set aside by whoever started us (nohup, a script's `&`): it stays aside.
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
    sigset_t quit;
    sigemptyset(&quit);
    for (int sig : quit_signals) sigaddset(&quit, sig);
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
    set_disposition(SIGPIPE, SIG_IGN);
    set_disposition(SIGCHLD, SIG_DFL);
}

bool quit_signal_caught() { return caught.load() != 0; }

void note_quitting() { begin_end(now_ns()); }
