/*
 * Runs queued jobs on threads that are added as the backlog outgrows the idle workers. Adding and
 * taking jobs share the queue, the idle count and the stop flag under one mutex, which is released
 * while a job runs. Once stopping, workers drain the queue before they exit.
 */
#include "internal/server/http/worker_pool.h"

#include <algorithm>

namespace orlix::server {

WorkerPool::WorkerPool(size_t initial, size_t limit) : limit_(std::max<size_t>(1, limit)) {
    std::lock_guard lock(mutex_);
    while (workers_.size() < std::min(initial, limit_)) AddWorkerLocked();
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::AddWorkerLocked() {
    // Counted idle from the start, so that jobs queued before it first runs
    // do not each make yet another worker.
    ++idle_;
    workers_.emplace_back([this] { Work(); });
}

void WorkerPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // Compares the whole backlog, not just this job: with one idle worker and two queued jobs,
        // 1 < 2 adds a thread.
        if (idle_ < jobs_.size() && workers_.size() < limit_) AddWorkerLocked();
    }
    wake_.notify_one();
}

void WorkerPool::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) break;  // stopping, and nothing left to run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        --idle_;
        lock.unlock();
        job();
        lock.lock();
        ++idle_;
    }
}

void WorkerPool::shutdown() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Joined outside the lock, which workers need to finish; a repeated call finds an empty
        // list.
        workers.swap(workers_);
    }
    wake_.notify_all();
    for (auto& worker : workers) worker.join();
}

size_t WorkerPool::Workers() const {
    std::lock_guard lock(mutex_);
    return workers_.size();
}

}  // namespace orlix::server
