/*
 * Reads a database file through SQLite directly, with a short-lived connection for each question.
 * CountMarks groups the entries by their full history text, and IntegrityCheck asks SQLite to
 * verify the file. Both report a failure to open or prepare as text rather than throwing.
 */
#include "tests/load/db_census.h"

#include <sqlite3.h>

namespace orlix::testing {
namespace {

// Read-write, as the program opens it: after a kill the first connection
// may have to recover the write-ahead log.
class File {
public:
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not created. The busy time-out
    // lets a query wait up to 10 seconds for a lock held by the running server.
    explicit File(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            error_ = db_ ? sqlite3_errmsg(db_) : "não abriu";
        else
            sqlite3_busy_timeout(db_, 10000);
    }
    // Runs after a failed open too, since SQLite may hand back a handle that still has to be
    // closed.
    ~File() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return error_.empty() ? db_ : nullptr; }
    std::string error() const { return error_.empty() && db_ ? sqlite3_errmsg(db_) : error_; }

private:
    sqlite3* db_ = nullptr;
    std::string error_;
};

}  // namespace

MarkCensus CountMarks(const std::string& dbPath, const std::string& prefix) {
    MarkCensus out;
    File f(dbPath);
    if (!f.get()) return {{}, f.error()};
    sqlite3_stmt* st = nullptr;
    // substr, not LIKE: the prefix is compared as plain text.
    const char* sql = "SELECT historico, COUNT(*) FROM fluxo WHERE substr(historico, 1, ?) = ? GROUP BY historico";
    if (sqlite3_prepare_v2(f.get(), sql, -1, &st, nullptr) != SQLITE_OK) return {{}, f.error()};
    sqlite3_bind_int(st, 1, static_cast<int>(prefix.size()));
    sqlite3_bind_text(st, 2, prefix.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    // The WHERE clause drops rows with a NULL history, so the text column can be turned into a
    // key.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.counts[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
    // Counts gathered before a failing step stay in the result, so callers must look at error
    // first.
    if (rc != SQLITE_DONE) out.error = f.error();
    sqlite3_finalize(st);
    return out;
}

std::string IntegrityCheck(const std::string& dbPath) {
    File f(dbPath);
    if (!f.get()) return f.error();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(f.get(), "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK) return f.error();
    std::string result = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                                                        : f.error();
    sqlite3_finalize(st);
    return result;
}

}  // namespace orlix::testing
