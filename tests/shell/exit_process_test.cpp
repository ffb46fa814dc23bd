// The heartbeat protocol and the two exit routes of a running program.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "tests/shell/live.h"

namespace orlix::testing {
namespace {

// Drives the heartbeat and exit routes of a real orlix process over HTTP. SetUp picks a free port,
// starts an Instance on it and waits for the first ping, so a test begins with a server that is up
// but has had no client yet. The tests then judge the outcome from three places: the HTTP answer,
// the exit status given by Wait, and the text on stderr. Each test gets its own process, so ending
// one leaves the next test untouched.
class ExitRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreePort();
        orlix = std::make_unique<Instance>(std::to_string(port));
        ASSERT_TRUE(orlix->process->WaitForPing(port)) << orlix->process->Stderr();
    }
    httplib::Client Client() const {
        httplib::Client cli("127.0.0.1", port);
        cli.set_connection_timeout(2, 0);
        cli.set_read_timeout(2, 0);
        return cli;
    }
    // Wait gives -1 while the process has not ended; the exit tests compare the same call with 0.
    bool Running() { return orlix->process->Wait(100) == -1; }

    int port = 0;
    std::unique_ptr<Instance> orlix;
};

TEST_F(ExitRoutes, PingReportsHeartbeatsAndWindowClosedKeepsRunning) {
    auto cli = Client();
    auto before = cli.Get("/api/ping");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 200);
    EXPECT_EQ(before->get_header_value("Content-Type"), "application/json");
    // regex_match must cover the whole body, so key order and the trailing newline count too. The
    // pings already sent by SetUp leave has_had_client false: a ping is not a client.
    std::regex shape(
        R"re(\{"app":"orlix-app","has_had_client":false,"last_heartbeat":"0001-01-01T00:00:00Z","pid":(\d+),"uptime_seconds":[0-9.e+-]+\}\n)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(before->body, m, shape)) << before->body;
    EXPECT_EQ(std::stol(m[1]), orlix->process->pid());

    for (const char* route : {"/api/heartbeat", "/api/window-closed"}) {
        SCOPED_TRACE(route);
        auto res = cli.Post(route);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, R"({"status":"ok"})");
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    }

    auto after = nlohmann::json::parse(cli.Get("/api/ping")->body);
    EXPECT_TRUE(after["has_had_client"].get<bool>());
    std::string last = after["last_heartbeat"];
    // Fraction and offset are both optional: 2030-01-02T03:04:05Z fits, and so does
    // 2030-01-02T03:04:05.678-03:00.
    EXPECT_TRUE(std::regex_match(last, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|[+-]\d\d:\d\d))")))
        << last;
    // Year 0001 is the value reported before the first heartbeat, so another year shows that a
    // beat was recorded.
    EXPECT_NE(last.substr(0, 4), "0001");
    // Leaves time for a delayed shutdown to show itself; checking at once could pass while the
    // process is about to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(Running());
}

TEST_F(ExitRoutes, TwoExitRequestsEndTheProcessOnce) {
    auto cli = Client();
    auto first = cli.Post("/api/exit", "", "application/json");
    // Sent before the first answer is checked, because the process must still be alive to answer
    // both.
    auto second = cli.Post("/api/exit", "", "application/json");
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->body, R"({"status":"shutting_down"})");
    EXPECT_EQ(second->body, R"({"status":"shutting_down"})");
    EXPECT_EQ(orlix->process->Wait(5000), 0);
    // The second request gets the same answer but must not start a second shutdown, so the line is
    // logged once.
    EXPECT_EQ(CountOccurrences(orlix->process->Stderr(), "Encerrando aplicativo..."), 1u);
}

TEST_F(ExitRoutes, GetApiExitAnswersBeforeEnding) {
    auto res = Client().Get("/api/exit");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(res->body, R"({"status":"shutting_down"})");
    EXPECT_EQ(orlix->process->Wait(5000), 0);
}

TEST_F(ExitRoutes, ExitPageClearsTheSessionAndEndsTheProcess) {
    // A same-origin request as the login page's exit link sends it; the
    // Origin names localhost while the Host header names 127.0.0.1.
    httplib::Headers headers = {{"Sec-Fetch-Site", "same-origin"},
                                {"Origin", "http://localhost:" + std::to_string(port)}};
    auto res = Client().Get("/exit", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    for (const char* text : {"<title>Saindo...</title>", "Encerrando o Orlix...", "Fechando o aplicativo...", "#0f172a",
                             "#94a3b8", "<script src=\"/static/exit.js\"></script>"})
        EXPECT_NE(res->body.find(text), std::string::npos) << text;
    std::string cookie = res->get_header_value("Set-Cookie");
    // rfind from position 0 only tests the prefix. The empty value and Max-Age=0 together make the
    // browser drop the session cookie.
    EXPECT_EQ(cookie.rfind("orlix_session=;", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("Max-Age=0"), std::string::npos) << cookie;
    EXPECT_EQ(orlix->process->Wait(5000), 0);
    EXPECT_EQ(CountOccurrences(orlix->process->Stderr(), "Encerrando aplicativo..."), 1u);
}

TEST_F(ExitRoutes, RequestsFromOtherSitesAreRefused) {
    // The same host on another port is a different origin, so this must be refused like a foreign
    // host.
    std::string otherPort = "http://localhost:" + std::to_string(port + 1);
    const httplib::Headers refused[] = {
        {{"Sec-Fetch-Site", "cross-site"}},
        {{"Sec-Fetch-Site", "same-site"}},
        {{"Origin", "http://evil.example"}},
        {{"Origin", otherPort}},
        {{"Origin", "null"}},
    };
    auto cli = Client();
    for (const char* route : {"/api/exit", "/exit"}) {
        for (const auto& headers : refused) {
            // Each header set holds exactly one entry, so begin() describes the whole case.
            SCOPED_TRACE(std::string(route) + " " + headers.begin()->first + ": " + headers.begin()->second);
            auto res = cli.Post(route, headers, "", "application/json");
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 403);
            // httplib returns an empty string for a missing header: a refused request must not
            // clear the session either.
            EXPECT_EQ(res->get_header_value("Set-Cookie"), "");
        }
    }
    // The answer comes before the process ends, so a wrongly accepted exit would only be visible
    // after a pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(Running());
    EXPECT_EQ(CountOccurrences(orlix->process->Stderr(), "Encerrando aplicativo..."), 0u);
}

}  // namespace
}  // namespace orlix::testing
