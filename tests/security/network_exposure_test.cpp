// Who can reach a running orlix: by default only this machine; serving the
// network is an explicit -listen that refuses to start while an
// administrator keeps the manual's initial password; Host headers of other
// names (DNS rebinding) are refused; HTTPS with Secure cookies on request.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "internal/db/seed.h"
#include "tests/support/live_server.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {
namespace {

// Each test launches its own server process through Started, which hands back the port and a
// process handle without waiting for the server to answer. The tests then wait by pinging, by
// waiting for the process to exit, or by retrying a login over TLS. Connects probes whether an
// address accepts TCP at all, while GetStatus goes one layer up and reads the HTTP status for a
// chosen Host header. Checks that something is refused come after that wait, because a server
// still starting would refuse everything.
constexpr const char* kChangedPassword = "changed-pw-1";

// An orlix started with the given extra flags and seeded administrator
// password ("" leaves the built-in one). Each test waits for it its own way:
// some listen elsewhere, over TLS, or refuse to start.
LiveOptions Exposed(std::vector<std::string> flags, const std::string& adminPassword) {
    LiveOptions o;
    o.sessionKey = "exposure-key";
    o.adminPassword = adminPassword;
    o.extraArgs = std::move(flags);
    o.waitUntilAnswering = false;
    return o;
}

// Members are initialised in declaration order, so server has to stay first: port and proc are
// both read from it. proc is a borrowed pointer and is valid only as long as server.
struct Started {
    LiveServer server;
    int port;
    OrlixProcess* proc;

