/*
 * Tests row_pool, which cuts a job over rows into slices run on the caller and on worker threads.
 * The tests cover how many workers are chosen from the usable hardware threads and CPU affinity,
 * and that every row runs exactly once. They also cover the exact slice boundaries, that a
 * throwing or empty job reaches the caller without breaking the pool, the process-wide static
 * entry, and how a per-row cost hint lowers the slice count.
 */
#include "row_pool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

// Fewer than three hardware threads give no workers. Above that, the count is two less than the
// hardware threads, capped at seven: 4 gives 2, 9 gives 7, 64 gives 7.
TEST(row_pool, worker_count_from_hardware_threads) {
    const struct {
        unsigned hardware;
        int workers;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {8, 6}, {9, 7}, {64, 7}};
    for (const auto& c : cases) EXPECT_EQ(row_pool::workers_for(c.hardware), c.workers) << c.hardware;
}

// Under taskset or a cpuset the pool sizes itself to the CPUs it may use,
// not to the machine's.
TEST(row_pool, hardware_threads_are_those_the_process_may_use) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // The usable thread count is the smaller of hardware_concurrency and the number of CPUs in
    // this process's affinity mask.
    EXPECT_EQ(row_pool::hardware_threads(), std::min(std::thread::hardware_concurrency(), unsigned(CPU_COUNT(&all))));
    // One thread of the test narrowed to its first one or two allowed CPUs.
    cpu_set_t some;
    CPU_ZERO(&some);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; cpu++)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
            kept++;
        }
    unsigned seen = 0;
    // A pid of 0 narrows only the calling thread, so a separate thread is used and the test thread
    // keeps its full mask. If the call fails, seen stays 0 and the check below fails.
    std::thread narrowed([&] {
        if (sched_setaffinity(0, sizeof some, &some) == 0) seen = row_pool::hardware_threads();
    });
    narrowed.join();
    EXPECT_EQ(seen, unsigned(kept));
}

TEST(row_pool, every_row_exactly_once_for_any_worker_count) {
    std::mt19937 rng(7);
    for (int workers = 0; workers <= 7; workers++) {
        row_pool pool(workers);
        for (int trial = 0; trial < 200; trial++) {
            const int rows = int(rng() % 3000);
            // The counters are atomic because slices run at the same time on several threads.
            std::vector<std::atomic<int>> hits(size_t(rows) + 1);
            pool.run_job(rows, [&](int first, int last) {
                for (int r = first; r < last; r++) hits[size_t(r)]++;
            });
            for (int r = 0; r < rows; r++) ASSERT_EQ(hits[size_t(r)].load(), 1) << workers << " " << rows << " " << r;
        }
    }
}

TEST(row_pool, slices_and_inline_runs) {
    struct slice_t {
        int first, last;
        bool operator==(const slice_t&) const = default;
    };
    auto slices = [](row_pool& pool, int rows) {
        std::mutex m;
        std::vector<slice_t> seen;
        std::thread::id caller = std::this_thread::get_id(), first_thread;
        pool.run_job(rows, [&](int first, int last) {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back({first, last});
            if (first == 0) first_thread = std::this_thread::get_id();
        });
        EXPECT_EQ(first_thread, caller) << "slice 0 runs on the caller";
        std::sort(seen.begin(), seen.end(), [](auto a, auto b) { return a.first < b.first; });
        return seen;
    };
    row_pool three(3);
    // Three workers plus the caller make four parts. Ten rows are cut at 10·k/4 rounded down,
    // giving boundaries 0, 2, 5, 7, 10.
    EXPECT_EQ(slices(three, 10), (std::vector<slice_t>{{0, 2}, {2, 5}, {5, 7}, {7, 10}}));
    EXPECT_EQ(slices(three, 8), (std::vector<slice_t>{{0, 2}, {2, 4}, {4, 6}, {6, 8}})) << "2 × parts runs in parallel";
    // Seven rows is below 2 × 4 = 8, so the job runs as one slice on the caller.
    EXPECT_EQ(slices(three, 7), (std::vector<slice_t>{{0, 7}})) << "fewer than 2 × parts runs inline";
    EXPECT_EQ(slices(three, 0), (std::vector<slice_t>{{0, 0}}));
    row_pool none(0);
    EXPECT_EQ(slices(none, 1000), (std::vector<slice_t>{{0, 1000}}));
}

TEST(row_pool, a_throwing_job_reaches_the_caller_and_the_pool_goes_on) {
    row_pool pool(3);
    // One hundred rows in four parts give slices starting at 0, 25, 50 and 75. The throwers pick
    // the caller's slice, a worker's slice and the last slice.
    for (int thrower : {0, 1, 3}) {
        EXPECT_THROW(pool.run_job(100,
                                  [&](int first, int) {
                                      if (first == thrower * 25) throw std::runtime_error("slice");
                                  }),
                     std::runtime_error);
    }
    std::atomic<int> total{0};
    pool.run_job(100, [&](int first, int last) { total += last - first; });
    EXPECT_EQ(total.load(), 100);
    // Calling an empty job_t throws bad_function_call, and that throw reaches the caller like any
    // other.
    EXPECT_THROW(pool.run_job(100, row_pool::job_t{}), std::bad_function_call);
}

TEST(row_pool, the_process_pool_serves_the_static_entry) {
    std::atomic<int> total{0};
    row_pool::run(1000, [&](int first, int last) { total += last - first; });
    EXPECT_EQ(total.load(), 1000);
    EXPECT_LE(row_pool::worker_count(), 7);
}

TEST(row_pool, a_work_hint_cuts_small_jobs_into_fewer_slices) {
    row_pool pool(7);
    const long floor = row_pool::min_slice_cost;
    // A cost of 0 gives no hint and the full eight parts. A total cost near min_slice_cost gives
    // one part, and three times it gives three parts. Fifteen rows stay at one part even with a
    // huge cost, because that is fewer than 2 × 8 rows.
    const struct {
        int rows;
        long row_cost;
        int parts;
    } cases[] = {{384, 0, 8},           {384, 1, 1},           {384, floor / 384, 1}, {384, 3 * floor / 384, 3},
                 {384, 100 * floor, 8}, {15, 100 * floor, 1},  {16, 100 * floor, 8}};
    for (const auto& c : cases) EXPECT_EQ(pool.parts_for(c.rows, c.row_cost), c.parts) << c.rows << " " << c.row_cost;

    std::mt19937 rng(3);
    const std::thread::id caller = std::this_thread::get_id();
    for (int trial = 0; trial < 300; trial++) {
        const int rows = int(rng() % 2000);
        const long cost = long(rng() % 4000);
        std::vector<std::atomic<int>> hits(size_t(rows) + 1);
        std::atomic<bool> off_caller{false};
        pool.run_job(rows,
                     [&](int first, int last) {
                         if (std::this_thread::get_id() != caller) off_caller = true;
                         for (int r = first; r < last; r++) hits[size_t(r)]++;
                     },
                     cost);
        for (int r = 0; r < rows; r++) ASSERT_EQ(hits[size_t(r)].load(), 1) << rows << " " << cost << " " << r;
        // Staying on the caller is checked only for a single slice. With more slices, which thread
        // runs which slice depends on scheduling.
        if (pool.parts_for(rows, cost) == 1) {
            EXPECT_FALSE(off_caller.load()) << "one slice runs on the caller";
        }
    }
}
