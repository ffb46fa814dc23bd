/*
 * Lets many threads share the database handle, or one hold it alone. Leases count their nesting
 * per thread and only the outermost takes the shared lock; an exclusive hold records its thread,
 * so leases opened there skip both count and lock.
 */
#include "internal/db/holder.h"

#include <algorithm>
#include <vector>

namespace orlix::db {

void WriterPreferringLock::LockShared() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !writer_ && waitingWriters_ == 0; });
    ++readers_;
}

void WriterPreferringLock::UnlockShared() {
    std::lock_guard lock(mu_);
    // Writers wait for zero readers, so only the last one out wakes them.
    if (--readers_ == 0) cv_.notify_all();
}

void WriterPreferringLock::Lock() {
    std::unique_lock lock(mu_);
    // Counted before waiting, so new readers stop at once while those already in drain.
    ++waitingWriters_;
    cv_.wait(lock, [&] { return !writer_ && readers_ == 0; });
    --waitingWriters_;
    writer_ = true;
}

bool WriterPreferringLock::TryLockFor(std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    ++waitingWriters_;
    const bool got = cv_.wait_for(lock, wait, [&] { return !writer_ && readers_ == 0; });
    --waitingWriters_;
    if (got) writer_ = true;
    else cv_.notify_all();  // readers held off by this wait may go on
    return got;
}

void WriterPreferringLock::Unlock() {
    std::lock_guard lock(mu_);
    writer_ = false;
    cv_.notify_all();
}

namespace {
// Shared holds of this thread, per holder, so nested operations do not wait
// behind a queued exclusive holder that is itself waiting for them.
thread_local std::vector<std::pair<const Holder*, int>> tls_depth;

int& DepthFor(const Holder* h) {
    for (auto& [holder, depth] : tls_depth)
        if (holder == h) return depth;
    tls_depth.emplace_back(h, 0);
    return tls_depth.back().second;
}
}  // namespace

bool Holder::HeldByThisThread() const { return exclusiveOwner_ == std::this_thread::get_id(); }

Holder::Lease::Lease(Holder* h) : holder_(h) {
    if (h->HeldByThisThread()) return;
    int& depth = DepthFor(h);
    // The first lease finds 0 and locks; a nested one finds 1, makes it 2 and takes no lock.
    if (depth++ == 0) {
        h->lock_.LockShared();
        locked_ = true;
    }
}

Holder::Lease::~Lease() {
    if (!holder_ || holder_->HeldByThisThread()) return;
    int& depth = DepthFor(holder_);
    --depth;
    if (locked_) holder_->lock_.UnlockShared();
}

Holder::Exclusive::Exclusive(Holder* h) : holder_(h) {
    // The calling thread must hold no lease, or it would wait for itself.
    h->lock_.Lock();
    h->exclusiveOwner_ = std::this_thread::get_id();
}

Holder::Exclusive::Exclusive(Holder* h, std::chrono::milliseconds wait) : holder_(h) {
    held_ = h->lock_.TryLockFor(wait);
    if (held_) h->exclusiveOwner_ = std::this_thread::get_id();
}

Holder::Exclusive::~Exclusive() {
    if (!held_) return;
    // Cleared before unlocking; afterwards it could erase the id the next owner has just written.
    holder_->exclusiveOwner_ = std::thread::id();
    holder_->lock_.Unlock();
}

}  // namespace orlix::db