    Started(std::vector<std::string> flags, const std::string& adminPassword)
        : server(Exposed(std::move(flags), adminPassword)), port(server.port()), proc(&server.process()) {}
};

// Whether a TCP connection to ip:port is accepted within a second.
bool Connects(const std::string& ip, int port) {
    bool v6 = ip.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // On Linux the send timeout also bounds connect(), so an address that silently drops packets
    // costs one second instead of the kernel's much longer retries.
    timeval tv{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int rc = -1;
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ::inet_pton(AF_INET6, ip.c_str(), &a.sin6_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ::close(fd);
    // A refusal, a timeout and an unreachable address all come out as false.
    return rc == 0;
}

// A non-loopback IPv4 address of this machine, when it has one.
std::optional<std::string> NetworkAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    // Holds a copy of the text, since the interface list is freed before returning.
    std::optional<std::string> found;
    for (ifaddrs* p = list; p && !found; p = p->ifa_next) {
        // ifa_addr is null for an interface without an address, so that test has to come before
        // the family is read.
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
        char buf[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr, buf, sizeof buf);
        if (std::string(buf).rfind("127.", 0) != 0) found = buf;
    }
    ::freeifaddrs(list);
    return found;
}

int GetStatus(const std::string& ip, int port, const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client cli(ip, port);
    cli.set_read_timeout(10, 0);
    auto r = cli.Get(path.c_str(), headers);
    // 0 stands for no HTTP response at all, so a failed connection can't pass for a 403.
    return r ? r->status : 0;
}

TEST(NetworkExposure, ByDefaultOnlyThisMachineIsServed) {
    Started s({}, kChangedPassword);
    ASSERT_TRUE(s.proc->WaitForPing(s.port));
    EXPECT_TRUE(Connects("127.0.0.1", s.port));
    // ::1 is served whenever this machine has IPv6 at all.
    if (int probe = ::socket(AF_INET6, SOCK_STREAM, 0); probe >= 0) {
        ::close(probe);
        EXPECT_TRUE(Connects("::1", s.port));
    }
    // 127.0.0.2 is loopback too, but not an address the server bound.
    EXPECT_FALSE(Connects("127.0.0.2", s.port));
    // On a machine with only loopback addresses this part is skipped.
    if (auto lan = NetworkAddress()) {
        SCOPED_TRACE("network address " + *lan);
        EXPECT_FALSE(Connects(*lan, s.port));
    }
}

TEST(NetworkExposure, ListeningOnTheNetworkIsRefusedWhileTheInitialPasswordIsInUse) {
    Started s({"-listen", "127.0.0.2"}, "");
    // Two results are ruled out below: 0, which would be a normal exit, and -1, which is taken to
    // mean the process was still running after the wait.
    int status = s.proc->Wait(15000);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "the process should have ended";
    // Both streams are joined, so the message may appear on either one.
    std::string err = s.proc->Stderr() + s.proc->Stdout();
    EXPECT_NE(err.find("senha inicial"), std::string::npos) << err;
    EXPECT_NE(err.find("Alterar senha"), std::string::npos) << err;
    EXPECT_FALSE(Connects("127.0.0.2", s.port));
    // Loopback has to be closed too: the refusal stops the whole start, with no fallback to
    // serving this machine alone.
    EXPECT_FALSE(Connects("127.0.0.1", s.port));
}

TEST(NetworkExposure, ListenServesTheChosenAddressAndNamesIt) {
    // A real network address when this machine has one, else a second
    // loopback address stands in for it.
    std::string address = NetworkAddress().value_or("127.0.0.2");
    Started s({"-listen", address}, kChangedPassword);
    ASSERT_TRUE(s.proc->WaitForPing(s.port)) << s.proc->Stderr();
    EXPECT_TRUE(Connects(address, s.port));
    EXPECT_TRUE(Connects("127.0.0.1", s.port)) << "the desktop window still reaches it";
    std::string host = address + ":" + std::to_string(s.port);
    EXPECT_NE(s.proc->Stdout().find("http://" + host + "/login"), std::string::npos) << s.proc->Stdout();
    EXPECT_EQ(GetStatus(address, s.port, "/login", {{"Host", host}}), 200);
    // Address, port and path are the same as in the request above; only the Host name differs, so
    // the 403 can only come from that.
    EXPECT_EQ(GetStatus(address, s.port, "/login", {{"Host", "rebound.example:" + std::to_string(s.port)}}), 403);
}

TEST(NetworkExposure, HostHeadersOfOtherNamesAreRefusedBeforeRouting) {
    Started s({}, kChangedPassword);
    ASSERT_TRUE(s.proc->WaitForPing(s.port));
    std::string port = std::to_string(s.port);
    struct Case {
        std::string host;
        int status;
    } cases[] = {
        {"localhost:" + port, 200},       {"127.0.0.1:" + port, 200},  {"[::1]:" + port, 200},
        {"LOCALHOST:" + port, 200},       {"127.9.9.9:" + port, 200},  {"attacker.example:" + port, 403},
        {"localhost.attacker.example", 403}, {"192.0.2.1:" + port, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(GetStatus("127.0.0.1", s.port, "/login", {{"Host", c.host}}), c.status);
    }
    // Also for a change request and for the files: nothing is routed.
    httplib::Client cli("127.0.0.1", s.port);
    auto r = cli.Post("/login", {{"Host", "attacker.example"}}, "usuario=admin&senha=x",
                      "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    // A wrong password alone is answered with 200 and an error text, so 403 shows that the login
    // handler was not reached.
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(GetStatus("127.0.0.1", s.port, "/static/style.css", {{"Host", "attacker.example"}}), 403);
}

TEST(NetworkExposure, TheLedgerAsksTheAdministratorToReplaceTheInitialPassword) {
    Started s({}, "");
    ASSERT_TRUE(s.proc->WaitForPing(s.port));
    httplib::Client cli("127.0.0.1", s.port);
    auto login = cli.Post("/login", "usuario=admin&senha=" + std::string(db::kBuiltInAdminPassword),
                          "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    std::string cookie = login->get_header_value("Set-Cookie");
    // Keeps only the name=value pair that a Cookie header takes: "orlix_session=abc; Path=/"
    // becomes "orlix_session=abc". Without a semicolon find gives npos and the whole text stays.
    cookie = cookie.substr(0, cookie.find(';'));
    ASSERT_FALSE(cookie.empty());
    auto page = cli.Get("/", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("id=\"initial-password-banner\""), std::string::npos);

    auto changed = cli.Post("/alterar_senha", {{"Cookie", cookie}},
                            "senha_atual=" + std::string(db::kBuiltInAdminPassword) +
                                "&nova_senha=new-secret-1&confirmacao_senha=new-secret-1",
                            "application/x-www-form-urlencoded");
    // This proves only that a reply arrived; the effect of the change is read from the page
    // fetched next with the same cookie.
    ASSERT_TRUE(changed);
    page = cli.Get("/", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("id=\"initial-password-banner\""), std::string::npos);
}

TEST(NetworkExposure, HttpsOnRequestWithSecureCookies) {
    // Declared before the server, so it is destroyed after it and the certificate files outlast
    // the process.
    TempDir certs;
    std::string cert = certs.File("cert.pem"), key = certs.File("key.pem");
    // -nodes leaves the key without a passphrase, so the server can load it unattended.
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " + key +
                      " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Started s({"-tls-cert", cert, "-tls-key", key}, kChangedPassword);
    httplib::SSLClient cli("127.0.0.1", s.port);
    // The certificate is self-signed, so verification would fail every request.
    cli.enable_server_certificate_verification(false);
    cli.set_read_timeout(10, 0);
    auto login = cli.Post("/login", "usuario=admin&senha=" + std::string(kChangedPassword),
                          "application/x-www-form-urlencoded");
    // Retries only while there is no response at all; any HTTP status ends the loop. With 100
    // tries and a pause of 100 ms, the pauses add up to about ten seconds.
    for (int i = 0; i < 100 && !login; ++i) {
        ::usleep(100000);
        login = cli.Post("/login", "usuario=admin&senha=" + std::string(kChangedPassword),
                         "application/x-www-form-urlencoded");
    }
    ASSERT_TRUE(login) << s.proc->Stderr();
    std::string setCookie = login->get_header_value("Set-Cookie");
    EXPECT_NE(setCookie.find("orlix_session="), std::string::npos);
    // The leading "; " ties the match to a cookie attribute, not to text inside the session value.
    EXPECT_NE(setCookie.find("; Secure"), std::string::npos) << setCookie;
    // Plain HTTP gets no page.
    EXPECT_NE(GetStatus("127.0.0.1", s.port, "/login"), 200);
}

}  // namespace
}  // namespace orlix::testing
