// A process killed at random moments while it restores backups in a loop:
// after every kill the database opens, passes the integrity check and holds
// one of the two contents whole.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "maint_fixture.h"
#include "tests/support/process.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

constexpr int kRowsA = 3000;
constexpr int kRowsB = 4500;

struct Contents {
    std::string nameA, nameB;
};

// Builds the live database holding content A and two backups, A and B, big
// enough (a few MiB) that a restore takes a while.
Contents Prepare(const std::string& dbPath, const std::string& backups) {
    auto db = db::InitDB(dbPath);
    if (!db) throw std::runtime_error(db.error().message);
    db::Holder holder(*db);
    repository::BackupRepository repo(holder, dbPath, fs::path(dbPath).parent_path().string());
    auto fill = [&](const std::string& mark, int rows) {
        auto lease = holder.Use();
        EXPECT_TRUE(lease->Transaction([&](db::Connection& c) -> Status {
            TRY(c.Exec("DELETE FROM fluxo"));
            for (int i = 0; i < rows; ++i)
                TRY(c.Exec("INSERT INTO fluxo (historico, observacao, excluido) VALUES (?, ?, 'N')",
                           {mark, std::string(600, mark[0])}));
            return Ok();
        }));
    };
    fill("B", kRowsB);
    auto b = repo.CreateBackupInFolder(backups);
    fill("A", kRowsA);
    auto a = repo.CreateBackupInFolder(backups);
    if (!a || !b) throw std::runtime_error("backups");
    (*db)->Close();
    return {a->Nome, b->Nome};
}

TEST(FaultKill, RestoreKilledAtRandomMomentsLeavesOneWholeContent) {
    TempDir root;
    fs::create_directories(root.File("data"));
    const std::string dbPath = root.File("data/orlix.sqlite");
    const std::string backups = root.File("backups");
    const Contents c = Prepare(dbPath, backups);

    const auto seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(20, 2000);  // one restore takes a few hundred ms
    int restoresSeen = 0, sawA = 0, sawB = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            OrlixProcess p(ORLIX_FAULT_HELPER, {"loop", dbPath, backups, c.nameA, c.nameB}, {}, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
            p.Kill(SIGKILL);
            p.Wait(5000);
            for (size_t pos = 0; (pos = p.Stdout().find("restaurado", pos)) != std::string::npos; ++pos)
                ++restoresSeen;
            ASSERT_EQ(p.Stderr().find("restaurar"), std::string::npos) << p.Stderr();
        }
        auto db = db::InitDB(dbPath);
        ASSERT_TRUE(db) << db.error().message;
        auto check = (*db)->QueryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'");
        ASSERT_TRUE(check);
        EXPECT_EQ(*check, 1);
        const int64_t a = *(*db)->QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico = 'A'");
        const int64_t b = *(*db)->QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico = 'B'");
        const bool wholeA = a == kRowsA && b == 0, wholeB = b == kRowsB && a == 0;
        EXPECT_TRUE(wholeA || wholeB) << "A=" << a << " B=" << b;
        sawA += wholeA;
        sawB += wholeB;
        (*db)->Close();
        // Safety copies pile up with every restore; keep the folder small.
        for (const auto& e : fs::directory_iterator(backups))
            if (e.path().filename().string().find("_auto_") != std::string::npos) fs::remove(e.path());
    }
    // A later restore clears the scratch files the killed ones left behind.
    {
        auto db = db::InitDB(dbPath);
        ASSERT_TRUE(db);
        db::Holder holder(*db);
        repository::BackupRepository repo(holder, dbPath, root.File("data"));
        auto r = repo.RestoreBackupFile(backups, c.nameA);
        ASSERT_TRUE(r) << r.error().message;
        for (const auto& e : fs::directory_iterator(root.File("data")))
            EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
    }
    EXPECT_GT(restoresSeen, 0) << "the kills must land while restores run";
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

}  // namespace
}  // namespace orlix::testing
