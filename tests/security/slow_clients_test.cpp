// Slow clients against the running program: connections from one address
// that trickle a header line a second, as many as the server has workers,
// while a new user from another address must still be answered within a
// second; and the trickling connections are cut once their time is up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "tests/server_core/live_orlix.h"
#include "tests/support/live_server.h"
#include "tests/support/temp_dir.h"

namespace orlix::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Three new users in a row, half a second apart, each answered within a
// second while the slow clients hold their connections.
template <typename Request>
void ExpectNewUsersAnsweredWithinASecond(Request newUser) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        auto start = Clock::now();
        auto r = newUser();
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_LT(took.count(), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

// A connection from 127.0.0.2 to the server, or -1.
int ConnectFrom127002(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.2", &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendText(int fd, const std::string& text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

TEST(SlowClients, ANewUserIsAnsweredWithinASecondAndTricklersAreCut) {
    std::signal(SIGPIPE, SIG_IGN);
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    constexpr int kTricklers = 24;  // as many as the server has workers
    std::vector<int> fds;
    for (int i = 0; i < kTricklers; ++i) {
        int fd = ConnectFrom127002(orlix.port());
        ASSERT_GE(fd, 0);
        SendText(fd, "GET /login HTTP/1.1\r\n");
        fds.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> stillOpen{0};
    std::thread trickle([&] {
        for (int second = 0; second < 15 && !stop; ++second) {
            int open = 0;
            for (int fd : fds) open += SendText(fd, "X-Slow: " + std::to_string(second) + "\r\n") ? 1 : 0;
            stillOpen = open;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ExpectNewUsersAnsweredWithinASecond([&] {
        httplib::Client cli("127.0.0.1", orlix.port());
        cli.set_connection_timeout(2, 0);
        cli.set_read_timeout(2, 0);
        return cli.Get("/login");
    });
    trickle.join();
    stop = true;
    // Fifteen seconds of trickling: every such request ran out of time.
    EXPECT_EQ(stillOpen.load(), 0) << "trickling connections still accepted after their time";
    for (int fd : fds) ::close(fd);
}

// The opening bytes a TLS client sends (its ClientHello), to be sent slowly.
std::string ClientHello(SSL_CTX* ctx) {
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    (void)SSL_connect(ssl);  // wants the server's answer; the hello is written
    char* data = nullptr;
    long n = BIO_get_mem_data(out, &data);
    std::string hello(data, static_cast<size_t>(std::max(0L, n)));
    SSL_free(ssl);
    return hello;
}

// With HTTPS the same limits hold: connections from one address that
// trickle their handshake a byte a second, or finish it and then trickle
// header lines, cannot keep a new user waiting, and are cut in time.
TEST(SlowClients, OverHttpsTooANewUserIsAnsweredWithinASecondAndTricklersAreCut) {
    std::signal(SIGPIPE, SIG_IGN);
    TempDir certs;
    const std::string cert = certs.File("cert.pem"), key = certs.File("key.pem");
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout " + key +
                            " -out " + cert + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    LiveOptions options;
    options.sessionKey = "tls-slow-key";
    options.adminPassword = "";
    options.extraArgs = {"-tls-cert", cert, "-tls-key", key};
    options.waitUntilAnswering = false;  // it answers over TLS only
    LiveServer orlix(options);
    const int port = orlix.port();
    OrlixProcess& proc = orlix.process();
    auto newUser = [port] {
        httplib::SSLClient cli("127.0.0.1", port);
        cli.enable_server_certificate_verification(false);
        cli.set_connection_timeout(2, 0);
        cli.set_read_timeout(2, 0);
        return cli.Get("/login");
    };
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        auto r = newUser();
        up = r && r->status == 200;
        if (!up) ::usleep(100000);
    }
    ASSERT_TRUE(up) << proc.Stderr();

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    const std::string hello = ClientHello(ctx.get());
    ASSERT_GT(hello.size(), 100u);
    constexpr int kTricklers = 24;  // as many as the server has workers
    struct Trickler {
        int fd = -1;
        SSL* ssl = nullptr;  // set once the handshake is done: header lines follow
    };
    std::vector<Trickler> tricklers;
    int handshaken = 0;
    for (int i = 0; i < kTricklers; ++i) {
        Trickler t;
        t.fd = ConnectFrom127002(port);
        ASSERT_GE(t.fd, 0);
        if (i % 2 == 1) {
            t.ssl = SSL_new(ctx.get());
            SSL_set_fd(t.ssl, t.fd);
            const std::string line = "GET /login HTTP/1.1\r\n";
            // Connections past the address's cap are closed at once.
            if (SSL_connect(t.ssl) == 1 && SSL_write(t.ssl, line.data(), static_cast<int>(line.size())) > 0) {
                ++handshaken;
            } else {
                SSL_free(t.ssl);
                t.ssl = nullptr;
            }
        }
        tricklers.push_back(t);
    }
    EXPECT_GE(handshaken, 6) << "too few connections got through their handshake to trickle headers";
    std::atomic<bool> stop{false};
    std::atomic<int> stillOpen{0};
    std::thread trickle([&] {
        for (int second = 0; second < 15 && !stop; ++second) {
            int open = 0;
            for (auto& t : tricklers) {
                bool sent;
                if (t.ssl) {
                    const std::string line = "X-Slow: " + std::to_string(second) + "\r\n";
                    sent = SSL_write(t.ssl, line.data(), static_cast<int>(line.size())) > 0;
                } else {
                    sent = static_cast<size_t>(second) < hello.size() - 1 &&
                           SendText(t.fd, hello.substr(static_cast<size_t>(second), 1));
                }
                open += sent ? 1 : 0;
            }
            stillOpen = open;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));

    ExpectNewUsersAnsweredWithinASecond(newUser);
    trickle.join();
    stop = true;
    EXPECT_EQ(stillOpen.load(), 0) << "trickling connections still accepted after their time";
    for (auto& t : tricklers) {
        if (t.ssl) SSL_free(t.ssl);
        ::close(t.fd);
    }
}

}  // namespace
}  // namespace orlix::testing
