#pragma once
// The database handle holder. Every repository fetches the current handle
// from here for each operation and never keeps a copy, so the restore and the
// rebuild can swap the database file while the server runs.
//
// Operations hold the handle shared; maintenance takes it exclusively, which
// holds every other operation off until the new handle is in place. The lock
// prefers a waiting exclusive holder: under steady load a reader-preferring
// lock could keep a restore waiting for ever.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "internal/db/database.h"

namespace orlix::db {

class WriterPreferringLock {
public:
    void LockShared();
    void UnlockShared();
    void Lock();
    void Unlock();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int readers_ = 0;
    int waitingWriters_ = 0;
    bool writer_ = false;
};

class Holder {
public:
    explicit Holder(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Shared use for one operation. Re-entrant on the same thread (a
    // repository calling another), and a no-op inside this thread's own
    // exclusive hold.
    class Lease {
    public:
        explicit Lease(Holder* h);
        Lease(Lease&& o) noexcept : holder_(o.holder_), locked_(o.locked_) { o.holder_ = nullptr; }
        Lease(const Lease&) = delete;
        ~Lease();
        Database& db() const { return *holder_->db_; }
        Database* operator->() const { return holder_->db_.get(); }

    private:
        Holder* holder_;
        bool locked_ = false;
    };

    // Exclusive use: no other operation runs until this goes away.
    class Exclusive {
    public:
        explicit Exclusive(Holder* h);
        Exclusive(const Exclusive&) = delete;
        ~Exclusive();
        Database& db() const { return *holder_->db_; }
        std::shared_ptr<Database> Current() const { return holder_->db_; }
        // Puts a newly opened handle in place of the current one.
        void Replace(std::shared_ptr<Database> db) { holder_->db_ = std::move(db); }

    private:
        Holder* holder_;
    };

    Lease Use() { return Lease(this); }
    Exclusive LockExclusive() { return Exclusive(this); }

private:
    friend class Lease;
    friend class Exclusive;
    bool HeldByThisThread() const;

    WriterPreferringLock lock_;
    std::shared_ptr<Database> db_;
    std::atomic<std::thread::id> exclusiveOwner_{};
};

}  // namespace orlix::db
