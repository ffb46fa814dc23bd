// The whole route table against a running orlix: for every route, the
// answer without a session, with an ordinary user's session and with an
// administrator's session. A route added to RegisterRoutes needs its rows
// here (EveryRegisteredRouteHasRows fails otherwise).
#include <gtest/gtest.h>

#include <set>

#include "internal/db/init.h"
#include "internal/server/http/http_server.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

// The default lets {200} stand for a status with no redirect. Since an empty location must match
// exactly, such a row also fails if the answer carries a Location.
struct Expect {
    int status;
    const char* location = "";  // "" : the answer has no Location; a final "*" matches any rest
};

// With a final "*" only the part before it is compared: "/?modal_import=1*" asks for the first 16
// characters and accepts any message after them. A shorter actual text does not match, because
// compare then sees strings of different length.
bool LocationMatches(const std::string& actual, const std::string& expected) {
    if (!expected.empty() && expected.back() == '*')
        return actual.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
    return actual == expected;
}

// The pattern is checked against the router's list and the path is what is sent. They differ where
// a pattern covers a whole folder or where the path needs a query, and one pattern may have
// several rows.
struct RouteCase {
    const char* pattern;  // as registered
    const char* method;   // GET, POST or HEAD
    const char* path;     // what is requested
    Expect none, user, admin;
};

const Expect kOk{200};
const Expect kToLogin{303, "/login"};
// Where an ordinary user is sent from an administrator's page: signed in but without the right,
// hence not to /login. A few routes also send the administrator here.
const Expect kToMain{303, "/"};
// For routes that act only on POST. Their rows expect /login without a session and 405 with one,
// so the session is checked before the method.
const Expect kPostOnly{405};

// Built on the first call and shared by both tests. The live test sends the rows in this order to
// one server with the same two cookies, so a row must not end a session or change the accounts.
// That is why /encerrar_sessoes is asked with GET, which only gives 405. After /logout the later
// rows still expect the old cookies to work, as an ordinary logout does not end the account's
// sessions on the server.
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
        {"/encerrar_sessoes", "GET", "/encerrar_sessoes", kToLogin, kPostOnly, kPostOnly},
        {"/usuarios", "GET", "/usuarios", kToLogin, kToMain, kOk},
        {"/usuarios/salvar", "GET", "/usuarios/salvar", kToLogin, kToMain, {303, "/?modal_usuarios=1"}},
        {"/usuarios/excluir", "GET", "/usuarios/excluir", kToLogin, kToMain, kPostOnly},
        // The main page answers every path no other entry names.
        {"/", "GET", "/", kToLogin, kOk, kOk},
        {"/", "GET", "/index.php", kToLogin, kOk, kOk},
        {"/dashboard", "GET", "/dashboard", kToLogin, kOk, kOk},
        {"/contas", "GET", "/contas", kToLogin, kOk, kOk},
        {"/contas/salvar", "GET", "/contas/salvar", kToLogin, {303, "/?modal_contas=1"}, {303, "/?modal_contas=1"}},
        {"/contas/excluir", "GET", "/contas/excluir", kToLogin, kPostOnly, kPostOnly},
        {"/planos/salvar", "GET", "/planos/salvar", kToLogin, {303, "/?modal_planos=1"}, {303, "/?modal_planos=1"}},
        {"/planos/excluir", "GET", "/planos/excluir", kToLogin, kPostOnly, kPostOnly},
        {"/fluxo/salvar", "GET", "/fluxo/salvar", kToLogin, kToMain, kToMain},
        {"/fluxo/confirmar", "GET", "/fluxo/confirmar", kToLogin, kPostOnly, kPostOnly},
        {"/fluxo/excluir", "GET", "/fluxo/excluir", kToLogin, kPostOnly, kPostOnly},
        {"/fluxo/restaurar", "GET", "/fluxo/restaurar", kToLogin, kPostOnly, kPostOnly},
        {"/fluxo/parcelar", "GET", "/fluxo/parcelar", kToLogin, kPostOnly, kPostOnly},
        {"/api/export/csv", "GET", "/api/export/csv", kToLogin, kOk, kOk},
        {"/api/previsao", "GET", "/api/previsao", kToLogin, kOk, kOk},
        {"/previsao/minimo", "GET", "/previsao/minimo", kToLogin, kPostOnly, kPostOnly},
        {"/recorrencias", "GET", "/recorrencias", kToLogin, kOk, kOk},
        {"/recorrencias/salvar", "GET", "/recorrencias/salvar", kToLogin, kPostOnly, kPostOnly},
        {"/recorrencias/encerrar", "GET", "/recorrencias/encerrar", kToLogin, kPostOnly, kPostOnly},
        {"/relatorio_financeiro", "GET", "/relatorio_financeiro", kToLogin, kOk, kOk},
        {"/gerar_relatorio_financeiro.php", "GET", "/gerar_relatorio_financeiro.php?tipo_relatorio=dre", kToLogin, kOk,
         kOk},
        {"/relatorios", "GET", "/relatorios", kToLogin, kOk, kOk},
        {"/relatorio_generico.php", "GET", "/relatorio_generico.php", kToLogin, kOk, kOk},
        {"/relatorios/executar", "GET", "/relatorios/executar", kToLogin, kOk, kOk},
        {"/abrir_arquivo", "GET", "/abrir_arquivo", kToLogin, {400}, {400}},
        {"/importar_fluxo", "GET", "/importar_fluxo", kToLogin, kToMain, {303, "/?modal_import=1*"}},
        {"/conciliacao", "GET", "/conciliacao", kToLogin, kOk, kOk},
        {"/conciliacao/importar", "GET", "/conciliacao/importar", kToLogin, kPostOnly, kPostOnly},
        {"/conciliacao/confirmar", "GET", "/conciliacao/confirmar", kToLogin, kPostOnly, kPostOnly},
        {"/conciliacao/desfazer", "GET", "/conciliacao/desfazer", kToLogin, kPostOnly, kPostOnly},
        {"/conciliacao/lotes", "GET", "/conciliacao/lotes", kToLogin, {400}, {400}},
        {"/conciliacao/regras", "GET", "/conciliacao/regras", kToLogin, kOk, kOk},
        {"/conciliacao/regras/salvar", "GET", "/conciliacao/regras/salvar", kToLogin, kPostOnly, kPostOnly},
        {"/conciliacao/regras/excluir", "GET", "/conciliacao/regras/excluir", kToLogin, kPostOnly, kPostOnly},
        {"/backup", "GET", "/backup", kToLogin, kToMain, kOk},
        {"/backup.php", "GET", "/backup.php", kToLogin, kToMain, kOk},
        {"/restaurar", "GET", "/restaurar", kToLogin, kToMain, kOk},
        {"/restaurar.php", "GET", "/restaurar.php", kToLogin, kToMain, kOk},
        {"/reparar_base", "GET", "/reparar_base", kToLogin, kToMain, kOk},
        {"/reparar_base.php", "GET", "/reparar_base.php", kToLogin, kToMain, kOk},
        {"/limpar_base", "GET", "/limpar_base", kToLogin, kToMain, kOk},
        {"/limpar_base.php", "GET", "/limpar_base.php", kToLogin, kToMain, kOk},
        {"/gerar_demo.php", "GET", "/gerar_demo.php", kToLogin, kToMain, kOk},
    };
    return rows;
}

