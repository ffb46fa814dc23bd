#pragma once
// The HTTP server's workers. Each connection holds a worker for its whole
// keep-alive life, so the pool must be able to hold as many workers as the
// server admits connections; but starting them all up front costs the
// program's start-up tens of milliseconds (thread stacks mapped and
// protected one by one) for workers a desktop user mostly never needs. So
// the pool starts small and adds a worker whenever a job arrives and none is
// free, up to its limit; workers stay once made.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orlix::server {

class WorkerPool : public httplib::TaskQueue {
public:
    WorkerPool(size_t initial, size_t limit);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> job) override;
    // Runs the jobs already queued, then joins every worker.
    void shutdown() override;

    size_t Workers() const;

private:
    void AddWorkerLocked();
    void Work();

    const size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace orlix::server
