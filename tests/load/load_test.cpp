// Fifty keep-alive connections of mixed traffic against the built orlix on
// a generated 100,000-entry ledger: no request may fail, and every save the
// server acknowledged must be in the database, once.
//
// ORLIX_LOAD_SECONDS sets the length of the run (20 by default);
// ORLIX_LOAD_SEED replays the random choices of an earlier run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/load/db_census.h"
#include "tests/load/latency.h"
#include "tests/load/ledger_cache.h"
#include "tests/load/running_orlix.h"
#include "tests/load/traffic.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;

constexpr long long kLedgerEntries = 100000;
constexpr int kConnections = 50;

// Takes the variable only if the whole text is a positive number: "30" gives 30, while "30s", "0"
// and "-5" give the fallback.
long long EnvNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    return end && *end == '\0' && n > 0 ? n : fallback;
}

// The year is taken in UTC, which near New Year can differ from the local one.
int CurrentYear() {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    return static_cast<int>(std::chrono::year_month_day(today).year());
}

// count and req/s cover good answers only, because failed requests leave no latency behind; they
// show up in the last column.
void PrintReport(const TrafficResult& r) {
    std::printf("\n%-10s %8s %10s %10s %10s %10s %8s\n", "kind", "count", "req/s", "median ms", "p99 ms", "max ms",
                "failed");
    size_t total = 0;
    for (Kind k : kAllKinds) {
        const auto& kr = r.of(k);
        const LatencySummary s = Summarise(kr.latencyMs);
        total += s.count;
        std::printf("%-10s %8zu %10.1f %10.1f %10.1f %10.1f %8lld\n", KindName(k), s.count, s.count / r.seconds,
                    s.medianMs, s.p99Ms, s.maxMs, static_cast<long long>(kr.failures));
    }
    std::printf("%-10s %8zu %10.1f   (%d connections, %.1f s)\n\n", "all", total, total / r.seconds, kConnections,
                r.seconds);
    std::fflush(stdout);
}

// The order matters: the ledger is copied and given its password before the server opens it, the
// login comes before the traffic that uses its cookie, and the marks are counted once all
// connections have finished.
TEST(Load, FiftyConnectionsOfMixedTrafficFailNothingAndLoseNoSave) {
    const auto cached = EnsureGeneratedLedger(ORLIX_GEN, ORLIX_LOAD_LEDGER_CACHE, kLedgerEntries);
    ASSERT_TRUE(cached.error.empty()) << cached.error;

    TempDir root;
    const fs::path data = root.path() / "data", work = root.path() / "work";
    fs::create_directories(data);
    fs::create_directories(work);
    const std::string db = (data / "orlix.sqlite").string();
    // The server writes to its database, so it gets a copy and the cached ledger stays as
    // generated for the next run.
    fs::copy_file(cached.path, db);
    ASSERT_TRUE(SetAdminPassword(db, kTrafficAdminPassword));

    LiveServer orlix(TrafficOptions(db, data.string(), work.string()));
    ASSERT_TRUE(orlix.ok()) << orlix.process().Stderr();
    const std::string cookie = orlix.LoginAdmin();
    ASSERT_FALSE(cookie.empty());

    const auto seconds = EnvNumber("ORLIX_LOAD_SECONDS", 20);
    // Without the variable, the clock gives a seed below 1,000,000,000. The same seed repeats each
    // connection's sequence of choices if the rest of the plan is the same; how far each
    // connection gets still depends on timing.
    const auto seed = static_cast<uint64_t>(
        EnvNumber("ORLIX_LOAD_SEED", std::chrono::system_clock::now().time_since_epoch().count() % 1000000000));
    std::printf("load: %lld s, seed %llu (ORLIX_LOAD_SEED=%llu replays it)\n", static_cast<long long>(seconds),
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    // Puts the seed into the message of each failure below, so that a failing run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));

    TrafficPlan plan;
    plan.port = orlix.port();
    plan.cookie = cookie;
    plan.connections = kConnections;
    // With seed 42 the prefix is "carga-42-". The closing dash keeps it from also matching the
    // marks of seed 421.
    plan.markPrefix = "carga-" + std::to_string(seed) + "-";
    plan.boxes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    plan.lastYear = CurrentYear();
    // Five years with both ends included: 2020 to 2024 when the current year is 2024.
    plan.firstYear = plan.lastYear - 4;
    plan.seed = seed;
    Traffic traffic(plan);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    // Stop waits for the requests still under way, so the lists of marks are complete before they
    // are compared with the database.
    const TrafficResult result = traffic.Stop();
    PrintReport(result);

    for (Kind k : kAllKinds) {
        SCOPED_TRACE(KindName(k));
        const auto& kr = result.of(k);
        // Latencies are kept for good answers only, so a kind whose requests all failed is caught
        // here too.
        EXPECT_GT(kr.latencyMs.size(), 0u) << "the mix must have run every kind";
        EXPECT_EQ(kr.failures, 0);
        for (const auto& note : kr.failureNotes) ADD_FAILURE() << note;
    }

    // Looked at while the server still runs: an acknowledged save must be
    // visible to any other reader at once.
    const MarkCensus census = CountMarks(db, plan.markPrefix);
    ASSERT_TRUE(census.error.empty()) << census.error;
    // Each acknowledged mark should be held by exactly one row: none counts as lost, two or more
    // as doubled.
    size_t lost = 0, doubled = 0;
    for (const auto& mark : result.ackedMarks) {
        auto it = census.counts.find(mark);
        const int n = it == census.counts.end() ? 0 : it->second;
        lost += n == 0;
        doubled += n > 1;
    }
    EXPECT_EQ(lost, 0u) << "of " << result.ackedMarks.size() << " acknowledged saves";
    EXPECT_EQ(doubled, 0u);
    // An unanswered save may or may not have been stored, so it only raises the upper limit: with
    // 900 acknowledged and 3 unanswered, up to 903 different marks are accepted. Refused saves
    // never reached the server and are left out of the sum.
    EXPECT_LE(census.counts.size(), result.ackedMarks.size() + result.unansweredMarks.size())
        << "entries carry marks that were never sent";
    EXPECT_EQ(IntegrityCheck(db), "ok");

    orlix.process().Kill(SIGTERM);
    const std::string log = orlix.process().Stderr();
    // SQLite words its busy error as "database is locked", so the word in the server's output
    // means that a statement gave up waiting.
    EXPECT_EQ(log.find("locked"), std::string::npos) << log.substr(0, 4000);
}

}  // namespace
}  // namespace orlix::testing
