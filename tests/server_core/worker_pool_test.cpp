#include "internal/server/http/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orlix::server {
namespace {

// Jobs that hold their worker until the gate opens, as a keep-alive
// connection holds one.
class Gate {
public:
    void Pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // False when `n` jobs are not all waiting within a generous bound.
    bool AwaitWaiting(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return waiting_ >= n; });
    }
    int Waiting() {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

TEST(WorkerPool, StartsSmallAndGrowsUpToItsLimitAsJobsHoldWorkers) {
    WorkerPool pool(2, 6);
    EXPECT_EQ(pool.Workers(), 2u);
    Gate gate;
    std::atomic<int> done = 0;
    for (int i = 0; i < 6; ++i)
        pool.enqueue([&] {
            gate.Pass();
            ++done;
        });
    ASSERT_TRUE(gate.AwaitWaiting(6)) << gate.Waiting() << " of 6 jobs running";
    EXPECT_EQ(pool.Workers(), 6u);

    // Past the limit a job waits for a free worker instead of making one.
    pool.enqueue([&] { ++done; });
    EXPECT_EQ(pool.Workers(), 6u);
    EXPECT_EQ(done.load(), 0);
    gate.Open();
    pool.shutdown();
    EXPECT_EQ(done.load(), 7);
}

TEST(WorkerPool, ShutdownRunsEveryQueuedJobWithinTheLimit) {
    WorkerPool pool(1, 4);
    std::atomic<int> done = 0;
    for (int i = 0; i < 50; ++i) pool.enqueue([&] { ++done; });
    EXPECT_LE(pool.Workers(), 4u);
    pool.shutdown();
    EXPECT_EQ(done.load(), 50);
}

}  // namespace
}  // namespace orlix::server
