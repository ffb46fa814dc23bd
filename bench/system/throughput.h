#pragma once
// Many clients at once: fifty keep-alive connections sending the load test's
// mix of ledger pages, dashboards, reports and saves to a real orlix on a
// copy of the ledger (the saves must not change the cached file).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlix::bench {

struct ThroughputFigures {
    double requestsPerSecond = 0;
    double p99Ms = 0;
    int64_t failures = 0;
    std::vector<std::string> failureNotes;  // what the first failures of each kind answered
};

struct ThroughputRun {
    std::string binary, dbPath, workDir;
    int seconds = 20;
    int firstYear = 0, lastYear = 0;  // of the filters the clients send
};

// Empty when orlix did not start.
std::optional<ThroughputFigures> MeasureThroughput(const ThroughputRun& run);

}  // namespace orlix::bench
