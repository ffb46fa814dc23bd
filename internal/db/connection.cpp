#include "internal/db/connection.h"

#include <chrono>
#include <thread>

#include "internal/db/search_text.h"

namespace orlix::db {
namespace {

// How long a statement waits for another connection's write lock before it
// fails with SQLITE_BUSY.
constexpr int kBusyWaitMs = 10000;

// SQLite's own busy time-out sleeps in growing steps up to 100 ms, so under
// many concurrent savers a waiting writer sleeps long after the lock is
// free and the slowest answers take seconds. Short, even naps hand the lock
// on within a millisecond or two; a writer holds it for a few milliseconds.
int WaitBriefly(void*, int attempts) {
    const int napMs = attempts < 20 ? 1 : 2;
    const int waitedMs = attempts < 20 ? attempts : 20 + (attempts - 20) * 2;
    if (waitedMs >= kBusyWaitMs) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(napMs));
    return 1;
}

}  // namespace

Expected<std::unique_ptr<Connection>> Connection::Open(const std::string& path) {
    sqlite3* raw = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        Error e = raw ? SqliteError(raw) : Error(SqliteErrorCode(rc), sqlite3_errstr(rc));
        sqlite3_close_v2(raw);
        return e;
    }
    std::unique_ptr<Connection> conn(new Connection(raw));
    sqlite3_extended_result_codes(raw, 1);
    // The busy time-out must come first: switching to WAL needs a lock that
    // another connection may hold for a moment.
    sqlite3_busy_handler(raw, WaitBriefly, nullptr);
    TRY(conn->ExecScript("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"));
    TRY(RegisterFold(raw));
    return conn;
}

Connection::~Connection() { sqlite3_close_v2(db_); }

Expected<Statement> Connection::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return SqliteError(db_);
    if (!stmt) return Error("sqlite: empty statement");
    return Statement(db_, stmt);
}

Status Connection::Exec(std::string_view sql, const Args& args) {
    auto stmt = TRY(Prepare(sql));
    TRY(stmt.Bind(args));
    while (TRY(stmt.Step())) {
    }
    return Ok();
}

Status Connection::ExecScript(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        Error e(SqliteErrorCode(sqlite3_extended_errcode(db_)), err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        return e;
    }
    return Ok();
}

Status Connection::Query(std::string_view sql, const Args& args, const std::function<Status(const Row&)>& onRow) {
    auto stmt = TRY(Prepare(sql));
    TRY(stmt.Bind(args));
    while (TRY(stmt.Step())) {
        TRY(onRow(stmt.CurrentRow()));
    }
    return Ok();
}

Expected<int64_t> Connection::QueryInt(std::string_view sql, const Args& args) {
    auto stmt = TRY(Prepare(sql));
    TRY(stmt.Bind(args));
    if (!TRY(stmt.Step())) return int64_t{0};
    return stmt.CurrentRow().Int(0);
}

}  // namespace orlix::db
