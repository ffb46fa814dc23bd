#include "internal/server/sessions/exit_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace orlix::server {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The name part of a Host header ("localhost:8080", "[::1]:8080").
std::string HostName(const std::string& host) {
    if (!host.empty() && host.front() == '[') return host.substr(1, host.find(']') - 1);
    return host.substr(0, host.find(':'));
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool IsFromOwnOrigin(const std::string& secFetchSite, const std::string& origin, const std::string& host,
                     int localPort) {
    std::string site = Lower(secFetchSite);
    if (site == "cross-site" || site == "same-site") return false;
    // A page of any name can be made to resolve to 127.0.0.1 (DNS
    // rebinding); to the browser it is then its own origin. Only names that
    // are this machine by definition are ours.
    if (std::string name = Lower(HostName(host)); !host.empty() && name != "localhost" && !IsLoopbackAddress(name))
        return false;
    if (origin.empty()) return true;
    std::string given = Lower(origin);
    if (!host.empty() && given == "http://" + Lower(host)) return true;
    if (localPort <= 0) return false;
    std::string port = std::to_string(localPort);
    return given == "http://localhost:" + port || given == "http://127.0.0.1:" + port;
}

bool AdmitExitRequest(const Request& req, Response& res) {
    bool admitted = IsLoopbackAddress(req.remoteAddr) &&
                    IsFromOwnOrigin(req.Header("Sec-Fetch-Site"), req.Header("Origin"), req.Header("Host"),
                                    req.raw.local_port);
    if (!admitted) {
        res.status = 403;
        res.set_content("403 acesso negado\n", "text/plain; charset=utf-8");
    }
    return admitted;
}

}  // namespace orlix::server
