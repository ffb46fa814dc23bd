// Who may end the process: loopback peers only, and from a browser only
// this server's own pages.
#include "internal/server/sessions/exit_guard.h"

#include <gtest/gtest.h>

namespace orlix::server {
namespace {

TEST(ExitGuard, LoopbackAddresses) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1", true},        {"127.255.0.9", true},       {"::1", true},
        {"::ffff:127.0.0.1", true}, {"::ffff:127.8.1.2", true},  {"128.0.0.1", false},
        {"192.168.0.10", false},    {"::ffff:192.168.0.10", false}, {"fe80::1", false},
        {"::", false},              {"", false},                 {"localhost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback);
    }
}

TEST(ExitGuard, OwnOriginOnly) {
    struct Case {
        const char* secFetchSite;
        const char* origin;
        const char* host;
        bool admitted;
    };
    const Case cases[] = {
        {"", "", "127.0.0.1:8080", true},  // the newer instance: no browser headers
        {"same-origin", "", "localhost:8080", true},
        {"none", "", "localhost:8080", true},  // typed into the address bar
        {"same-origin", "http://localhost:8080", "127.0.0.1:8080", true},
        {"", "http://127.0.0.1:8080", "localhost:8080", true},
        {"", "http://[::1]:8080", "[::1]:8080", true},
        {"", "HTTP://LOCALHOST:8080", "localhost:8080", true},
        {"cross-site", "", "localhost:8080", false},
        {"Cross-Site", "", "localhost:8080", false},
        {"same-site", "http://localhost:8080", "localhost:8080", false},
        {"", "http://evil.example", "localhost:8080", false},
        {"", "http://localhost:8081", "localhost:8080", false},
        {"", "https://localhost:8080", "localhost:8080", false},
        {"", "null", "localhost:8080", false},
        // a name rebound to 127.0.0.1: the browser sees its own origin
        {"same-origin", "http://rebound.example:8080", "rebound.example:8080", false},
        {"same-origin", "", "rebound.example:8080", false},
        {"", "", "127.0.0.2:8080", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.secFetchSite) + " | " + c.origin + " | " + c.host);
        // 8080 is the server's own port, which is why an Origin on 8081 fails.
        EXPECT_EQ(IsFromOwnOrigin(c.secFetchSite, c.origin, c.host, 8080), c.admitted);
    }
}

}  // namespace
}  // namespace orlix::server
