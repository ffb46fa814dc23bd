#pragma once
// Summaries of request latencies for the load report.
#include <cstddef>
#include <vector>

namespace orlix::testing {

// Nearest-rank percentile (p in 0..100) of the samples; 0 when there are none.
double Percentile(std::vector<double> samples, double p);

struct LatencySummary {
    size_t count = 0;
    double medianMs = 0, p99Ms = 0, maxMs = 0;
};

LatencySummary Summarise(const std::vector<double>& latenciesMs);

}  // namespace orlix::testing
