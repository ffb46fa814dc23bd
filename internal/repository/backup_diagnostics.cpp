// Health figures of the live database for the repair tab.
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/db/search_index.h"
#include "internal/core/ascii.h"
#include "internal/db/fluxo_summary.h"

namespace orlix::repository {

namespace {

// Only the first row is kept, but the query still runs to its end, so an error after that row also
// yields the fallback.
std::string FirstRow(db::Database& db, const char* sql, const std::string& fallback) {
    std::string first = fallback;
    bool seen = false;
    auto st = db.Query(sql, {}, [&](const db::Row& row) -> Status {
        if (!seen) first = row.Text(0);
        seen = true;
        return Ok();
    });
    return st ? first : fallback;
}

// A sound database answers either check with the single row "ok"; the "failed" fallback and
// SQLite's fault messages all compare unequal.
bool EqualsOk(const std::string& s) { return core::EqualsIgnoringAsciiCase(s, "ok"); }

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

void ReadDatabaseFigures(db::Database& db, DiagnosticsData& d) {
    if (db.IsClosed()) return;
    d.Integrity = FirstRow(db, "PRAGMA integrity_check;", "failed");
    d.Quick = FirstRow(db, "PRAGMA quick_check;", "failed");
    int64_t fk = 0;
    if (db.Query("PRAGMA foreign_key_check;", {}, [&](const db::Row&) -> Status {
            ++fk;
            return Ok();
        }))
        d.FkErrorsCount = fk;
    if (auto conn = db.Acquire(); conn) {
        if (auto n = db::SummaryMismatches(**conn); n) d.SummaryMismatches = *n;
    }
    // Names are gathered first, so the count queries run after the listing has finished rather
    // than inside its callback.
    std::vector<std::string> tables;
    // The diagnostics show what could be read: a failed listing shows no counts.
    (void)db.Query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name;", {},
                   [&](const db::Row& row) -> Status {
                       tables.push_back(row.Text(0));
                       return Ok();
                   });
    for (const auto& t : tables) {
        if (t == "planosubcontas" || db::IsSearchIndexTable(t)) continue;
        auto n = db.QueryInt("SELECT COUNT(*) FROM " + Quoted(t));
        // A count that fails is entered as 0, the same as an empty table.
        d.TableCounts[t] = n ? *n : 0;
    }
}

}  // namespace

DiagnosticsData BackupRepository::GetDiagnostics() {
    DiagnosticsData d;
    {
        // The lease lives in its own block, so it ends before the file system is examined.
        auto lease = holder_.Use();
        ReadDatabaseFigures(lease.db(), d);
    }
    // When the size is -1 the whole block is skipped: size, date and writability keep their
    // initial values.
    const int64_t size = files::FileSize(dbPath_);
    if (size >= 0) {
        d.Tamanho = size;
        d.ModificadoLocal = files::FileModTime(dbPath_).local;
        // Opening and closing the file would drop this process's SQLite locks
        // on it (POSIX locks belong to the process), so the kernel is asked.
        d.IsWritable = ::access(dbPath_.c_str(), W_OK) == 0;
    }
    // An empty side file is listed too, as in "orlix.sqlite-wal (0 B)"; only one that cannot be
    // examined is left out.
    for (const auto& side : files::SideFiles(dbPath_)) {
        const int64_t n = files::FileSize(side);
        if (n >= 0) d.LockFiles.push_back(files::BaseName(side) + " (" + std::to_string(n) + " B)");
    }
    // Side files do not count against health, as a database open in WAL mode normally has them.
    d.IsHealthy =
        EqualsOk(d.Integrity) && EqualsOk(d.Quick) && d.FkErrorsCount == 0 && d.IsWritable && d.SummaryMismatches == 0;
    return d;
}

}  // namespace orlix::repository
