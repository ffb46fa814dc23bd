#include "network_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "internal/server/sessions/exit_guard.h"

namespace orlix::shell {
namespace {

bool IsIPv4(const std::string& text) {
    in_addr a{};
    return ::inet_pton(AF_INET, text.c_str(), &a) == 1;
}

bool IsIPv6(const std::string& text) {
    in6_addr a{};
    return ::inet_pton(AF_INET6, text.c_str(), &a) == 1;
}

std::string Numeric(const sockaddr* sa) {
    char buf[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
    else if (sa->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
    return buf;
}

Expected<std::vector<std::string>> Resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); rc != 0)
        return Error("endereço " + name + " desconhecido: " + ::gai_strerror(rc));
    std::vector<std::string> out;
    for (addrinfo* p = found; p; p = p->ai_next) {
        std::string ip = Numeric(p->ai_addr);
        if (!ip.empty() && std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
    }
    ::freeaddrinfo(found);
    if (out.empty()) return Error("endereço " + name + " sem IP");
    return out;
}

std::vector<std::string> InterfaceAddresses(bool withLoopback) {
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* p = list; p; p = p->ifa_next) {
        if (!p->ifa_addr || (p->ifa_addr->sa_family != AF_INET && p->ifa_addr->sa_family != AF_INET6)) continue;
        std::string ip = Numeric(p->ifa_addr);
        if (ip.empty() || ip.rfind("fe80:", 0) == 0) continue;  // link-local needs a zone a URL cannot carry
        if (!withLoopback && server::IsLoopbackAddress(ip)) continue;
        if (std::find(out.begin(), out.end(), ip) == out.end()) out.push_back(ip);
    }
    ::freeifaddrs(list);
    return out;
}

void AddUnique(std::vector<BindAddress>& list, BindAddress a) {
    for (const auto& b : list)
        if (b.ip == a.ip) return;
    list.push_back(std::move(a));
}

}  // namespace

std::vector<BindAddress> LoopbackAddresses() { return {{"127.0.0.1", false}, {"::1", true}}; }

bool IsWildcard(const std::string& ip) { return ip == "0.0.0.0" || ip == "::"; }

Expected<std::vector<BindAddress>> ListenAddresses(const std::string& listen) {
    std::string text = listen;
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
    std::vector<std::string> ips;
    if (IsIPv4(text) || IsIPv6(text)) ips = {text};
    else ips = TRY(Resolve(text));
    std::vector<BindAddress> out;
    for (const auto& ip : ips) AddUnique(out, {ip, false});
    // "::" takes IPv4 too (dual stack); "0.0.0.0" covers 127.0.0.1 only.
    bool dualWildcard = std::any_of(out.begin(), out.end(), [](const BindAddress& a) { return a.ip == "::"; });
    bool v4Wildcard = std::any_of(out.begin(), out.end(), [](const BindAddress& a) { return a.ip == "0.0.0.0"; });
    if (dualWildcard) return out;
    if (!v4Wildcard) AddUnique(out, {"127.0.0.1", false});
    AddUnique(out, {"::1", true});
    return out;
}

std::vector<std::string> ReachableNames(const std::string& listen, const std::vector<BindAddress>& bound) {
    std::vector<std::string> names = {listen};
    bool wildcard = false;
    for (const auto& a : bound) {
        names.push_back(a.ip);
        wildcard = wildcard || IsWildcard(a.ip);
    }
    if (wildcard) {
        for (auto& ip : InterfaceAddresses(true)) names.push_back(ip);
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0 && host[0]) {
            names.push_back(host);
            names.push_back(std::string(host) + ".local");
        }
    }
    return names;
}

std::vector<std::string> AddressesForOthers(const std::string& listen) {
    if (!IsWildcard(listen) && !(listen == "[::]")) return {listen};
    return InterfaceAddresses(false);
}

std::string UrlHost(const std::string& host) {
    if (IsIPv6(host)) return "[" + host + "]";
    return host;
}

}  // namespace orlix::shell
