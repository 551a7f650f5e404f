#include "row_pool.h"

#include <algorithm>

int row_pool::workers_for(unsigned hardware_threads) {
    return hardware_threads > 2 ? int(std::min(hardware_threads - 2, 7u)) : 0;
}

namespace {
row_pool* routed = nullptr;

row_pool& instance() {
    if (routed) return *routed;
    static row_pool pool(row_pool::workers_for(std::thread::hardware_concurrency()));
    return pool;
}
}  // namespace

void row_pool::run(int rows, const job_t& job) { instance().run_job(rows, job); }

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
    }
    work.notify_all();
    for (auto& t : workers) t.join();
}

namespace {
int slice_edge(int k, int rows, int parts) { return int((long long)k * rows / parts); }
}  // namespace

void row_pool::run_job(int n, const job_t& j) {
    const int parts = count + 1;
    if (!j) throw std::bad_function_call();
    if (parts == 1 || n < 2 * parts) {
        j(0, n);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = count;
        generation++;
        job = &j;
        rows = n;
        next = 1;
        failure = nullptr;
    }
    work.notify_all();
    // Whatever slice 0 does, the workers are finished with the job before
    // run() returns or throws.
    std::exception_ptr own;
    try {
        j(0, slice_edge(1, n, parts));
    } catch (...) {
        own = std::current_exception();
    }
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [this] { return pending == 0; });
    job = nullptr;
    if (!own) own = failure;
    lock.unlock();
    if (own) std::rethrow_exception(own);
}

void row_pool::worker_loop() {
    const int w = count;
    const int parts = w + 1;
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (true) {
        work.wait(lock, [&] { return stop || (generation != seen && next <= w); });
        if (stop) return;
        const int k = next++;
        if (next > w) seen = generation;
        const job_t* j = job;
        const int n = rows;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            (*j)(slice_edge(k, n, parts), slice_edge(k + 1, n, parts));
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !failure) failure = thrown;
        if (--pending == 0) done.notify_one();
    }
}
