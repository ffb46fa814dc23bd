#pragma once
// One SQLite connection carrying the program's three settings: a 10-second
// busy time-out, write-ahead logging and NORMAL synchronisation.
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

#include "internal/db/statement.h"

namespace orlix::db {

class Connection {
public:
    static Expected<std::unique_ptr<Connection>> Open(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Expected<Statement> Prepare(std::string_view sql);
    // Runs one statement with bound arguments, discarding rows.
    Status Exec(std::string_view sql, const Args& args = {});
    // Runs several statements without arguments (DDL, pragmas).
    Status ExecScript(const std::string& sql);
    // Calls onRow for every row; a failing callback stops and returns its error.
    Status Query(std::string_view sql, const Args& args, const std::function<Status(const Row&)>& onRow);
    // The first column of the first row as an integer (0 when no row).
    Expected<int64_t> QueryInt(std::string_view sql, const Args& args = {});

    int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int64_t Changes() const { return sqlite3_changes64(db_); }
    sqlite3* Raw() const { return db_; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace orlix::db
