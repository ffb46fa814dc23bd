// A small process for the fault tests, killed or left running on purpose.
//
//   fault_helper loop <db> <backup-folder> <name-a> <name-b>
//       restores the two backups in turn for ever, printing one line per
//       finished restore;
//   fault_helper hold <db>
//       opens its own connection, commits one entry marked "outro_processo",
//       prints "pronto" and keeps the connection open until killed.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "internal/db/holder.h"
#include "internal/db/init.h"
#include "internal/repository/backup_repository.h"

namespace {

int Loop(const std::string& dbPath, const std::string& folder, const std::string& a, const std::string& b) {
    auto db = orlix::db::InitDB(dbPath);
    if (!db) {
        std::fprintf(stderr, "abrir: %s\n", db.error().message.c_str());
        return 1;
    }
    orlix::db::Holder holder(*db);
    const std::string dataDir = std::filesystem::path(dbPath).parent_path().string();
    orlix::repository::BackupRepository repo(holder, dbPath, dataDir);
    for (long round = 0;; ++round) {
        const std::string& name = round % 2 == 0 ? b : a;
        auto r = repo.RestoreBackupFile(folder, name);
        if (!r) {
            std::fprintf(stderr, "restaurar %s: %s\n", name.c_str(), r.error().message.c_str());
            return 1;
        }
        std::printf("restaurado %s\n", name.c_str());
        std::fflush(stdout);
    }
}

int Hold(const std::string& dbPath) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(db, 10000);
    char* err = nullptr;
    const char* sql =
        "PRAGMA journal_mode = WAL;"
        "INSERT INTO fluxo (historico, excluido) VALUES ('outro_processo', 'N');";
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "gravar: %s\n", err ? err : "");
        return 1;
    }
    std::printf("pronto\n");
    std::fflush(stdout);
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop" && argc == 6) return Loop(argv[2], argv[3], argv[4], argv[5]);
    if (mode == "hold" && argc == 3) return Hold(argv[2]);
    std::fprintf(stderr, "uso: %s loop <db> <pasta> <a> <b> | hold <db>\n", argv[0]);
    return 2;
}
