/*
 * Gives the process tests real ports, a started orlix and a way to poll. HeldPort carries the port
 * checks: PortIsFree tries to build one and lets it go, and FreePortRun asks PortIsFree about a
 * row of ports. A port found free is not reserved afterwards.
 */
#include "tests/shell/live.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace orlix::testing {

HeldPort::HeldPort(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // As the program binds: connections of earlier tests left in TIME_WAIT
    // do not make the port look taken.
    int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
        ::close(fd_);
        // held() reads this as failure, and the destructor then has nothing to close.
        fd_ = -1;
    }
}

HeldPort::~HeldPort() {
    if (fd_ >= 0) ::close(fd_);
}

bool PortIsFree(int port) { return HeldPort(port).held(); }

int FreePortRun(int count) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        int base = FreePort();
        // Base 65500 with count 50 would reach 65550, beyond the last port, so another base is
        // drawn.
        bool all = base + count <= 65535;
        for (int p = base + 1; all && p <= base + count; ++p) all = PortIsFree(p);
        if (all) return base;
    }
    return -1;
}

Instance::Instance(const std::string& port, const std::vector<std::string>& extraArgs,
                   const std::map<std::string, std::string>& env) {
    std::vector<std::string> args = {"-no-browser", "-port", port, "-db", dir.File("orlix.sqlite")};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // Empty values leave the flags in force; entries in env replace them.
    std::map<std::string, std::string> fullEnv = {{"PORT", ""}, {"ORLIX_KIOSK", ""}};
    for (const auto& [k, v] : env) fullEnv[k] = v;
    // dir is declared before process, so the process object goes first, while its folder still
    // exists.
    process = std::make_unique<OrlixProcess>(OrlixBinary(), args, fullEnv, dir.path().string());
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Catches a condition that became true during the last sleep.
    return condition();
}

size_t CountOccurrences(const std::string& text, const std::string& needle) {
    size_t count = 0;
    // Continues behind each match, so matches never overlap; needle must not be empty, or the
    // search would not advance.
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size()))
        ++count;
    return count;
}

}  // namespace orlix::testing
