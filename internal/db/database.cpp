/*
 * Lends SQLite connections to callers and takes them back for reuse. Acquire hands out an idle
 * connection or opens one, and the Pooled wrapper gives it back through Return when it is
 * destroyed. The mutex guards the idle list and the closed flag, not the work done on a borrowed
 * connection. Pooled keeps a plain pointer to its Database, so it must not outlive it.
 */
#include "internal/db/database.h"

namespace orlix::db {

std::shared_ptr<Database> Database::Create(const std::string& path) {
    return std::shared_ptr<Database>(new Database(path));
}

Database::~Database() { Close(); }

Database::Pooled::~Pooled() {
    // A moved-from Pooled holds a null conn_, so a connection is returned just once.
    if (owner_ && conn_) owner_->Return(std::move(conn_));
}

Expected<Database::Pooled> Database::Acquire() {
    {
        std::lock_guard lock(mu_);
        if (closed_) return Error("sql: database is closed");
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Pooled(this, std::move(conn));
        }
    }
    // Opened after the lock is released, so a slow open does not hold up other borrowers.
    auto conn = TRY(Connection::Open(path_));
    return Pooled(this, std::move(conn));
}

void Database::Return(std::unique_ptr<Connection> conn) {
    // A connection left inside a transaction (a failed step) must not leak
    // its open transaction into the next borrower.
    if (!sqlite3_get_autocommit(conn->Raw())) sqlite3_exec(conn->Raw(), "ROLLBACK", nullptr, nullptr, nullptr);
    std::lock_guard lock(mu_);
    // After Close the connection is not kept, and its destructor closes it.
    if (!closed_) idle_.push_back(std::move(conn));
}

Status Database::Ping() {
    auto conn = TRY(Acquire());
    return conn->Exec("SELECT 1");
}

Status Database::Exec(std::string_view sql, const Args& args) {
    auto conn = TRY(Acquire());
    return conn->Exec(sql, args);
}

Status Database::Query(std::string_view sql, const Args& args, const std::function<Status(const Row&)>& onRow) {
    auto conn = TRY(Acquire());
    return conn->Query(sql, args, onRow);
}

Expected<int64_t> Database::QueryInt(std::string_view sql, const Args& args) {
    auto conn = TRY(Acquire());
    return conn->QueryInt(sql, args);
}

Status Database::Transaction(const std::function<Status(Connection&)>& fn) {
    auto conn = TRY(Acquire());
    TRY(conn->Exec("BEGIN IMMEDIATE"));
    // fn must use the connection it is given: Database::Exec would borrow another one, outside
    // this transaction, and a write there would wait for the lock held here.
    Status result = fn(*conn);
    if (result) result = conn->Exec("COMMIT");
    // The failure already in hand is the one to report; a failed ROLLBACK
    // leaves SQLite rolling the transaction back itself.
    if (!result) (void)conn->Exec("ROLLBACK");
    return result;
}

void Database::Close() {
    // Declared outside the locked block, so the connections are closed after the mutex is
    // released.
    std::vector<std::unique_ptr<Connection>> closing;
    {
        std::lock_guard lock(mu_);
        closed_ = true;
        closing.swap(idle_);
    }
}

bool Database::IsClosed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

}  // namespace orlix::db
