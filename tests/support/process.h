#pragma once
// Starts the built orlix executable for live tests: a free port, its own
// data directory, output captured to files, killed when the test ends.
#include <map>
#include <string>
#include <vector>

namespace orlix::testing {

// A TCP port nobody listens on right now (bound once on port 0).
int FreePort();

class OrlixProcess {
public:
    // args are appended after the program name; env entries are added to
    // (or replace) the inherited environment.
    OrlixProcess(const std::string& binary, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::string& workDir);
    ~OrlixProcess();
    OrlixProcess(const OrlixProcess&) = delete;

    int pid() const { return pid_; }
    // Polls GET /api/ping until it answers 200 or the time runs out.
    bool WaitForPing(int port, int timeoutMs = 15000) const;
    // Waits for the process to end; returns its exit status (or -1 on time-out).
    int Wait(int timeoutMs = 15000);
    void Kill(int signal = 9);
    std::string Stdout() const;
    std::string Stderr() const;

private:
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    std::string outPath_, errPath_;
};

// Path of the orlix binary under test (ORLIX_BIN, set by CTest).
std::string OrlixBinary();

}  // namespace orlix::testing
