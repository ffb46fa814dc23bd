/*
 * Replays recorded SQL on a plain SQLite connection and times it. ReplayStatements opens the file,
 * registers the one function the statements need and hands them in order to RunOne, which adds to
 * a shared count so that the column reads have a result.
 */
#include "bench/system/statement_capture.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "internal/db/search_text.h"

namespace orlix::bench {
namespace {

// Steps one statement to its end. Text adds its byte length to cells and other values add 1 when
// nonzero: a row of 'abc', 7 and 0 adds 4.
bool RunOne(sqlite3* db, const std::string& sql, size_t& cells) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "replay: %s\n  in: %.200s\n", sqlite3_errmsg(db), sql.c_str());
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_TEXT) cells += static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            else cells += static_cast<size_t>(sqlite3_column_double(stmt, i) != 0);
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) std::fprintf(stderr, "replay: %s\n  in: %.200s\n", sqlite3_errmsg(db), sql.c_str());
    return rc == SQLITE_DONE;
}

}  // namespace

double ReplayStatements(const std::string& dbPath, const Statements& statements) {
    // The clock starts before the open and is read after the close, so connecting is part of the
    // figure.
    auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "replay: cannot open %s\n", dbPath.c_str());
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, 5000);
    // The searches' statements call the program's accent-blind fold(); the
    // bare side needs that one function to run them at all.
    if (!orlix::db::RegisterFold(db)) {
        sqlite3_close(db);
        return -1;
    }
    size_t cells = 0;
    bool ok = true;
    // After the first failure ok stays false and the remaining statements are skipped.
    for (const auto& sql : statements) ok = ok && RunOne(db, sql, cells);
    sqlite3_close(db);
    if (!ok) return -1;
    // The volatile write uses the count, so the reads behind it cannot be dropped as unused.
    volatile size_t sink = cells;
    (void)sink;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orlix::bench
