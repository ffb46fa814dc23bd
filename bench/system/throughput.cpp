/*
 * Runs the load test's traffic for a set time against an orlix started on a copy of the ledger,
 * then turns the recorded latencies into a rate and a 99th percentile. The copy is made before the
 * process starts and removed after it is gone.
 */
#include "bench/system/throughput.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/system/live_orlix_process.h"
#include "tests/load/latency.h"
#include "tests/load/traffic.h"

namespace orlix::bench {

namespace fs = std::filesystem;

std::optional<ThroughputFigures> MeasureThroughput(const ThroughputRun& run) {
    const fs::path copy = fs::path(run.workDir) / "throughput.sqlite";
    fs::copy_file(run.dbPath, copy, fs::copy_options::overwrite_existing);
    // Declared outside the block so that the figures outlive the process and the traffic, which
    // both end at its closing brace, before the files are removed.
    std::optional<ThroughputFigures> figures;
    {
        auto live = LiveOrlixProcess::Start(run.binary, copy.string(), run.workDir);
        if (!live) return std::nullopt;
        testing::TrafficPlan plan;
        plan.port = live->port();
        plan.cookie = live->cookie();
        plan.connections = 50;
        plan.markPrefix = "bench-";
        plan.boxes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        plan.firstYear = run.firstYear;
        plan.lastYear = run.lastYear;
        testing::Traffic traffic(plan);
        std::this_thread::sleep_for(std::chrono::seconds(run.seconds));
        const testing::TrafficResult result = traffic.Stop();
        // The kinds are pooled before the percentile is taken, so frequent kinds weigh more in it.
        std::vector<double> all;
        for (auto kind : testing::kAllKinds) {
            const auto& of = result.of(kind);
            all.insert(all.end(), of.latencyMs.begin(), of.latencyMs.end());
        }
        // With 40000 latencies over 20 seconds the rate is 2000 requests per second.
        figures = ThroughputFigures{
            static_cast<double>(all.size()) / result.seconds, testing::Percentile(all, 99), result.Failures(), {}};
        for (auto kind : testing::kAllKinds)
            for (const auto& note : result.of(kind).failureNotes)
                figures->failureNotes.push_back(std::string(testing::KindName(kind)) + ": " + note);
    }
    std::error_code ec;
    // SQLite may leave its -wal and -shm files beside the database; a missing one is no error
    // here.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(copy.string() + suffix, ec);
    return figures;
}

}  // namespace orlix::bench
