#pragma once
// The real orlix process the benchmark times: started on a free port over
// a given database, asked over HTTP like the application window asks, and
// watched through /proc for its resident memory.
#include <memory>
#include <string>

#include "tests/support/live_server.h"

namespace orlix::bench {

struct Timed {
    int status = 0;
    double ms = 0;
    size_t bytes = 0;
};

class LiveOrlixProcess {
public:
    // Starts orlix -no-browser on dbPath with workDir as its data and working
    // folder;
    // null when it does not answer in time. startMs receives the time from
    // starting the process until /api/ping first answered.
    static std::unique_ptr<LiveOrlixProcess> Start(const std::string& binary, const std::string& dbPath,
                                                   const std::string& workDir, double* startMs = nullptr);
    // GET with the session cookie; the body is counted, not kept.
    Timed Get(const std::string& target) const;
    // Peak resident memory since the last reset, and the current one, in KiB.
    void ResetPeakMemory() const;
    long PeakKiB() const;
    long ResidentKiB() const;
    const std::string& cookie() const { return cookie_; }
    int port() const;

private:
    long StatusField(const char* name) const;
    std::unique_ptr<testing::LiveServer> server_;
    std::string cookie_;
};

// The session cookie of the seeded administrator under the benchmark's
// fixed session key (given to every orlix it starts).
std::string AdminCookie();
inline constexpr const char* kBenchSessionKey = "benchmark session key";

}  // namespace orlix::bench
