/*
 * Prepares what a traffic run needs before the server starts: its options and an administrator who
 * can log in. Both use the same password constant, so a database treated by SetAdminPassword with
 * it matches the options.
 */
#include "tests/load/running_orlix.h"

#include <sqlite3.h>

#include "internal/core/password.h"

namespace orlix::testing {

LiveOptions TrafficOptions(const std::string& dbPath, const std::string& dataDir, const std::string& workDir) {
    LiveOptions o;
    o.dataDir = dataDir;
    o.workDir = workDir;
    o.dbPath = dbPath;
    o.sessionKey = "traffic-test-key";
    o.adminPassword = kTrafficAdminPassword;
    o.startTimeoutMs = 30000;
    o.readTimeoutSec = 30;
    return o;
}

bool SetAdminPassword(const std::string& dbPath, const std::string& password) {
    auto hash = HashPassword(password);
    if (!hash) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "UPDATE usuarios SET senha = ?, ativo = 1 WHERE usuario = 'admin'", -1, &st,
                                  nullptr) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(st, 1, hash->c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the change count is what shows
    // that the admin row exists.
    ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
    // Reached after a failure at any step above; SQLite accepts a null statement and a null handle
    // here.
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace orlix::testing
