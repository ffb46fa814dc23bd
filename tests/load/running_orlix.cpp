#include "tests/load/running_orlix.h"

#include <httplib.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <vector>

#include "internal/core/password.h"

namespace orlix::testing {

RunningOrlix::RunningOrlix(const std::string& dbPath, const std::string& dataDir, const std::string& workDir) {
    port_ = FreePort();
    // A PORT in the test's own environment would override the flag.
    ::unsetenv("PORT");
    proc_ = std::make_unique<OrlixProcess>(
        OrlixBinary(), std::vector<std::string>{"-no-browser", "-port", std::to_string(port_), "-db", dbPath},
        std::map<std::string, std::string>{{"SNAP_USER_DATA", dataDir},
                                           {"ORLIX_SESSION_KEY", "traffic-test-key"},
                                           {"ORLIX_ADMIN_PASSWORD", kTrafficAdminPassword}},
        workDir);
    ok_ = proc_->WaitForPing(port_, 30000);
}

std::string RunningOrlix::LoginAdmin() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    auto r = c.Post("/login", httplib::Params{{"usuario", "admin"}, {"senha", kTrafficAdminPassword}, {"login", "1"}});
    if (!r) return "";
    auto [b, e] = r->headers.equal_range("Set-Cookie");
    for (auto it = b; it != e; ++it) {
        const std::string& line = it->second;
        if (line.rfind("orlix_session=", 0) == 0) return line.substr(0, line.find(';'));
    }
    return "";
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
    ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace orlix::testing
