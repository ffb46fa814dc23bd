// The table copy of the emergency rebuild: a brand-new file made from the
// schema and every readable row of the live database. Rows are copied one by
// one with their stored types, so a damaged page costs only the rows on it;
// the count of the live table is kept beside the count copied so that the
// caller can say which tables lost rows.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "internal/repository/backup_repository.h"
#include "internal/db/search_index.h"
#include "internal/core/ascii.h"

namespace orlix::repository {

namespace {

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// A plain connection to the scratch file, closed when the copy ends.
class Scratch {
public:
    ~Scratch() {
        if (db_) sqlite3_close_v2(db_);
    }
    Status Open(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) return Error(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        return Ok();
    }
    Status Exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) == SQLITE_OK) return Ok();
        Error e(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        return e;
    }
    std::string FirstRow(const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return sqlite3_errmsg(db_);
        if (sqlite3_step(st) == SQLITE_ROW) {
            auto* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            out = sqlite3_errmsg(db_);
        }
        sqlite3_finalize(st);
        return out;
    }
    sqlite3* Get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() {
        if (s) sqlite3_finalize(s);
    }
};

// Copies the rows of one table; returns how many were written.
int64_t CopyRows(sqlite3* live, sqlite3* scratch, const std::string& table) {
    Stmt sel;
    if (sqlite3_prepare_v2(live, ("SELECT * FROM " + Quoted(table)).c_str(), -1, &sel.s, nullptr) != SQLITE_OK)
        return 0;
    const int cols = sqlite3_column_count(sel.s);
    if (cols == 0) return 0;
    std::string sql = "INSERT INTO " + Quoted(table) + " (";
    std::string marks;
    for (int i = 0; i < cols; ++i) {
        sql += (i ? ", " : "") + Quoted(sqlite3_column_name(sel.s, i));
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    Stmt ins;
    if (sqlite3_prepare_v2(scratch, sql.c_str(), -1, &ins.s, nullptr) != SQLITE_OK) return 0;
    int64_t copied = 0;
    while (sqlite3_step(sel.s) == SQLITE_ROW) {
        sqlite3_reset(ins.s);
        for (int i = 0; i < cols; ++i) sqlite3_bind_value(ins.s, i + 1, sqlite3_column_value(sel.s, i));
        if (sqlite3_step(ins.s) == SQLITE_DONE) ++copied;
    }
    return copied;
}

int64_t CountRows(db::Connection& live, const std::string& table) {
    auto n = live.QueryInt("SELECT COUNT(*) FROM " + Quoted(table));
    return n ? *n : -1;
}

}  // namespace

Expected<std::vector<TableCopy>> BackupRepository::CopyTablesInto(const std::string& scratchPath) {
    Scratch scratch;
    TRY(scratch.Open(scratchPath));
    auto lease = holder_.Use();
    auto live = TRY(lease->Acquire());

    std::vector<std::pair<std::string, std::string>> tables;  // name, creating statement
    TRY(
        live->Query("SELECT sql, name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' AND sql IS "
                    "NOT NULL",
                    {}, [&](const db::Row& row) -> Status {
                        // The search index is rebuilt from fluxo when the copy is opened.
                        if (row.IsNull(0) || row.IsNull(1) || db::IsSearchIndexTable(row.Text(1))) return Ok();
                        tables.emplace_back(row.Text(1), row.Text(0));
                        return Ok();
                    }));

    TRY(scratch.Exec("BEGIN"));
    std::vector<TableCopy> report;
    for (const auto& [name, ddl] : tables) {
        if (auto st = scratch.Exec(ddl); !st) {
            (void)scratch.Exec("ROLLBACK");  // the scratch file is discarded anyway
            return st.error();
        }
        TableCopy t;
        t.Tabela = name;
        t.LinhasOrigem = CountRows(*live, name);
        t.LinhasCopiadas = CopyRows(live->Raw(), scratch.Get(), name);
        report.push_back(t);
    }
    // Indexes only speed reads up, and the program adds its own back when it
    // opens the file: one that cannot be read or made costs no data.
    std::vector<std::string> indexes;
    (void)live->Query("SELECT sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL", {},
                      [&](const db::Row& row) -> Status {
                          indexes.push_back(row.Text(0));
                          return Ok();
                      });
    for (const auto& ddl : indexes)
        if (!ddl.empty()) (void)scratch.Exec(ddl);
    if (auto st = scratch.Exec("COMMIT"); !st) {
        (void)scratch.Exec("ROLLBACK");  // the scratch file is discarded anyway
        return st.error();
    }
    std::string check = scratch.FirstRow("PRAGMA integrity_check;");
    if (!core::EqualsIgnoringAsciiCase(check, "ok"))
        return Error("a verificação de integridade da base reconstruída falhou: " + check);
    return report;
}

}  // namespace orlix::repository
