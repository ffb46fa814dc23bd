#include "internal/db/init.h"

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
    auto db = Database::Create(path);
    if (auto st = db->Ping(); !st) return Wrap("falha ao conectar ao banco de dados SQLite", st.error());
    auto conn = db->Acquire();
    if (!conn) return Wrap("falha ao conectar ao banco de dados SQLite", conn.error());
    if (auto st = migrateSchema(**conn); !st) return Wrap("falha ao executar schema migration", st.error());
    seedInitialData(*db);
    return db;
}

}  // namespace orlix::db
