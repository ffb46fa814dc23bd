// A restore whose every step after the safety copy can fail, including the
// return to the safety copy itself: the message must say what happened and
// where the previous data is, never that it was kept when it was not.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

void RawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A database that opens and migrates but fails the integrity check.
void PutBrokenIndex(const std::string& path) {
    RawExec(path,
            "CREATE TABLE t(a, b); CREATE INDEX ti ON t(a);"
            "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30);"
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = 'CREATE INDEX ti ON t(b)' WHERE name = 'ti';");
}

std::string SafetyCopy(const std::string& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find("_orlix_auto_antes_restauracao") != std::string::npos)
            return e.path().string();
    return "";
}

TEST(RestoreFaults, EachFailureSaysWhereThePreviousDataIs) {
    enum class Chosen { Good, PlainText, BrokenIndex };
    struct Case {
        const char* name;
        Chosen chosen;
        std::vector<std::string> failing;  // injected failing steps
        const char* starts;
        bool previousBack;  // the live database holds the previous data again
    } cases[] = {
        {"new file cannot be put in place", Chosen::Good, {"put"}, "falha ao sobrescrever orlix.sqlite: ", true},
        {"does not open, return works", Chosen::PlainText, {}, "falha ao abrir banco restaurado: ", true},
        {"does not open, return fails too", Chosen::PlainText, {"return"}, "falha ao abrir banco restaurado: ", false},
        {"integrity fails, return works", Chosen::BrokenIndex, {}, "o teste de integridade falhou: ", true},
        {"integrity fails, return fails too", Chosen::BrokenIndex, {"return"}, "o teste de integridade falhou: ",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveDb live;
        ASSERT_TRUE(live.AddEntry("anterior"));
        fs::create_directories(live.backupDir);
        const std::string chosen = live.backupDir + "/escolhido.sqlite";
        if (c.chosen == Chosen::Good) {
            ASSERT_TRUE(db::InitDB(chosen));
        } else if (c.chosen == Chosen::PlainText) {
            std::ofstream(chosen) << "isto não é um banco de dados\n";
        } else {
            PutBrokenIndex(chosen);
        }
        live.repo->SetFaultHookForTests([&](std::string_view step) -> Status {
            for (const auto& f : c.failing)
                if (f == step) return Error("falha simulada em " + std::string(step));
            return Ok();
        });

        auto r = live.repo->RestoreBackupFile(live.backupDir, "escolhido.sqlite");
        ASSERT_FALSE(r);
        const std::string& msg = r.error().message;
        EXPECT_TRUE(msg.starts_with(c.starts)) << msg;
        const std::string safety = SafetyCopy(live.backupDir);
        ASSERT_FALSE(safety.empty());
        EXPECT_EQ(CountInFile(safety, "SELECT COUNT(*) FROM fluxo WHERE historico = 'anterior'"), 1);
        const bool claimsKept = msg.find("dados anteriores foram mantidos") != std::string::npos;
        const bool namesCopy = msg.find("também falhou") != std::string::npos && msg.find(safety) != std::string::npos;
        if (c.previousBack) {
            EXPECT_FALSE(namesCopy) << msg;
            EXPECT_EQ(live.Entries("anterior"), 1);
        } else {
            EXPECT_FALSE(claimsKept) << msg;
            EXPECT_TRUE(namesCopy) << msg;
            // The page still works, and restoring the named copy by hand
            // brings the data back.
            live.repo->SetFaultHookForTests(nullptr);
            auto again = live.repo->RestoreBackupFile(live.backupDir, fs::path(safety).filename().string());
            ASSERT_TRUE(again) << again.error().message;
            EXPECT_EQ(live.Entries("anterior"), 1);
        }
    }
}

}  // namespace
}  // namespace orlix::testing
