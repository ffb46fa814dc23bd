#pragma once
// A live database in a temporary data directory, with the holder and the
// backup store over it, as the server builds them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "internal/db/holder.h"
#include "internal/db/init.h"
#include "internal/repository/backup_repository.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {

class LiveDb {
public:
    LiveDb() : dbPath(dir.File("orlix.sqlite")), backupDir(dir.File("backups")) {
        auto db = db::InitDB(dbPath);
        if (!db) throw std::runtime_error(db.error().message);
        holder = std::make_unique<db::Holder>(*db);
        repo = std::make_unique<repository::BackupRepository>(*holder, dbPath, dir.path().string());
    }

    int64_t Int(const std::string& sql, const db::Args& args = {}) {
        auto lease = holder->Use();
        auto n = lease->QueryInt(sql, args);
        if (!n) ADD_FAILURE() << sql << ": " << n.error().message;
        return n ? *n : -1;
    }
    void Exec(const std::string& sql, const db::Args& args = {}) {
        auto lease = holder->Use();
        auto st = lease->Exec(sql, args);
        if (!st) ADD_FAILURE() << sql << ": " << st.error().message;
    }
    // A ledger entry whose history text marks it, for counting later.
    Status AddEntry(const std::string& historico) {
        auto lease = holder->Use();
        return lease->Exec(
            "INSERT INTO fluxo (codigocontas, datamovimento, historico, valorentrada, valorsaida, excluido) "
            "VALUES (1, '2026-01-01 00:00:00', ?, 1, 0, 'N')",
            {historico});
    }
    int64_t Entries(const std::string& historico) {
        return Int("SELECT COUNT(*) FROM fluxo WHERE historico = ?", {historico});
    }

    TempDir dir;
    std::string dbPath;
    std::string backupDir;
    std::unique_ptr<db::Holder> holder;
    std::unique_ptr<repository::BackupRepository> repo;
};

// Runs one counting query on a database file at rest, read as immutable so
// the file and its folder stay exactly as they are (-1 on failure).
inline int64_t CountInFile(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    std::string uri = "file:" + path + "?immutable=1";
    int64_t out = -1;
    if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(raw);
    return out;
}

}  // namespace orlix::testing
