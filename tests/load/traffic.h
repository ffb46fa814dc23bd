#pragma once
// Our own HTTP load generator: a number of keep-alive connections, each on
// a thread of its own, sending a weighted mix of ledger reads with filters,
// dashboards, a financial report and entry saves until stopped. Every save
// carries a unique mark in its history, so the database can be checked
// afterwards for each save the server acknowledged.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlix::testing {

enum class Kind { Ledger, Dashboard, Report, Save };
inline constexpr std::array kAllKinds = {Kind::Ledger, Kind::Dashboard, Kind::Report, Kind::Save};
const char* KindName(Kind k);

struct TrafficPlan {
    int port = 0;
    std::string cookie;  // "orlix_session=..."
    int connections = 50;
    std::array<int, 4> weights = {50, 15, 5, 30};  // relative share of each Kind
    std::string markPrefix;                          // saves: markPrefix + connection + "-" + n
    std::vector<int> boxes = {1};                    // cash boxes of saves and filters
    int firstYear = 2022, lastYear = 2026;           // date range of filters
    uint64_t seed = 1;
    // Fifty clients with no pause between requests keep two cores saturated,
    // so answers queue for seconds (latency = connections / throughput);
    // a request counts as failed only when the server stops answering it.
    int readTimeoutSeconds = 60;
};

struct KindResult {
    std::vector<double> latencyMs;  // answered as expected
    int64_t failures = 0;           // no answer, or not the expected status
    std::vector<std::string> failureNotes;  // the first few, for the report
};

struct TrafficResult {
    std::array<KindResult, 4> kinds;
    std::vector<std::string> ackedMarks;       // saves answered with the redirect
    std::vector<std::string> unansweredMarks;  // saves sent that got no redirect
    std::vector<std::string> refusedMarks;     // saves that found no server to connect to
    double seconds = 0;

    const KindResult& of(Kind k) const { return kinds[static_cast<size_t>(k)]; }
    int64_t Failures() const;
};

class Traffic {
public:
    explicit Traffic(TrafficPlan plan);
    ~Traffic();
    Traffic(const Traffic&) = delete;
    Traffic& operator=(const Traffic&) = delete;

    // Lets every connection finish its current request, then gathers.
    TrafficResult Stop();
    // Saves acknowledged so far (all connections).
    int64_t AckedSoFar() const { return acked_.load(); }

private:
    void RunConnection(int index);

    TrafficPlan plan_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> acked_{0};
    std::mutex mu_;
    TrafficResult result_;
    std::vector<std::thread> threads_;
    int64_t startedNs_ = 0;
    bool stopped_ = false;
};

}  // namespace orlix::testing
