// Maintenance while the rest of the program keeps working: writers and
// readers on several threads must never see a database error, and no
// acknowledged entry may go missing.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "maint_fixture.h"
#include "tests/support/process.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Threads that insert uniquely marked entries until stopped, remembering
// which were acknowledged and when.
class Writers {
public:
    Writers(LiveDb& live, int threads) : live_(live) {
        for (int t = 0; t < threads; ++t) threads_.emplace_back([this, t] { Run(t); });
    }
    ~Writers() { Stop(); }
    void Stop() {
        stop_ = true;
        for (auto& th : threads_)
            if (th.joinable()) th.join();
    }
    // Marks acknowledged so far, with the epoch when each write started and
    // the epoch when it was acknowledged.
    struct Ack {
        std::string mark;
        int started, answered;
    };
    std::vector<Ack> Acked() {
        std::lock_guard lock(mu_);
        return acked_;
    }
    std::vector<std::string> Errors() {
        std::lock_guard lock(mu_);
        return errors_;
    }
    std::atomic<int> epoch{0};

private:
    void Run(int t) {
        for (int i = 0; !stop_; ++i) {
            const int started = epoch.load();
            std::string mark = "w" + std::to_string(t) + "-" + std::to_string(i);
            auto st = live_.AddEntry(mark);
            std::lock_guard lock(mu_);
            if (st)
                acked_.push_back({mark, started, epoch.load()});
            else
                errors_.push_back(st.error().message);
        }
    }

    LiveDb& live_;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<Ack> acked_;
    std::vector<std::string> errors_;
    std::vector<std::thread> threads_;
};

std::set<std::string> MarksIn(const std::string& path) {
    std::set<std::string> out;
    sqlite3* raw = nullptr;
    std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT historico FROM fluxo WHERE historico LIKE 'w%'", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(raw);
    return out;
}

std::set<std::string> LiveMarks(LiveDb& live) {
    std::set<std::string> out;
    auto lease = live.holder->Use();
    auto st = lease->Query("SELECT historico FROM fluxo WHERE historico LIKE 'w%'", {}, [&](const db::Row& r) -> Status {
        out.insert(r.Text(0));
        return Ok();
    });
    EXPECT_TRUE(st) << st.error().message;
    return out;
}

std::string Integrity(LiveDb& live) {
    auto lease = live.holder->Use();
    std::string out;
    (void)lease->Query("PRAGMA integrity_check", {}, [&](const db::Row& r) -> Status {
        if (out.empty()) out = r.Text(0);
        return Ok();
    });
    return out;
}

TEST(FaultWriters, RestoreThenRebuildUnderSteadyWrites) {
    LiveDb live;
    auto base = live.repo->CreateBackupInFolder(live.backupDir);
    ASSERT_TRUE(base) << base.error().message;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(live.AddEntry("carga"));  // something for the copies to carry

    Writers writers(live, 4);
    std::this_thread::sleep_for(300ms);
    writers.epoch = 1;  // entries started from here may land on either side of the swap
    auto safety = live.repo->RestoreBackupFile(live.backupDir, base->Nome);
    writers.epoch = 2;  // the swap is done: entries started from here are in the restored file
    ASSERT_TRUE(safety) << safety.error().message;
    std::this_thread::sleep_for(300ms);

    // The writers go on while the files are read: only what was acknowledged
    // before the reading began must show in it.
    const auto acked = writers.Acked();
    const auto inSafety = MarksIn(live.backupDir + "/" + *safety);
    const auto afterRestore = LiveMarks(live);
    // Acknowledged before the restore was called: in the safety copy. Started
    // after it returned: in the restored file. In between: in one of them.
    int before = 0, after = 0;
    for (const auto& a : acked) {
        SCOPED_TRACE(a.mark);
        const bool safe = inSafety.count(a.mark) > 0, restored = afterRestore.count(a.mark) > 0;
        EXPECT_NE(safe, restored) << "every acknowledged entry is in exactly one of the two files";
        if (a.answered == 0) {
            EXPECT_TRUE(safe);
            ++before;
        }
        if (a.started >= 2) {
            EXPECT_TRUE(restored);
            ++after;
        }
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);

    writers.epoch = 3;
    auto rebuilt = live.repo->RebuildDatabase(live.backupDir);
    ASSERT_TRUE(rebuilt) << rebuilt.error().message;
    EXPECT_TRUE(rebuilt->TabelasComPerda().empty());
    std::this_thread::sleep_for(300ms);
    writers.Stop();

    EXPECT_TRUE(writers.Errors().empty()) << writers.Errors().front();
    const auto final = LiveMarks(live);
    int missing = 0;
    for (const auto& a : writers.Acked())
        if (afterRestore.count(a.mark) || a.started >= 2) missing += final.count(a.mark) ? 0 : 1;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(Integrity(live), "ok");
}

TEST(FaultReaders, ClearLocksWhileReadersRunLosesNothing) {
    LiveDb live;
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(live.AddEntry("w-base"));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::mutex mu;
    std::vector<std::string> problems;
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                auto lease = live.holder->Use();
                auto n = lease->QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico = 'w-base'");
                std::lock_guard lock(mu);
                if (!n)
                    problems.push_back(n.error().message);
                else if (*n != 300)
                    problems.push_back("contagem " + std::to_string(*n));
                ++reads;
            }
        });
    Writers writers(live, 1);
    for (int round = 0; round < 5; ++round) {
        std::this_thread::sleep_for(100ms);
        auto r = live.repo->ClearLocks(live.backupDir);
        ASSERT_TRUE(r) << r.error().message;
    }
    std::this_thread::sleep_for(100ms);
    stop = true;
    for (auto& th : readers) th.join();
    writers.Stop();

    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(writers.Errors().empty());
    EXPECT_GT(reads.load(), 10);
    const auto marks = LiveMarks(live);
    for (const auto& a : writers.Acked()) EXPECT_TRUE(marks.count(a.mark)) << a.mark;
    EXPECT_EQ(Integrity(live), "ok");
}

// Side files that another process's connection uses are never taken away;
// a restore refuses to replace a file another process has open.
TEST(FaultReaders, AnotherProcessKeepsItsSideFiles) {
    LiveDb live;
    OrlixProcess other(ORLIX_FAULT_HELPER, {"hold", live.dbPath}, {}, "");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (other.Stdout().find("pronto") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_NE(other.Stdout().find("pronto"), std::string::npos) << other.Stderr();

    auto cleared = live.repo->ClearLocks(live.backupDir);
    ASSERT_TRUE(cleared) << cleared.error().message;
    EXPECT_TRUE(cleared->Removidos.empty());
    EXPECT_TRUE(fs::exists(live.dbPath + "-shm"));
    EXPECT_EQ(live.Entries("outro_processo"), 1);

    auto backup = live.repo->CreateBackupInFolder(live.backupDir);
    ASSERT_TRUE(backup);
    auto restored = live.repo->RestoreBackupFile(live.backupDir, backup->Nome);
    ASSERT_FALSE(restored);
    EXPECT_NE(restored.error().message.find("em uso por outro processo"), std::string::npos)
        << restored.error().message;
    ASSERT_TRUE(live.AddEntry("depois"));

    other.Kill();
    other.Wait();
    EXPECT_EQ(live.Entries("outro_processo"), 1);
    EXPECT_EQ(live.Entries("depois"), 1);
    EXPECT_EQ(Integrity(live), "ok");
}

}  // namespace
}  // namespace orlix::testing
