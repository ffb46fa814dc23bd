// The whole route table against a running orlix: for every route, the
// answer without a session, with an ordinary user's session and with an
// administrator's session. A route added to RegisterRoutes needs its rows
// here (EveryRegisteredRouteHasRows fails otherwise).
#include <gtest/gtest.h>

#include <set>

#include "internal/db/init.h"
#include "internal/server/http_server.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

struct Expect {
    int status;
    const char* location = "";  // "" : the answer has no Location
};

struct RouteCase {
    const char* pattern;  // as registered
    const char* method;   // GET, POST or HEAD
    const char* path;     // what is requested
    Expect none, user, admin;
};

const Expect kOk{200};
const Expect kToLogin{303, "/login"};
const Expect kToMain{303, "/"};

const std::vector<RouteCase>& RouteTable() {
    static const std::vector<RouteCase> rows = {
        {"/static/", "GET", "/static/style.css", kOk, kOk, kOk},
        {"/static/", "HEAD", "/static/vendor/fontawesome/css/all.min.css", kOk, kOk, kOk},
        {"/static/", "GET", "/static", {301, "/static/"}, {301, "/static/"}, {301, "/static/"}},
        {"/style/", "GET", "/style/app.js", kOk, kOk, kOk},
        {"/backups/", "GET", "/backups/", kToLogin, kToMain, kOk},
        {"/backups/", "GET", "/backups", {301, "/backups/"}, {301, "/backups/"}, {301, "/backups/"}},
        {"/saida/", "GET", "/saida/", kToLogin, kOk, kOk},
        {"/logo.png", "GET", "/logo.png", kOk, kOk, kOk},
        {"/manifest.json", "GET", "/manifest.json", kOk, kOk, kOk},
        {"/api/ping", "GET", "/api/ping", kOk, kOk, kOk},
        {"/api/heartbeat", "POST", "/api/heartbeat", kOk, kOk, kOk},
        {"/api/window-closed", "POST", "/api/window-closed", kOk, kOk, kOk},
        {"/login", "GET", "/login", kOk, kOk, kOk},
        {"/register", "GET", "/register", kToLogin, kToMain, kOk},
        {"/logout", "GET", "/logout", kToLogin, kToLogin, kToLogin},
        {"/alterar_senha", "GET", "/alterar_senha", kToLogin, kToMain, kToMain},
        {"/usuarios", "GET", "/usuarios", kToLogin, kToMain, kOk},
        {"/usuarios/salvar", "GET", "/usuarios/salvar", kToLogin, kToMain, {303, "/?modal_usuarios=1"}},
        {"/usuarios/excluir", "GET", "/usuarios/excluir", kToLogin, kToMain, {303, "/?modal_usuarios=1"}},
    };
    return rows;
}

// Their GET ends the process; the exit tests cover them.
const std::set<std::string> kEndTheProcess = {"/api/exit", "/exit"};

TEST(RouteTable, EveryRegisteredRouteHasRows) {
    TempDir dir;
    auto db = db::InitDB(dir.File("routes.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    auto s = server::NewServer(*db, dir.path().string(), (*db)->Path());
    server::Router router;
    server::RegisterRoutes(*s, router);
    std::set<std::string> registered;
    for (const auto& pattern : router.Patterns()) {
        registered.insert(pattern);
        if (kEndTheProcess.count(pattern)) continue;
        bool covered = false;
        for (const auto& row : RouteTable()) covered = covered || pattern == row.pattern;
        EXPECT_TRUE(covered) << pattern << " has no row in the route table";
    }
    for (const auto& row : RouteTable()) EXPECT_TRUE(registered.count(row.pattern)) << row.pattern << " is not registered";
    (*db)->Close();
}

class LiveRouteTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orlix = new LiveOrlix();
        ASSERT_TRUE(orlix->ok());
        adminCookie = orlix->LoginAdmin();
        orlix->CreateUser("operador", "op-pw-1", "usuario");
        userCookie = orlix->Login("operador", "op-pw-1");
    }
    static void TearDownTestSuite() {
        delete orlix;
        orlix = nullptr;
    }

    static Answer Send(const RouteCase& row, const std::string& cookie) {
        std::string method = row.method;
        if (method == "POST") return orlix->Post(row.path, {}, cookie);
        if (method == "HEAD") return orlix->Head(row.path, cookie);
        return orlix->Get(row.path, cookie);
    }

    static inline LiveOrlix* orlix = nullptr;
    static inline std::string adminCookie, userCookie;
};

TEST_F(LiveRouteTable, EachRouteAnswersEachKindOfVisitor) {
    ASSERT_FALSE(adminCookie.empty());
    ASSERT_FALSE(userCookie.empty());
    for (const auto& row : RouteTable()) {
        const std::pair<const char*, std::pair<std::string, Expect>> visitors[] = {
            {"no session", {"", row.none}},
            {"user session", {userCookie, row.user}},
            {"admin session", {adminCookie, row.admin}},
        };
        for (const auto& [who, visit] : visitors) {
            SCOPED_TRACE(std::string(row.method) + " " + row.path + " with " + who);
            Answer a = Send(row, visit.first);
            EXPECT_EQ(a.status, visit.second.status);
            EXPECT_EQ(a.location, visit.second.location);
        }
    }
}

}  // namespace
}  // namespace orlix::testing
