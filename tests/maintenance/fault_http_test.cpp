// Entries saved through HTTP on several connections while a restore and then
// a rebuild run on the same server: every acknowledged entry survives where
// it must, and the database stays sound.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "internal/db/database.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each thread has its own HTTP client but shares one session, the failure list and the list of
// acknowledged marks. A LiveOrlix passed in must outlive the object, since the threads hold a
// reference to it.
class HttpWriters {
public:
    HttpWriters(const LiveOrlix& live, const std::string& session, int connections) {
        for (int t = 0; t < connections; ++t)
            threads_.emplace_back([this, &live, session, t] { Run(live.port(), session, t); });
    }
    ~HttpWriters() { Stop(); }
    // A thread sees the flag only between requests, so one already sent is still recorded before
    // the join. The joinable check lets the destructor repeat the call after the test has stopped
    // the writers.
    void Stop() {
        stop_ = true;
        for (auto& th : threads_)
            if (th.joinable()) th.join();
    }
    // Each acknowledged mark with the epoch when its request started and the
    // epoch when its answer came.
    struct Ack {
        std::string mark;
        int started, answered;
    };
    std::vector<Ack> Acked() {
        std::lock_guard lock(mu_);
        return acked_;
    }
    std::vector<std::string> Failures() {
        std::lock_guard lock(mu_);
        return failures_;
    }
    // Raised by the test thread: 1 just before the restore is posted, 2 once it has answered, 3
    // just before the rebuild.
    std::atomic<int> epoch{0};

private:
    void Run(int port, const std::string& session, int t) {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        c.set_read_timeout(60, 0);
        for (int i = 0; !stop_; ++i) {
            // Read before sending, while the second reading comes after the answer. An entry can
            // therefore look later than it was, but answered == 0 proves the answer came before
            // the restore was posted.
            const int started = epoch.load();
            const std::string mark = "h" + std::to_string(t) + "-" + std::to_string(i);
            auto r = c.Post("/fluxo/salvar", {{"Cookie", session}},
                            httplib::Params{{"codigocontas", "5858"}, {"codigoplanodecontas", "1"},
                                            {"datamovimento", "2026-02-01"}, {"historico", mark},
                                            {"valorentrada", "1,00"}, {"redirect", "/"}});
            // Locked only after the answer, so the requests of different threads can overlap.
            std::lock_guard lock(mu_);
            if (r && r->status == 303)
                acked_.push_back({mark, started, epoch.load()});
            else
                failures_.push_back(mark + ": " + (r ? std::to_string(r->status) + " " + r->body : "sem resposta"));
        }
    }

    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<Ack> acked_;
    std::vector<std::string> failures_;
    std::vector<std::thread> threads_;
};

std::set<std::string> Marks(const std::string& path, bool atRest) {
    std::set<std::string> out;
    sqlite3* raw = nullptr;
    // With immutable=1 SQLite takes no locks and ignores any WAL, which suits only a file nobody
    // writes. The live file is opened normally because the server still has it in use.
    const std::string uri = atRest ? "file:" + path + "?immutable=1" : "file:" + path;
    if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(raw, 10000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT historico FROM fluxo WHERE historico LIKE 'h%-%'", -1, &st, nullptr) ==
            SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    // Needed after a failed open too, which usually still yields a handle. A failure leaves the
    // set empty, so the test counts the marks as lost.
    sqlite3_close_v2(raw);
    return out;
}

std::string SafetyCopyIn(const std::string& body) {
    std::smatch m;
    // Group 1 is the bare file name, including a numeric suffix such as _2 before .sqlite when
    // there is one.
    if (!std::regex_search(body, m, std::regex("<code>([0-9_]+_orlix_auto_antes_(restauracao|reparo)(_[0-9]+)?\\.sqlite)</code>")))
        return "";
    return m[1].str();
}

TEST(FaultHttp, WritersThroughRestoreAndRebuild) {
    LiveOrlix live;
    ASSERT_TRUE(live.ok());
    const std::string admin = live.LoginAdmin();
    const std::string backups = (live.dataDir() / "backups").string();
    ASSERT_EQ(live.Post("/backup", {{"executar_backup", "1"}, {"pasta_destino", ""}}, admin).status, 200);
    std::string base;
    for (const auto& e : fs::directory_iterator(backups)) base = e.path().filename().string();
    ASSERT_FALSE(base.empty());

    // Started only after the base backup was made, so that file holds none of their marks and a
    // restored mark cannot come from it.
    HttpWriters writers(live, admin, 4);
    std::this_thread::sleep_for(500ms);
    writers.epoch = 1;
    Answer restored = live.Post("/backup?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", base}}, admin);
    writers.epoch = 2;
    const std::string safety = SafetyCopyIn(restored.body);
    ASSERT_FALSE(safety.empty()) << restored.body.substr(0, 2000);
    std::this_thread::sleep_for(500ms);

    writers.epoch = 3;
    Answer rebuilt = live.Post("/backup?tab=repair", {{"acao_reconstruir", "1"}}, admin);
    EXPECT_NE(rebuilt.body.find("Reconstrução estrutural de emergência concluída com sucesso!"), std::string::npos);
    EXPECT_EQ(rebuilt.body.find("Linhas que não puderam ser lidas"), std::string::npos);
    std::this_thread::sleep_for(500ms);
    // Joined before the lists and the live file are read, so no later acknowledgement can be
    // missing from the comparison.
    writers.Stop();

    const auto failures = writers.Failures();
    EXPECT_TRUE(failures.empty()) << failures.front();
    const auto inSafety = Marks(backups + "/" + safety, true);
    const auto inLive = Marks((live.dataDir() / "orlix.sqlite").string(), false);
    // Answered before the restore was asked for: in the safety copy. Sent
    // after it returned: in the live file. Anything in between: in one of them.
    int before = 0, after = 0, lost = 0;
    for (const auto& a : writers.Acked()) {
        const bool safe = inSafety.count(a.mark) > 0, present = inLive.count(a.mark) > 0;
        // Counts broken rules, not entries: a mark with answered 0 found in neither file adds 1
        // here and 1 on the next check.
        if (safe == present) ++lost;  // in neither, or (impossibly) in both
        if (a.answered == 0) before += safe ? 1 : 0, lost += safe ? 0 : 1;
        if (a.started >= 2) after += present ? 1 : 0, lost += present ? 0 : 1;
    }
    EXPECT_EQ(lost, 0);
    // Without these two checks the test would pass even if no write had landed before or after the
    // restore.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    // A sound database yields the single row 'ok', while a damaged one yields rows describing the
    // problems, so the count would be 0.
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

}  // namespace
}  // namespace orlix::testing
