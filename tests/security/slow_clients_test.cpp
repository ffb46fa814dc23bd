// Slow clients against the running program: connections from one address
// that trickle a header line a second, as many as the server has workers,
// while a new user from another address must still be answered within a
// second; and the trickling connections are cut once their time is up.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

using Clock = std::chrono::steady_clock;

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

    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        httplib::Client cli("127.0.0.1", orlix.port());
        cli.set_connection_timeout(2, 0);
        cli.set_read_timeout(2, 0);
        auto start = Clock::now();
        auto r = cli.Get("/login");
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_LT(took.count(), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    trickle.join();
    stop = true;
    // Fifteen seconds of trickling: every such request ran out of time.
    EXPECT_EQ(stillOpen.load(), 0) << "trickling connections still accepted after their time";
    for (int fd : fds) ::close(fd);
}

}  // namespace
}  // namespace orlix::testing
