#pragma once
// The listening socket, taken over from an earlier instance of the program
// when it holds the port, or the next free port above it.
#include <string>

#include "internal/core/expected.h"

namespace orlix::shell {

struct Listener {
    int fd = -1;
    std::string port;  // the port actually used
};

// Listens on every interface at the port (TCP).
Expected<int> ListenTCP(const std::string& port);

Expected<Listener> setupListener(const std::string& port);

}  // namespace orlix::shell
