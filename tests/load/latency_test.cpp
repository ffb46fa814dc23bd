// The percentiles the load report prints.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/load/latency.h"

namespace orlix::testing {
namespace {

// The cases pin the rank at its edges. For four samples and p 50 the rank is ceil(2.0) = 2, the
// lower middle value; p 0 gives rank 0, which is raised to 1.
TEST(Latency, NearestRankPercentiles) {
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);  // 1..100
    std::vector<double> reversed(hundred.rbegin(), hundred.rend());
    struct Case {
        const char* name;
        std::vector<double> samples;
        double p, want;
    } cases[] = {
        {"empty", {}, 50, 0},
        {"one sample, any rank", {7}, 99, 7},
        {"median of an even count takes the lower", {4, 1, 3, 2}, 50, 2},
        {"p99 of 1..100", hundred, 99, 99},
        {"p99 does not depend on order", reversed, 99, 99},
        {"p100 is the largest", hundred, 100, 100},
        {"p0 is the smallest", reversed, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Percentile(c.samples, c.p), c.want);
    }
}

// Sorted, the run is 980 fives followed by 400 to 419. Rank 990 is the tenth slow answer, 409, so
// the 99th percentile shows the tail while the median stays at 5.
TEST(Latency, SummaryOfOneTailedRun) {
    std::vector<double> ms(1000, 5.0);
    for (int i = 0; i < 20; ++i) ms[static_cast<size_t>(i * 50)] = 400.0 + i;  // 2% slow answers
    const LatencySummary s = Summarise(ms);
    EXPECT_EQ(s.count, 1000u);
    EXPECT_DOUBLE_EQ(s.medianMs, 5.0);
    EXPECT_GE(s.p99Ms, 400.0);
    EXPECT_DOUBLE_EQ(s.maxMs, 419.0);
}

}  // namespace
}  // namespace orlix::testing