// Their GET ends the process; the exit tests cover them.
const std::set<std::string> kEndTheProcess = {"/api/exit", "/exit"};

// Compares the table with the router in both directions without sending a request. The routes are
// registered on a server built over a fresh database in a temporary folder.
TEST(RouteTable, EveryRegisteredRouteHasRows) {
    TempDir dir;
    auto db = db::InitDB(dir.File("routes.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    auto s = server::NewServer(*db, dir.path().string(), (*db)->Path());
    server::Router router;
    server::RegisterRoutes(*s, router);
    std::set<std::string> registered;
    for (const auto& pattern : router.Patterns()) {
        // Recorded before the skip below, so that the set holds every registered pattern,
        // including the two that end the process.
        registered.insert(pattern);
        if (kEndTheProcess.count(pattern)) continue;
        bool covered = false;
        // The comparison is with the pattern, not the path, so a row for "/index.php" counts for
        // "/" and not for a route of its own.
        for (const auto& row : RouteTable()) covered = covered || pattern == row.pattern;
        EXPECT_TRUE(covered) << pattern << " has no row in the route table";
    }
    // Catches rows left behind by a removed or renamed route. The live test could miss them: the
    // main page answers any unknown path with a redirect to /login or with 200, which is just what
    // many rows expect.
    for (const auto& row : RouteTable()) EXPECT_TRUE(registered.count(row.pattern)) << row.pattern << " is not registered";
    (*db)->Close();
}

// Holds one running server and two signed-in cookies for all tests of the suite, so whatever one
// test changes on the server is seen by the next.
class LiveRouteTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        orlix = new LiveOrlix();
        // A failed ASSERT leaves this function early with both cookies still empty; the test
        // checks for that before it walks the table.
        ASSERT_TRUE(orlix->ok());
        adminCookie = orlix->LoginAdmin();
        // The account must exist before the login on the next line can give a cookie. The profile
        // "usuario" makes it an ordinary user.
        orlix->CreateUser("operador", "op-pw-1", "usuario");
        userCookie = orlix->Login("operador", "op-pw-1");
    }
    static void TearDownTestSuite() {
        delete orlix;
        // Cleared so that no pointer to the deleted server remains.
        orlix = nullptr;
    }

    // A POST is sent with an empty form, and any method other than POST or HEAD is sent as GET, so
    // a misspelt method in a row would silently test GET. An empty cookie stands for a visitor
    // without a session.
    static Answer Send(const RouteCase& row, const std::string& cookie) {
        std::string method = row.method;
        if (method == "POST") return orlix->Post(row.path, {}, cookie);
        if (method == "HEAD") return orlix->Head(row.path, cookie);
        return orlix->Get(row.path, cookie);
    }

    static inline LiveOrlix* orlix = nullptr;
    static inline std::string adminCookie, userCookie;
};

// Sends every row three times and compares the route's own answer, not the page a redirect leads
// to. "/backups" and "/static" expect the same 301 from all three visitors: the missing slash is
// added before any session is looked at, and only "/backups/" itself is guarded.
TEST_F(LiveRouteTable, EachRouteAnswersEachKindOfVisitor) {
    ASSERT_FALSE(adminCookie.empty());
    ASSERT_FALSE(userCookie.empty());
    for (const auto& row : RouteTable()) {
        // Pairs each cookie with the column of the row that belongs to it; the two must be kept in
        // step when a kind of visitor is added.
        const std::pair<const char*, std::pair<std::string, Expect>> visitors[] = {
            {"no session", {"", row.none}},
            {"user session", {userCookie, row.user}},
            {"admin session", {adminCookie, row.admin}},
        };
        for (const auto& [who, visit] : visitors) {
            SCOPED_TRACE(std::string(row.method) + " " + row.path + " with " + who);
            Answer a = Send(row, visit.first);
            // These checks do not stop the test, so one run reports every wrong row, each named by
            // the trace above.
            EXPECT_EQ(a.status, visit.second.status);
            EXPECT_TRUE(LocationMatches(a.location, visit.second.location))
                << "Location: " << a.location << ", expected " << visit.second.location;
        }
    }
}

}  // namespace
}  // namespace orlix::testing
