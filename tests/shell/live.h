#pragma once
// Helpers for the tests that start the real program: ports held by the test
// itself, a started instance in a temporary working directory, polling.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {

// A plain listening socket on every interface that never answers: a program
// other than ours holding the port. Closed when it goes away.
class HeldPort {
public:
    explicit HeldPort(int port);
    ~HeldPort();
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True when nothing listens on the port right now.
bool PortIsFree(int port);

// A free port whose `count` successors are free as well.
int FreePortRun(int count);

// An orlix started with -no-browser on the port, its database in a fresh
// working directory.
struct Instance {
    TempDir dir;
    std::unique_ptr<OrlixProcess> process;

    Instance(const std::string& port, const std::vector<std::string>& extraArgs = {},
             const std::map<std::string, std::string>& env = {});
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

size_t CountOccurrences(const std::string& text, const std::string& needle);

}  // namespace orlix::testing
