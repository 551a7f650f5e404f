#pragma once
// The process-wide pool of rendering workers. run() cuts rows [0, n) into at
// most workers + 1 slices; the calling thread takes slice 0 and then any
// slice no worker has claimed yet, and returns when every slice is done, so a
// worker that is slow to wake never holds the caller up for longer than its
// own slice. Only the main thread calls run().
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

class row_pool {
public:
    using job_t = std::function<void(int first, int last)>;

    // A non-owning reference to the caller's callable, so that handing a
    // lambda to run() allocates nothing. An empty std::function gives an
    // empty reference, which run() refuses.
    class job_ref {
    public:
        template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, job_ref>>>
        job_ref(F&& f) : object(const_cast<void*>(static_cast<const void*>(&f))) {
            using plain = std::remove_reference_t<F>;
            call = [](void* o, int first, int last) { (*static_cast<plain*>(o))(first, last); };
            if constexpr (std::is_same_v<std::decay_t<F>, job_t>) {
                if (!f) call = nullptr;
            }
        }
        explicit operator bool() const { return call != nullptr; }
        void operator()(int first, int last) const { call(object, first, last); }

    private:
        void* object;
        void (*call)(void*, int, int) = nullptr;
    };

    // Rows of a job whose rows cost about `row_cost` pixel writes each; a job
    // that would give a slice less than `min_slice_cost` is cut into fewer
    // slices, or run whole on the calling thread. row_cost 0 means unknown:
    // every worker takes a part.
    static constexpr long min_slice_cost = 48 * 1024;

    static void run(int rows, job_ref job, long row_cost = 0);

    // The worker count the pool would start for a machine with this many
    // hardware threads (0 when it reports none).
    static int workers_for(unsigned hardware_threads);
    // The hardware threads this process may use (its CPU affinity).
    static unsigned hardware_threads();
    static int worker_count();

    // Sends run() to a pool of the caller's making (null: the process pool
    // again), so a benchmark can choose the worker count. Main thread only.
    static void route(row_pool* pool);

    explicit row_pool(int workers);
    ~row_pool();
    row_pool(const row_pool&) = delete;
    row_pool& operator=(const row_pool&) = delete;

    void run_job(int rows, job_ref job, long row_cost = 0);

    // The number of slices run_job cuts such a job into.
    int parts_for(int rows, long row_cost) const;

private:
    void worker_loop();
    // Claims and runs slices of the current job until none is left; false
    // when there was none to claim. Called with the lock held, returns with it.
    bool run_slices(std::unique_lock<std::mutex>& lock, unsigned gen);

    const int count;  // fixed before the threads start
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    const job_ref* job = nullptr;
    int rows = 0;
    int parts = 1;     // slices of the current job
    int next = 0;      // the next slice to claim
    int running = 0;   // slices claimed and not finished
    unsigned generation = 0;  // wraps harmlessly: only compared for change
    int sleepers = 0;          // workers waiting on `work`
    bool caller_waiting = false;
    bool stop = false;
    std::exception_ptr failure;  // the first slice that threw, rethrown by run()
    // Mirrors read while spinning, outside the lock.
    std::atomic<unsigned> published{0};
    std::atomic<int> unfinished{0};
    std::atomic<bool> stopping{false};
};
