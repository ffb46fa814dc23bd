// Entries saved over HTTP by several clients while the server is killed
// with SIGKILL at a random moment, round after round on one data folder:
// after every restart the database passes the integrity check, every save
// that had been acknowledged is there once, a save cut off by the kill is
// there at most once, and the ledger's kept summary still equals a fresh
// count of the entries.
//
// The seed is printed; ORLIX_FAULT_SEED=<seed> replays a run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "internal/db/connection.h"
#include "internal/db/fluxo_summary.h"
#include "tests/load/db_census.h"
#include "tests/load/running_orlix.h"
#include "tests/load/traffic.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

constexpr int kRounds = 30;
constexpr int kWriters = 4;
constexpr const char* kMarkPrefix = "queda-";
constexpr int kStarterBox = 5858;  // seeded into every new database

uint64_t SeedFromEnvOrClock() {
    if (const char* v = std::getenv("ORLIX_FAULT_SEED"); v && *v) return std::strtoull(v, nullptr, 10);
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
}

struct Ledger {
    std::set<std::string> acked;  // answered with the redirect
    std::set<std::string> cut;    // sent, never answered
    std::set<std::string> never;  // refused: the server never saw them
};

void ExpectSummaryExact(const std::string& db) {
    auto conn = db::Connection::Open(db);
    ASSERT_TRUE(conn) << conn.error().message;
    auto mismatches = db::SummaryMismatches(**conn);
    ASSERT_TRUE(mismatches) << mismatches.error().message;
    EXPECT_EQ(*mismatches, 0) << "summary groups that differ from the entries";
}

// What every restart must find: a sound file, each acknowledged save once,
// each cut-off save at most once, no mark the server never received, and
// a summary that matches the entries.
void ExpectSurvivors(const std::string& db, const Ledger& sent) {
    EXPECT_EQ(IntegrityCheck(db), "ok");
    ExpectSummaryExact(db);
    const MarkCensus census = CountMarks(db, kMarkPrefix);
    ASSERT_TRUE(census.error.empty()) << census.error;
    size_t lost = 0;
    for (const auto& mark : sent.acked) {
        auto it = census.counts.find(mark);
        if (it == census.counts.end()) {
            if (++lost <= 5) ADD_FAILURE() << "acknowledged save lost: " << mark;
        } else {
            EXPECT_EQ(it->second, 1) << "saved more than once: " << mark;
        }
    }
    EXPECT_EQ(lost, 0u) << "of " << sent.acked.size() << " acknowledged saves";
    for (const auto& [mark, n] : census.counts) {
        const bool known = sent.acked.count(mark) || sent.cut.count(mark);
        EXPECT_TRUE(known) << (sent.never.count(mark) ? "refused save stored: " : "mark never sent: ") << mark;
        if (sent.cut.count(mark)) {
            EXPECT_EQ(n, 1) << "cut-off save stored more than once: " << mark;
        }
    }
}

TEST(FaultKill, AcknowledgedSavesSurviveSigkillRoundAfterRound) {
    const uint64_t seed = SeedFromEnvOrClock();
    std::printf("fault: seed %llu (ORLIX_FAULT_SEED=%llu replays it)\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);
    // Time from the writers' start to the kill: from a few saves to a few hundred.
    std::uniform_int_distribution<int> killAfterMs(30, 900);

    TempDir root;
    const fs::path data = root.path() / "data", work = root.path() / "work";
    fs::create_directories(data);
    fs::create_directories(work);
    const std::string db = (data / "orlix.sqlite").string();

    Ledger sent;
    int roundsWithCutSaves = 0;
    for (int round = 0; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LiveServer orlix(TrafficOptions(db, data.string(), work.string()));
        ASSERT_TRUE(orlix.ok()) << orlix.process().Stderr();
        ExpectSurvivors(db, sent);
        if (HasFatalFailure() || round == kRounds) break;  // the last start only checks

        const std::string cookie = orlix.LoginAdmin();
        ASSERT_FALSE(cookie.empty());
        TrafficPlan plan;
        plan.port = orlix.port();
        plan.cookie = cookie;
        plan.connections = kWriters;
        plan.weights = {0, 0, 0, 1};  // saves only
        plan.markPrefix = std::string(kMarkPrefix) + std::to_string(round) + "-";
        plan.boxes = {kStarterBox};
        plan.seed = rng();
        plan.readTimeoutSeconds = 10;
        const int delay = killAfterMs(rng);
        Traffic writers(plan);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        orlix.process().Kill(SIGKILL);
        const TrafficResult r = writers.Stop();
        sent.acked.insert(r.ackedMarks.begin(), r.ackedMarks.end());
        sent.cut.insert(r.unansweredMarks.begin(), r.unansweredMarks.end());
        sent.never.insert(r.refusedMarks.begin(), r.refusedMarks.end());
        roundsWithCutSaves += !r.unansweredMarks.empty();
        std::printf("round %2d: kill after %3d ms, %4zu saves acknowledged, %zu cut off, %zu refused\n", round,
                    delay, r.ackedMarks.size(), r.unansweredMarks.size(), r.refusedMarks.size());
        std::fflush(stdout);
    }
    // The kills must have landed among saves in flight, or nothing was tested.
    EXPECT_GT(sent.acked.size(), static_cast<size_t>(kRounds));
    EXPECT_GT(roundsWithCutSaves, kRounds / 2);
}

}  // namespace
}  // namespace orlix::testing
