#pragma once
// The one way tests and benchmarks start the built orlix: a free port, its
// own data and working folders (temporary unless given), a fixed session key
// and administrator password, a wait until /api/ping answers, an HTTP client,
// and the process killed and reaped when the fixture goes away. Its output
// is kept for failure messages.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {

inline constexpr const char* kAdminPassword = "admin-pw-1";

struct LiveOptions {
    // Empty: the build's orlix (ORLIX_BIN).
    std::string binary;
    // Empty: a temporary folder of the fixture's own.
    std::string dataDir;
    std::string workDir;
    // Empty: orlix.sqlite in the data folder.
    std::string dbPath;
    // Empty: a free port. Given as text so a test can pass one orlix refuses.
    std::string port;
    // Empty: not set (the program makes its own).
    std::string sessionKey = "live-test-key";
    // Empty: the seeded administrator keeps the program's own default.
    std::string adminPassword = kAdminPassword;
    std::vector<std::string> extraArgs;
    // Added to the inherited environment; PORT, ORLIX_LISTEN and ORLIX_KIOSK
    // are blanked unless given here, so the caller's shell cannot steer it.
    std::map<std::string, std::string> env;
    // May put files into the working folder before the program starts.
    std::function<void(const std::filesystem::path& workDir)> beforeStart;
    int startTimeoutMs = 15000;
    // False for a start expected to fail or not to answer plain HTTP on the
    // loopback (TLS, another listen address): the test waits its own way.
    bool waitUntilAnswering = true;
    // Between /api/ping attempts; the benchmark polls finely to time the start.
    int pollMs = 50;
    int readTimeoutSec = 10;
};

class LiveServer {
public:
    explicit LiveServer(LiveOptions options = {});
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // True once /api/ping answered 200 within the start time-out.
    bool ok() const { return ok_; }
    int port() const { return port_; }
    // From starting the process until /api/ping first answered.
    double startMs() const { return startMs_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& workDir() const { return workDir_; }
    const std::string& dbPath() const { return dbPath_; }
    OrlixProcess& process() { return *proc_; }
    const OrlixProcess& process() const { return *proc_; }
    // Standard output and error, for a failing assertion's message.
    std::string Output() const;

    std::unique_ptr<httplib::Client> Client() const;
    // Logs in through /login; "orlix_session=<value>" or "" on failure.
    std::string Login(const std::string& user, const std::string& password) const;
    std::string LoginAdmin() const { return Login("admin", adminPassword_); }

private:
    void WaitUntilAnswering(std::chrono::steady_clock::time_point start, int timeoutMs, int pollMs);

    std::optional<TempDir> ownData_, ownWork_;
    std::filesystem::path dataDir_, workDir_;
    std::string dbPath_, adminPassword_;
    int port_ = 0;
    int readTimeoutSec_ = 10;
    double startMs_ = -1;
    std::unique_ptr<OrlixProcess> proc_;
    bool ok_ = false;
};

// "orlix_session=<value>" from an answer's Set-Cookie lines ("" when none).
std::string SessionCookie(const httplib::Headers& headers);

}  // namespace orlix::testing
