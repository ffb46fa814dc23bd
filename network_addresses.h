#pragma once
// Where the server listens. By default only this machine reaches it
// (127.0.0.1 and ::1); serving other machines is an explicit choice of one
// address, name or wildcard (-listen), and the loopback addresses stay
// served so the desktop window keeps working.
#include <string>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::shell {

struct BindAddress {
    std::string ip;         // numeric IPv4 or IPv6
    bool optional = false;  // skipped when this machine has no such address (::1 without IPv6)
};

// The loopback pair.
std::vector<BindAddress> LoopbackAddresses();

// The addresses of a -listen value: an IP literal, a wildcard ("0.0.0.0",
// "::") or a host name, with the loopback addresses it does not already
// cover.
Expected<std::vector<BindAddress>> ListenAddresses(const std::string& listen);

// True for 0.0.0.0 and ::.
bool IsWildcard(const std::string& ip);

// The Host names other machines may use to reach a -listen server: the value
// itself, its addresses, and for a wildcard every address of this machine's
// interfaces and its host name.
std::vector<std::string> ReachableNames(const std::string& listen, const std::vector<BindAddress>& bound);

// The addresses to print for other machines: the value as given, or for a
// wildcard this machine's non-loopback interface addresses.
std::vector<std::string> AddressesForOthers(const std::string& listen);

// "[::1]" for IPv6 literals, the text unchanged otherwise (for URLs).
std::string UrlHost(const std::string& host);

}  // namespace orlix::shell
