// The kind SQLite failures are given, which decides what users are told.
#include <gtest/gtest.h>

#include "internal/db/connection.h"
#include "tests/support/temp_dir.h"

namespace orlix::db {
namespace {

TEST(SqliteError, FailuresCarryTheirKind) {
    testing::TempDir dir;
    auto conn = Connection::Open(dir.File("kinds.sqlite"));
    ASSERT_TRUE(conn) << conn.error().message;
    // Gives one table two constraints and another a trigger that refuses each insert, so that a
    // failure can come from UNIQUE, CHECK or RAISE.
    ASSERT_TRUE((*conn)->ExecScript(
        "CREATE TABLE t (k TEXT UNIQUE, n INTEGER CHECK (n >= 0));"
        "CREATE TABLE guarded (x);"
        "CREATE TRIGGER guard BEFORE INSERT ON guarded BEGIN SELECT RAISE(ABORT, 'recusado'); END;"
        "INSERT INTO t VALUES ('a', 1);"));
    struct Case {
        const char* sql;
        ErrorCode code;
    };
    // Each statement breaks one rule: 'a' is already stored, while 'b' is a new key, so there just
    // the CHECK can fail.
    const Case cases[] = {
        {"INSERT INTO t VALUES ('a', 2)", ErrorCode::Conflict},
        {"INSERT INTO t VALUES ('b', -1)", ErrorCode::Conflict},
        {"INSERT INTO guarded VALUES (1)", ErrorCode::Conflict},
        {"INSERT INTO no_such_table VALUES (1)", ErrorCode::Internal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto st = (*conn)->Exec(c.sql);
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().code, c.code) << st.error().message;
    }
}

TEST(SqliteError, AFileThatIsNoDatabaseIsAStorageFailure) {
    testing::TempDir dir;
    const std::string path = dir.File("texto.sqlite");
    FILE* f = std::fopen(path.c_str(), "w");
    // Writes 11,400 bytes, well past SQLite's 100-byte header. An empty file would not do, since
    // SQLite takes it for a new database.
    for (int i = 0; i < 300; ++i) std::fputs("texto simples, nada de banco de dados ", f);
    // Closing flushes the text, which must be in the file before it is opened.
    std::fclose(f);
    auto conn = Connection::Open(path);
    // SQLite itself reads the file on first use, so Open has to touch the contents to fail already
    // here.
    ASSERT_FALSE(conn);
    EXPECT_EQ(conn.error().code, ErrorCode::Storage) << conn.error().message;
}

}  // namespace
}  // namespace orlix::db
