/*
 * Reduces a list of latencies to its count, median, 99th percentile and maximum, each percentile
 * being one of the measured samples, not an interpolation.
 */
#include "tests/load/latency.h"

#include <algorithm>
#include <cmath>

namespace orlix::testing {

double Percentile(std::vector<double> samples, double p) {
    if (samples.empty()) return 0;
    // Rank ceil(p/100 * n), 1-based, clamped to the sample range.
    const double n = static_cast<double>(samples.size());
    size_t rank = static_cast<size_t>(std::ceil(p / 100.0 * n));
    rank = std::clamp<size_t>(rank, 1, samples.size());
    // Puts only the wanted rank in its sorted place, cheaper than a full sort; it reorders the
    // by-value copy, not the caller's list.
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank - 1), samples.end());
    return samples[rank - 1];
}

LatencySummary Summarise(const std::vector<double>& latenciesMs) {
    LatencySummary s;
    s.count = latenciesMs.size();
    if (latenciesMs.empty()) return s;
    s.medianMs = Percentile(latenciesMs, 50);
    s.p99Ms = Percentile(latenciesMs, 99);
    s.maxMs = *std::max_element(latenciesMs.begin(), latenciesMs.end());
    return s;
}

}  // namespace orlix::testing
