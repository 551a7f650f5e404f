#pragma once
// The process-wide pool of rendering workers. run() cuts rows [0, n) into
// workers + 1 equal slices, runs slice 0 on the calling thread and returns
// when every slice is done. Only the main thread calls run().
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class row_pool {
public:
    using job_t = std::function<void(int first, int last)>;

    static void run(int rows, const job_t& job);

    // The worker count the pool would start for a machine with this many
    // hardware threads (0 when it reports none).
    static int workers_for(unsigned hardware_threads);
    static int worker_count();

    // Sends run() to a pool of the caller's making (null: the process pool
    // again), so a benchmark can choose the worker count. Main thread only.
    static void route(row_pool* pool);

    explicit row_pool(int workers);
    ~row_pool();
    row_pool(const row_pool&) = delete;
    row_pool& operator=(const row_pool&) = delete;

    void run_job(int rows, const job_t& job);

private:
    void worker_loop();

    const int count;  // fixed before the threads start
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    const job_t* job = nullptr;
    int rows = 0;
    int next = 0;
    int pending = 0;
    unsigned generation = 0;  // wraps harmlessly: only compared for change
    bool stop = false;
    std::exception_ptr failure;  // the first slice that threw, rethrown by run()
};
