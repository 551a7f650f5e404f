// The row pool's workers: the pool made on first use (or one a benchmark
// routes to), cutting a job into slices, the workers' spin-then-sleep wait,
// and a slice's exception handed back to the caller.
#include "row_pool.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

int row_pool::workers_for(unsigned hardware_threads) {
    return hardware_threads > 2 ? int(std::min(hardware_threads - 2, 7u)) : 0;
}

// The CPUs this process may run on: under taskset or a container's cpuset
// that is fewer than the machine has, and workers beyond them only wait.
unsigned row_pool::hardware_threads() {
    const unsigned all = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return all;
    const unsigned usable = unsigned(CPU_COUNT(&allowed));
    return all == 0 ? usable : std::min(all, usable);
}

namespace {
row_pool* routed = nullptr;

row_pool& instance() {
    if (routed) return *routed;
    static row_pool pool(row_pool::workers_for(row_pool::hardware_threads()));
    return pool;
}

int slice_edge(int k, int rows, int parts) { return int((long long)k * rows / parts); }

// A few pauses, then yields: on a quiet machine the spinner answers within
// a microsecond; on a busy one it hands its core to whoever needs it.
inline void relax(int i) {
#if defined(__x86_64__) || defined(__i386__)
    if (i < 256) {
        __builtin_ia32_pause();
        return;
    }
#endif
    std::this_thread::yield();
}

// Spins until done() holds or the time is up; true when it held. The pool's
// jobs come in bursts (a picture is a dozen of them back to back), so a
// worker that stays awake a little after its slice usually finds the next
// job without a sleep and a wake-up.
template <typename F>
bool spin_until(F&& done, std::chrono::microseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (int i = 0;; i++) {
        if (done()) return true;
        relax(i);
        if ((i & 15) == 15 && std::chrono::steady_clock::now() >= end) return done();
    }
}

constexpr std::chrono::microseconds worker_spin{100};
constexpr std::chrono::microseconds caller_spin{50};
}  // namespace

void row_pool::run(int rows, job_ref job, long row_cost) { instance().run_job(rows, job, row_cost); }

int row_pool::worker_count() { return instance().count; }

void row_pool::route(row_pool* pool) { routed = pool; }

row_pool::row_pool(int workers_wanted) : count(workers_wanted) {
    workers.reserve(size_t(count));
    for (int i = 0; i < count; i++) workers.emplace_back([this] { worker_loop(); });
}

row_pool::~row_pool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        stopping.store(true);
    }
    work.notify_all();
    for (auto& t : workers) t.join();
}

int row_pool::parts_for(int n, long row_cost) const {
    int p = count + 1;
    if (row_cost > 0) p = int(std::clamp((long long)n * row_cost / min_slice_cost, 1LL, (long long)p));
    return (p == 1 || n < 2 * p) ? 1 : p;
}

bool row_pool::run_slices(std::unique_lock<std::mutex>& lock, unsigned gen) {
    bool ran = false;
    while (generation == gen && job && next < parts) {
        const int k = next++;
        running++;
        const job_ref* j = job;
        const int n = rows, p = parts;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            (*j)(slice_edge(k, n, p), slice_edge(k + 1, n, p));
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        ran = true;
        if (thrown && !failure) failure = thrown;
        running--;
        if (next >= parts && running == 0) {
            unfinished.store(0, std::memory_order_release);
            if (caller_waiting) done.notify_one();
        }
    }
    return ran;
}

void row_pool::run_job(int n, job_ref j, long row_cost) {
    if (!j) throw std::bad_function_call();
    const int p = parts_for(n, row_cost);
    if (p == 1) {
        j(0, n);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    const unsigned gen = ++generation;
    job = &j;
    rows = n;
    parts = p;
    next = 1;  // slice 0 is the caller's
    running = 1;
    failure = nullptr;
    unfinished.store(1, std::memory_order_relaxed);
    published.store(gen, std::memory_order_release);
    // Spinning workers find the job by themselves; wake sleepers only for
    // the slices that are left.
    const int wake = std::min(sleepers, p - 1);
    lock.unlock();
    for (int i = 0; i < wake; i++) work.notify_one();

    std::exception_ptr own;
    try {
        j(0, slice_edge(1, n, p));
    } catch (...) {
        own = std::current_exception();
    }
    lock.lock();
    running--;
    // Slices no worker has claimed yet are the caller's too.
    run_slices(lock, gen);
    if (running > 0) {
        lock.unlock();
        spin_until([this] { return unfinished.load(std::memory_order_acquire) == 0; }, caller_spin);
        lock.lock();
        caller_waiting = true;
        done.wait(lock, [this] { return running == 0; });
        caller_waiting = false;
    }
    job = nullptr;
    if (!own) own = failure;
    failure = nullptr;
    lock.unlock();
    if (own) std::rethrow_exception(own);
}

void row_pool::worker_loop() {
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        if (stop) return;
        if (generation != seen) {
            seen = generation;
            if (run_slices(lock, seen)) continue;
        }
        // Nothing to do: stay awake a moment for the next job, then sleep.
        lock.unlock();
        spin_until([&] { return published.load(std::memory_order_acquire) != seen || stopping.load(); },
                   worker_spin);
        lock.lock();
        if (stop || generation != seen) continue;
        sleepers++;
        work.wait(lock, [&] { return stop || generation != seen; });
        sleepers--;
    }
}
