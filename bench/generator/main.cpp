// orlix_gen <path> <N>: builds a fresh database at <path> (replacing any file
// there) through the program's own opening, then fills it with the catalogue
// and N ledger entries in one transaction.
#include <cstdio>
#include <filesystem>
#include <string>

#include "catalog.h"
#include "entries.h"
#include "internal/db/init.h"

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "orlix_gen: %s\n", message.c_str());
    return 1;
}

void RemoveDatabase(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix, ec);
}

// A bulk load on a connection of its own: no rollback journal and a cache
// large enough for the indexes, which keeps a million rows to seconds. The
// file is put back into write-ahead logging afterwards, as the program keeps it.
orlix::Status Fill(const std::string& path, long long count) {
    auto conn = TRY(orlix::db::Connection::Open(path));
    TRY(conn->ExecScript("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-524288;"));
    TRY(conn->Exec("BEGIN IMMEDIATE"));
    TRY(orlix::gen::WriteCatalog(*conn));
    TRY(orlix::gen::WriteEntries(*conn, count));
    TRY(conn->Exec("COMMIT"));
    return conn->ExecScript("PRAGMA journal_mode=WAL;");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <path> <N>\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    long long count = 0;
    try {
        count = std::stoll(argv[2]);
    } catch (const std::exception&) {
        count = -1;
    }
    if (count < 0) return Fail("N must be a whole number of entries");

    RemoveDatabase(path);
    auto db = orlix::db::InitDB(path);
    if (!db) return Fail(db.error().message);
    (*db)->Close();
    if (auto filled = Fill(path, count); !filled) return Fail(filled.error().message);
    std::printf("%s: %lld entries\n", path.c_str(), count);
    return 0;
}
