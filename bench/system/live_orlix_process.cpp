/*
 * Starts an orlix process through the test support's LiveServer, times GETs against it over
 * loopback HTTP and reads its memory figures from /proc. Start comes first and leaves behind the
 * server and the cookie that the other methods use. The cookie is signed in this process, so both
 * sides have to hold the same session key.
 */
#include "bench/system/live_orlix_process.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "internal/server/sessions/session.h"

namespace orlix::bench {

std::string AdminCookie() {
    ::setenv("ORLIX_SESSION_KEY", kBenchSessionKey, 1);
    httplib::Response res;
    server::SetSession(res, 1, "Administrador", "admin", "admin", "pt");
    std::string set = res.get_header_value("Set-Cookie");
    // Keeps what stands before the first ';', as "name=value; Path=/" becomes "name=value", the
    // form a Cookie header takes.
    return set.substr(0, set.find(';'));
}

std::unique_ptr<LiveOrlixProcess> LiveOrlixProcess::Start(const std::string& binary, const std::string& dbPath,
                                                         const std::string& workDir, double* startMs) {
    auto out = std::unique_ptr<LiveOrlixProcess>(new LiveOrlixProcess());
    out->cookie_ = AdminCookie();
    // Polled finely so the figure is the program's own start.
    testing::LiveOptions o;
    o.binary = binary;
    o.dataDir = o.workDir = workDir;
    o.dbPath = dbPath;
    // The same key AdminCookie put in this process's environment; with another one the cookie
    // would not match the server's sessions.
    o.sessionKey = kBenchSessionKey;
    o.adminPassword = "";
    o.startTimeoutMs = 60000;
    o.pollMs = 1;
    out->server_ = std::make_unique<testing::LiveServer>(o);
    if (!out->server_->ok()) return nullptr;
    if (startMs) *startMs = out->server_->startMs();
    return out;
}

Timed LiveOrlixProcess::Get(const std::string& target) const {
    // A new client for each call, so the time includes opening the connection.
    httplib::Client cli("127.0.0.1", server_->port());
    cli.set_read_timeout(900, 0);
    Timed t;
    auto start = std::chrono::steady_clock::now();
    auto res = cli.Get(target, {{"Cookie", cookie_}}, [&](const char*, size_t n) {
        t.bytes += n;
        return true;
    });
    t.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // No response at all gives status 0, which a caller's check for 200 also rejects.
    t.status = res ? res->status : 0;
    return t;
}

void LiveOrlixProcess::ResetPeakMemory() const {
    // "5" resets the peak resident size the kernel keeps for the process.
    std::ofstream("/proc/" + std::to_string(server_->process().pid()) + "/clear_refs") << "5";
}

long LiveOrlixProcess::StatusField(const char* name) const {
    std::ifstream in("/proc/" + std::to_string(server_->process().pid()) + "/status");
    // The colon makes the match a whole field name; atol then skips the blanks and stops at the
    // unit, so "VmRSS:   2048 kB" gives 2048.
    std::string key = std::string(name) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

long LiveOrlixProcess::PeakKiB() const { return StatusField("VmHWM"); }
long LiveOrlixProcess::ResidentKiB() const { return StatusField("VmRSS"); }

int LiveOrlixProcess::port() const { return server_->port(); }

}  // namespace orlix::bench
