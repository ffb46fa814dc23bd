#pragma once
// The listening socket, taken over from an earlier instance of the program
// when it holds the port, or the next free port above it.
#include <optional>
#include <string>

#include "internal/core/expected.h"

namespace orlix::shell {

struct Listener {
    int fd = -1;
    std::string port;  // the port actually used
};

// Listens on every interface at the port (TCP), with SO_REUSEADDR only.
Expected<int> ListenTCP(const std::string& port);

// Asks whatever answers on 127.0.0.1:port whether it is this application;
// its process id when it is.
std::optional<long> ProbeEarlierInstance(const std::string& port);

// Tells the earlier instance to exit; the answer is not read.
void RequestEarlierInstanceExit(const std::string& port);

// The requested port, or the earlier instance's port after it exited, or the
// first free port of base+1..base+50.
Expected<Listener> setupListener(const std::string& port);

}  // namespace orlix::shell
