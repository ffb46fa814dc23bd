#pragma once
// The listening socket, taken over from an earlier instance of the program
// when it holds the port, or the next free port above it.
#include <optional>
#include <string>

#include <vector>

#include "internal/core/expected.h"
#include "network_addresses.h"

namespace orlix::shell {

struct Listener {
    std::vector<int> fds;  // one per address
    std::string port;  // the port actually used
};

// Listens at the port on each address (TCP), with SO_REUSEADDR only. An
// optional address this machine does not have is skipped; any other
// failure closes what was opened and fails.
Expected<std::vector<int>> ListenTCP(const std::vector<BindAddress>& addresses, const std::string& port);

// Asks whatever answers on 127.0.0.1:port whether it is this application;
// its process id when it is.
std::optional<long> ProbeEarlierInstance(const std::string& port);

// Tells the earlier instance to exit; the answer is not read.
void RequestEarlierInstanceExit(const std::string& port);

// The requested port, or the earlier instance's port after it exited, or the
// first free port of base+1..base+50.
Expected<Listener> setupListener(const std::vector<BindAddress>& addresses, const std::string& port);

}  // namespace orlix::shell
