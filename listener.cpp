#include "listener.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "internal/core/log.h"

namespace orlix::shell {
namespace {

constexpr int kProbeTimeoutSeconds = 1;
constexpr auto kRetryWait = std::chrono::milliseconds(100);
constexpr int kRetries = 20;
constexpr long kFallbackBase = 8080;
constexpr long kFallbackSpan = 50;

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A port the probe can reach: a plain decimal number in range.
std::optional<int> ConnectablePort(const std::string& port) {
    if (!AllDigits(port) || port.size() > 5) return std::nullopt;
    int p = std::stoi(port);
    if (p < 1 || p > 65535) return std::nullopt;
    return p;
}

// The requested port read as a signed decimal number, the base of the
// fallback search.
std::optional<long> DecimalNumber(const std::string& s) {
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    if (begin != end && *begin == '+') ++begin;
    long value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
    return value;
}

// One listening socket on a numeric address; IPv6 sockets take IPv4 too
// only for the "::" wildcard.
// errno of a failure is left in *err.
Expected<int> ListenOne(const std::string& ip, uint16_t port, const std::string& portText, int* err) {
    sockaddr_storage storage{};
    socklen_t size = 0;
    bool v6 = ip.find(':') != std::string::npos;
    if (v6) {
        auto* addr = reinterpret_cast<sockaddr_in6*>(&storage);
        addr->sin6_family = AF_INET6;
        addr->sin6_port = htons(port);
        if (::inet_pton(AF_INET6, ip.c_str(), &addr->sin6_addr) != 1) return Error("listen tcp: address " + ip);
        size = sizeof *addr;
    } else {
        auto* addr = reinterpret_cast<sockaddr_in*>(&storage);
        addr->sin_family = AF_INET;
        addr->sin_port = htons(port);
        if (::inet_pton(AF_INET, ip.c_str(), &addr->sin_addr) != 1) return Error("listen tcp: address " + ip);
        size = sizeof *addr;
    }
    std::string where = "listen tcp " + UrlHost(ip) + ":" + portText;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *err = errno;
        return Error(where + ": socket: " + std::strerror(*err));
    }
    // SO_REUSEADDR only: with SO_REUSEPORT a second instance would share the
    // port silently instead of finding it taken.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (v6) {
        int only = ip == "::" ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), size) != 0 || ::listen(fd, 128) != 0) {
        *err = errno;
        ::close(fd);
        return Error(where + ": bind: " + std::strerror(*err));
    }
    return fd;
}

void ConfigureClient(httplib::Client& cli) {
    cli.set_connection_timeout(kProbeTimeoutSeconds, 0);
    cli.set_read_timeout(kProbeTimeoutSeconds, 0);
    cli.set_write_timeout(kProbeTimeoutSeconds, 0);
}

// The pid of a ping reply that names this application.
std::optional<long> OurPid(const std::string& body) {
    auto reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    auto app = reply.find("app");
    if (app == reply.end() || !app->is_string() || app->get<std::string>() != "orlix-app") return std::nullopt;
    auto pid = reply.find("pid");
    if (pid == reply.end()) return 0;
    if (!pid->is_number_integer()) return std::nullopt;
    return pid->get<long>();
}

std::optional<Listener> WaitForPortRelease(const std::vector<BindAddress>& addresses, const std::string& port) {
    for (int i = 0; i < kRetries; ++i) {
        std::this_thread::sleep_for(kRetryWait);
        if (auto fds = ListenTCP(addresses, port)) return Listener{*fds, port};
    }
    return std::nullopt;
}

Expected<Listener> SearchFreePort(const std::vector<BindAddress>& addresses, const std::string& port,
                                  const Error& firstFailure) {
    long base = DecimalNumber(port).value_or(kFallbackBase);
    log::Line("Procurando próxima porta disponível...");
    for (long p = base + 1; p <= base + kFallbackSpan; ++p) {
        std::string candidate = std::to_string(p);
        if (auto fds = ListenTCP(addresses, candidate)) {
            log::Printf("✔ Utilizando porta alternativa disponível: {}", candidate);
            return Listener{*fds, candidate};
        }
    }
    return Wrap(fmt::format("não foi possível encontrar nenhuma porta livre entre {} e {}", base, base + kFallbackSpan),
                firstFailure);
}

}  // namespace

Expected<std::vector<int>> ListenTCP(const std::vector<BindAddress>& addresses, const std::string& port) {
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) > 65535)
        return Error("listen tcp: address " + port + ": invalid port");
    uint16_t number = static_cast<uint16_t>(std::stoi(port));
    std::vector<int> fds;
    for (const auto& a : addresses) {
        int err = 0;
        auto fd = ListenOne(a.ip, number, port, &err);
        if (fd) {
            fds.push_back(*fd);
            continue;
        }
        if (a.optional && (err == EADDRNOTAVAIL || err == EAFNOSUPPORT)) continue;
        for (int open : fds) ::close(open);
        return fd.error();
    }
    if (fds.empty()) return Error("listen tcp :" + port + ": nenhum endereço disponível");
    return fds;
}

std::optional<long> ProbeEarlierInstance(const std::string& port) {
    auto number = ConnectablePort(port);
    if (!number) return std::nullopt;
    httplib::Client cli("127.0.0.1", *number);
    ConfigureClient(cli);
    auto res = cli.Get("/api/ping");
    if (!res || res->status != 200) return std::nullopt;
    return OurPid(res->body);
}

void RequestEarlierInstanceExit(const std::string& port) {
    auto number = ConnectablePort(port);
    if (!number) return;
    httplib::Client cli("127.0.0.1", *number);
    ConfigureClient(cli);
    (void)cli.Post("/api/exit", "", "application/json");
}

Expected<Listener> setupListener(const std::vector<BindAddress>& addresses, const std::string& port) {
    auto first = ListenTCP(addresses, port);
    if (first) return Listener{*first, port};
    log::Printf("Aviso: A porta {} já está em uso ({}). Verificando se é outra instância do Orlix...", port,
                first.error().message);
    if (auto pid = ProbeEarlierInstance(port)) {
        log::Printf("Detectada instância anterior do Orlix rodando na porta {} (PID {}). Solicitando encerramento...",
                    port, *pid);
        RequestEarlierInstanceExit(port);
        if (auto released = WaitForPortRelease(addresses, port)) {
            log::Printf("✔ Instância anterior encerrada com sucesso. Porta {} liberada!", port);
            return *released;
        }
    }
    return SearchFreePort(addresses, port, first.error());
}

}  // namespace orlix::shell
