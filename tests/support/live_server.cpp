/*
 * Runs the program under test as a child process on a port and gives tests HTTP access to it. The
 * constructor settles folders, database path and port, calls the caller's hook, then spawns the
 * child, because its arguments and environment are built from those values. WaitUntilAnswering
 * reports through ok_ and startMs_ instead of throwing, so callers check ok() first. Login passes
 * the answer's headers to SessionCookie, whose result can be sent back as a Cookie header.
 */
#include "tests/support/live_server.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace orlix::testing {
namespace {

// Fills `own` only when no folder was given, so a caller's folder is never deleted here. The
// temporary ones outlive the process: proc_ is declared after them in the class and is therefore
// destroyed first.
std::filesystem::path OwnOrGiven(const std::string& given, std::optional<TempDir>& own) {
    if (!given.empty()) return given;
    own.emplace();
    return own->path();
}

std::map<std::string, std::string> ChildEnvironment(const LiveOptions& options, const std::filesystem::path& dataDir) {
    std::map<std::string, std::string> env = options.env;
    // emplace keeps an entry that is already there, so {"PORT", "9000"} in options.env stays 9000,
    // while a PORT inherited from the shell becomes blank.
    for (const char* blank : {"PORT", "ORLIX_LISTEN", "ORLIX_KIOSK"}) env.emplace(blank, "");
    env.emplace("SNAP_USER_DATA", dataDir.string());
    if (!options.sessionKey.empty()) env.emplace("ORLIX_SESSION_KEY", options.sessionKey);
    if (!options.adminPassword.empty()) env.emplace("ORLIX_ADMIN_PASSWORD", options.adminPassword);
    return env;
}

}  // namespace

LiveServer::LiveServer(LiveOptions options)
    : adminPassword_(options.adminPassword), readTimeoutSec_(options.readTimeoutSec) {
    dataDir_ = OwnOrGiven(options.dataDir, ownData_);
    workDir_ = OwnOrGiven(options.workDir, ownWork_);
    dbPath_ = options.dbPath.empty() ? (dataDir_ / "orlix.sqlite").string() : options.dbPath;
    if (options.beforeStart) options.beforeStart(workDir_);
    std::string port = options.port.empty() ? std::to_string(FreePort()) : options.port;
    // The program gets the text unchanged; only the fixture's clients use the number, and atoi
    // turns text such as "abc" into 0.
    port_ = std::atoi(port.c_str());

    std::vector<std::string> args = {"-no-browser", "-port", port, "-db", dbPath_};
    args.insert(args.end(), options.extraArgs.begin(), options.extraArgs.end());
    // Taken before the fork, so startMs_ includes the time to spawn the process.
    const auto start = std::chrono::steady_clock::now();
    proc_ = std::make_unique<OrlixProcess>(options.binary.empty() ? OrlixBinary() : options.binary, args,
                                           ChildEnvironment(options, dataDir_), workDir_.string());
    if (options.waitUntilAnswering) WaitUntilAnswering(start, options.startTimeoutMs, options.pollMs);
}

void LiveServer::WaitUntilAnswering(std::chrono::steady_clock::time_point start, int timeoutMs, int pollMs) {
    // One client for every attempt, so the time measured is the program's.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    httplib::Client cli("127.0.0.1", port_);
    cli.set_connection_timeout(0, 100000);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto r = cli.Get("/api/ping"); r && r->status == 200) {
            startMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            ok_ = true;
            return;
        }
        // Wait(0) gives -1 while the child runs; on any other value ok_ stays false.
        if (proc_->Wait(0) != -1) return;  // it ended: no point waiting on
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

std::string LiveServer::Output() const {
    return "--- stdout ---\n" + proc_->Stdout() + "--- stderr ---\n" + proc_->Stderr();
}

std::unique_ptr<httplib::Client> LiveServer::Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(readTimeoutSec_, 0);
    return c;
}

std::string LiveServer::Login(const std::string& user, const std::string& password) const {
    auto r = Client()->Post("/login", httplib::Params{{"usuario", user}, {"senha", password}, {"login", "1"}});
    return r ? SessionCookie(r->headers) : "";
}

std::string SessionCookie(const httplib::Headers& headers) {
    const std::string name = "orlix_session=";
    auto [b, e] = headers.equal_range("Set-Cookie");
    for (auto it = b; it != e; ++it)
        if (it->second.rfind(name, 0) == 0) {
            // Drops the attributes: "orlix_session=abc; Path=/" becomes "orlix_session=abc".
            std::string cookie = it->second.substr(0, it->second.find(';'));
            // A cleared cookie is no session.
            return cookie == name ? "" : cookie;
        }
    return "";
}

}  // namespace orlix::testing
