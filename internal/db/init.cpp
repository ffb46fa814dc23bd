#include "internal/db/init.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "internal/db/schema.h"
#include "internal/db/seed.h"

namespace orlix::db {

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return abs.lexically_normal().string();
}

Expected<std::shared_ptr<Database>> InitDB(const std::string& requested) {
    std::string path = AbsolutePath(requested.empty() ? "orlix.sqlite" : requested);
    // SQLite would create a missing file readable by everybody the umask
    // allows, and its log files copy that mode: the ledger is private to its
    // user. An empty file is an empty database to SQLite.
    if (int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); fd >= 0) ::close(fd);
    auto db = Database::Create(path);
    if (auto st = db->Ping(); !st) return Wrap("falha ao conectar ao banco de dados SQLite", st.error());
    auto conn = db->Acquire();
    if (!conn) return Wrap("falha ao conectar ao banco de dados SQLite", conn.error());
    if (auto st = migrateSchema(**conn); !st) return Wrap("falha ao executar schema migration", st.error());
    seedInitialData(*db);
    return db;
}

}  // namespace orlix::db
