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

// What a maintenance operation answers when it gave up waiting for the
// exclusive hold; pages recognise it to answer in the user's language.
inline constexpr const char* kBusyMessage =
    "o banco de dados está ocupado com outra operação (por exemplo, um relatório ou exportação ainda sendo "
    "recebido); nada foi alterado, tente novamente em instantes";

class WriterPreferringLock {
public:
    void LockShared();
    void UnlockShared();
    void Lock();
    // Lock, giving up after `wait`; while it waits it holds new readers off
    // as Lock does, and lets them in again when it gives up.
    bool TryLockFor(std::chrono::milliseconds wait);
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
        // Waits at most `wait`; Held() tells whether the hold was taken.
        Exclusive(Holder* h, std::chrono::milliseconds wait);
        Exclusive(const Exclusive&) = delete;
        ~Exclusive();
        bool Held() const { return held_; }
        Database& db() const { return *holder_->db_; }
        std::shared_ptr<Database> Current() const { return holder_->db_; }
        // Puts a newly opened handle in place of the current one.
        void Replace(std::shared_ptr<Database> db) { holder_->db_ = std::move(db); }

    private:
        Holder* holder_;
        bool held_ = true;
    };

    Lease Use() { return Lease(this); }
    Exclusive LockExclusive() { return Exclusive(this); }
    // For the maintenance a user starts: a slow operation in progress (an
    // export whose reader stopped reading holds its lease until its last
    // byte) must not make every other request queue behind the waiting
    // maintenance for longer than this.
    Exclusive LockExclusiveOrGiveUp() { return Exclusive(this, kMaintenanceWait); }
    static constexpr std::chrono::milliseconds kMaintenanceWait{3000};

private:
    friend class Lease;
    friend class Exclusive;
    bool HeldByThisThread() const;

    WriterPreferringLock lock_;
    std::shared_ptr<Database> db_;
    std::atomic<std::thread::id> exclusiveOwner_{};
};

}  // namespace orlix::db
