/*
 * Answers the probe and the two page signals with small JSON bodies. The ping reads the heartbeat
 * fields of the server under heartbeatMu, while the heartbeat route updates the server through
 * RecordHeartbeat.
 */
#include "internal/server/sessions/heartbeat_routes.h"

#include <fmt/format.h>
#include <unistd.h>

#include <ctime>

namespace orlix::server {
namespace {

// RFC 3339 with the local offset ("Z" when zero); the zero time before any
// heartbeat.
std::string Rfc3339Local(std::chrono::system_clock::time_point t) {
    // A default time point is the clock's epoch and stands for "no heartbeat yet"; without this
    // test it would print as a date in 1970.
    if (t == std::chrono::system_clock::time_point{}) return "0001-01-01T00:00:00Z";
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    auto frac = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count() % 1000000000;
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (frac) {
        // Padding to nine digits keeps the leading zeros: 5000000 ns becomes "005000000", then
        // ".005" once the trailing zeros go.
        std::string f = fmt::format("{:09}", frac);
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += "." + f;
    }
    long off = tm.tm_gmtoff;
    if (off == 0) return out + "Z";
    // The sign is split off so that division works on a positive number: -12600 seconds gives
    // "-03:30".
    char sign = off < 0 ? '-' : '+';
    off = off < 0 ? -off : off;
    return out + fmt::format("{}{:02}:{:02}", sign, off / 3600, (off % 3600) / 60);
}

constexpr const char* kOk = R"({"status":"ok"})";

}  // namespace

void HandlePing(Server& s, Request&, Response& res) {
    bool hadClient;
    std::chrono::system_clock::time_point last;
    {
        // Both fields are copied under one lock so they belong together; formatting happens after
        // it is released.
        std::lock_guard lock(s.heartbeatMu);
        hadClient = s.hasHadClient;
        last = s.lastHeartbeat;
    }
    double uptime = std::chrono::duration<double>(std::chrono::system_clock::now() - s.startTime).count();
    std::string body = fmt::format(R"({{"app":"orlix-app","has_had_client":{},"last_heartbeat":"{}","pid":{},"uptime_seconds":{}}})",
                                   hadClient ? "true" : "false", Rfc3339Local(last), static_cast<long>(::getpid()), uptime);
    res.status = 200;
    res.set_content(body + "\n", "application/json");
}

void HandleHeartbeat(Server& s, Request&, Response& res) {
    s.RecordHeartbeat();
    res.status = 200;
    res.set_content(kOk, "application/json");
}

void HandleWindowClosed(Server&, Request&, Response& res) {
    res.status = 200;
    res.set_content(kOk, "application/json");
}

}  // namespace orlix::server
