#pragma once
// The shared database handle: a pool of connections to one file. Connections
// are opened on demand and kept for reuse; SQLite's write-ahead log lets reads
// go on while one writer writes.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal/db/connection.h"

namespace orlix::db {

class Database {
public:
    // Lazy, like a connection pool: nothing is opened until first use.
    static std::shared_ptr<Database> Create(const std::string& path);
    ~Database();

    // A connection borrowed from the pool, returned when this goes away.
    class Pooled {
    public:
        Pooled(Database* owner, std::unique_ptr<Connection> conn) : owner_(owner), conn_(std::move(conn)) {}
        Pooled(Pooled&&) = default;
        Pooled& operator=(Pooled&&) = default;
        ~Pooled();
        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_.get(); }

    private:
        Database* owner_;
        std::unique_ptr<Connection> conn_;
    };

    Expected<Pooled> Acquire();
    // Opens (or reuses) a connection, proving the file can be opened and read.
    Status Ping();

    Status Exec(std::string_view sql, const Args& args = {});
    Status Query(std::string_view sql, const Args& args, const std::function<Status(const Row&)>& onRow);
    Expected<int64_t> QueryInt(std::string_view sql, const Args& args = {});
    // BEGIN IMMEDIATE (a deferred transaction that reads then writes fails at
    // once with SQLITE_BUSY_SNAPSHOT), then fn, then COMMIT; ROLLBACK when fn
    // or the commit fails.
    Status Transaction(const std::function<Status(Connection&)>& fn);

    // Closes the idle connections and refuses new ones; connections still
    // borrowed are closed when they come back.
    void Close();
    bool IsClosed() const;
    const std::string& Path() const { return path_; }

private:
    explicit Database(std::string path) : path_(std::move(path)) {}
    void Return(std::unique_ptr<Connection> conn);

    std::string path_;
    mutable std::mutex mu_;
    std::vector<std::unique_ptr<Connection>> idle_;
    bool closed_ = false;
};

}  // namespace orlix::db
