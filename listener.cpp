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

int BindAny(int fd, bool v6, uint16_t port) {
    if (v6) {
        int no = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_any;
        addr.sin6_port = htons(port);
        return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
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

std::optional<Listener> WaitForPortRelease(const std::string& port) {
    for (int i = 0; i < kRetries; ++i) {
        std::this_thread::sleep_for(kRetryWait);
        if (auto fd = ListenTCP(port)) return Listener{*fd, port};
    }
    return std::nullopt;
}

Expected<Listener> SearchFreePort(const std::string& port, const Error& firstFailure) {
    long base = DecimalNumber(port).value_or(kFallbackBase);
    log::Line("Procurando próxima porta disponível...");
    for (long p = base + 1; p <= base + kFallbackSpan; ++p) {
        std::string candidate = std::to_string(p);
        if (auto fd = ListenTCP(candidate)) {
            log::Printf("✔ Utilizando porta alternativa disponível: {}", candidate);
            return Listener{*fd, candidate};
        }
    }
    return Wrap(fmt::format("não foi possível encontrar nenhuma porta livre entre {} e {}", base, base + kFallbackSpan),
                firstFailure);
}

}  // namespace

Expected<int> ListenTCP(const std::string& port) {
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) > 65535)
        return Error("listen tcp: address " + port + ": invalid port");
    uint16_t number = static_cast<uint16_t>(std::stoi(port));
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool v6 = fd >= 0;
    if (!v6) fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Error("listen tcp :" + port + ": socket: " + std::strerror(errno));
    // SO_REUSEADDR only: with SO_REUSEPORT a second instance would share the
    // port silently instead of finding it taken.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (BindAny(fd, v6, number) != 0 || ::listen(fd, 128) != 0) {
        std::string msg = "listen tcp :" + port + ": bind: " + std::strerror(errno);
        ::close(fd);
        return Error(msg);
    }
    return fd;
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

Expected<Listener> setupListener(const std::string& port) {
    auto first = ListenTCP(port);
    if (first) return Listener{*first, port};
    log::Printf("Aviso: A porta {} já está em uso ({}). Verificando se é outra instância do Orlix...", port,
                first.error().message);
    if (auto pid = ProbeEarlierInstance(port)) {
        log::Printf("Detectada instância anterior do Orlix rodando na porta {} (PID {}). Solicitando encerramento...",
                    port, *pid);
        RequestEarlierInstanceExit(port);
        if (auto released = WaitForPortRelease(port)) {
            log::Printf("✔ Instância anterior encerrada com sucesso. Porta {} liberada!", port);
            return *released;
        }
    }
    return SearchFreePort(port, first.error());
}

}  // namespace orlix::shell
