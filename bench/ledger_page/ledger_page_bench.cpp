// Serving the main ledger page over a 1,000,000-entry ledger, page 1 and the
// last page, against the SQL the same request costs when run straight
// through SQLite on the same file. The difference is what reading the rows
// into records, rendering index.html and sending it over HTTP add.
//
//   BM_IndexSql     the statements GetFluxos issues (count and sums, the
//                   carried balance of earlier pages, the page itself), run
//                   directly through SQLite, every column of every row read
//   BM_GetFluxos    the repository call alone
//   BM_RenderIndex  rendering index.html from page data already read
//   BM_ServeIndex   GET /?pagina=N through the real router and HTTP server
//
// The database is generated once per run in a temporary folder by the shared
// generator (orlix_gen); set ORLIX_BENCH_DB to the path of a database it
// made earlier to skip that (it is opened as the program opens it, which
// adds any missing index).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "internal/db/init.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/http/http_server.h"
#include "internal/server/ledger/ledger_index.h"
#include "internal/server/render/render.h"
#include "internal/server/sessions/session.h"

namespace {

using namespace orlix;

constexpr int64_t kEntries = 1000000;
constexpr int64_t kLastPage = -1;  // resolved against the ledger: its page count

void Check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "ledger_page_bench: %s\n", what.c_str());
    std::exit(1);
}

// The shared generator's database of a million realistic entries.
void Generate(const std::string& path) {
    std::fprintf(stderr, "generating %lld entries with orlix_gen...\n", static_cast<long long>(kEntries));
    std::string command =
        std::string("'") + ORLIX_GEN_PATH + "' '" + path + "' " + std::to_string(kEntries) + " >/dev/null";
    Check(std::system(command.c_str()) == 0, "orlix_gen failed");
}

struct Ledger {
    std::filesystem::path dir;
    std::string dbPath;
    std::unique_ptr<server::Server> server;
    server::Router router;
    int port = 0;
    std::string cookie;
    models::SessionUser user;
    int64_t lastPage = 1;

    Ledger() {
        const char* given = std::getenv("ORLIX_BENCH_DB");
        bool generate = !(given && *given);
        if (generate) {
            char tmpl[] = "/tmp/orlix-ledger-bench-XXXXXX";
            Check(::mkdtemp(tmpl) != nullptr, "temporary folder");
            dir = tmpl;
            dbPath = (dir / "orlix.sqlite").string();
            Generate(dbPath);
        } else {
            dbPath = given;
            dir = std::filesystem::path(dbPath).parent_path();
        }
        auto db = db::InitDB(dbPath);
        Check(static_cast<bool>(db), "open " + dbPath);
        server = server::NewServer(*db, dir.string(), dbPath);
        user = {1, "Administrador", "admin", "admin", "pt"};
        auto first = server->FluxoRepo->GetFluxos(models::FiltrosFluxo{}, user);
        Check(static_cast<bool>(first), "first page");
        lastPage = first->Totais.TotalPaginas;
        StartHttp();
    }
    ~Ledger() {
        if (std::getenv("ORLIX_BENCH_DB") == nullptr) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    // The real router and HTTP server on a loopback port, and a session
    // cookie for the seeded administrator.
    void StartHttp() {
        server::RegisterRoutes(*server, router);
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Check(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 64) == 0, "listen");
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        std::thread([this, fd] { (void)server::Serve(*server, router, fd); }).detach();

        httplib::Response res;
        server::SetSession(res, user.ID, user.Nome, user.Usuario, user.Perfil, user.Lang);
        std::string set = res.get_header_value("Set-Cookie");
        cookie = set.substr(0, set.find(';'));
    }
};

Ledger& TheLedger() {
    static Ledger ledger;
    return ledger;
}

// The page a benchmark asks for: its argument, or the last page for kLastPage.
int64_t PageOf(benchmark::State& state) {
    int64_t page = state.range(0) == kLastPage ? TheLedger().lastPage : state.range(0);
    state.SetLabel("page " + std::to_string(page));
    return page;
}

// --- the same request, straight through SQLite ------------------------------

const char* kLive = "(f.excluido = 0 OR f.excluido = '0' OR f.excluido = 'N' OR f.excluido IS NULL)";
const char* kDeleted = "f.excluido = 1 OR f.excluido = '1' OR f.excluido = 'S'";

std::string CountSql() {
    return std::string("SELECT COUNT(*), COALESCE(SUM(CASE WHEN ") + kDeleted +
           " THEN 0 ELSE f.valorentrada END), 0), COALESCE(SUM(CASE WHEN " + kDeleted +
           " THEN 0 ELSE f.valorsaida END), 0) FROM fluxo f WHERE " + kLive;
}
std::string OffsetSql(int64_t offset) {
    return std::string("SELECT COALESCE(SUM(CASE WHEN ") + kDeleted +
           " THEN 0 ELSE COALESCE(f.valorentrada, 0) END), 0) - COALESCE(SUM(CASE WHEN " + kDeleted +
           " THEN 0 ELSE COALESCE(f.valorsaida, 0) END), 0) FROM (SELECT f.valorentrada, f.valorsaida, f.excluido "
           "FROM fluxo f LEFT JOIN planodecontas p ON f.codigoplanodecontas = p.CodigoPlanoDeContas "
           "LEFT JOIN contas c ON f.codigocontas = c.codigocontas WHERE " +
           kLive + " ORDER BY f.datamovimento ASC, f.codigofluxo ASC LIMIT " + std::to_string(offset) + ") f";
}

void RunAll(sqlite3* db, const std::string& sql, size_t& cells) {
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK, sqlite3_errmsg(db));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(stmt); i < n; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_TEXT) cells += sqlite3_column_bytes(stmt, i);
            else benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
        }
    }
    sqlite3_finalize(stmt);
}

void BM_IndexSql(benchmark::State& state) {
    Ledger& l = TheLedger();
    const int64_t page = PageOf(state);
    const int64_t offset = (page - 1) * 100;
    // The listing text exactly as the repository builds it.
    models::FiltrosFluxo filtros;
    filtros.Pagina = page;
    auto listing = l.server->FluxoRepo->GetFluxos(filtros, l.user);
    Check(static_cast<bool>(listing), "listing");
    std::string pageSql = listing->QuerySQL + " LIMIT 100 OFFSET " + std::to_string(offset);

    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(l.dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "open");
    size_t cells = 0;
    for (auto _ : state) {
        RunAll(db, CountSql(), cells);
        if (offset > 0) RunAll(db, OffsetSql(offset), cells);
        RunAll(db, pageSql, cells);
    }
    sqlite3_close(db);
    benchmark::DoNotOptimize(cells);
}

void BM_GetFluxos(benchmark::State& state) {
    Ledger& l = TheLedger();
    models::FiltrosFluxo filtros;
    filtros.Pagina = PageOf(state);
    for (auto _ : state) {
        auto page = l.server->FluxoRepo->GetFluxos(filtros, l.user);
        Check(static_cast<bool>(page) && !page->Items.empty(), "GetFluxos");
        benchmark::DoNotOptimize(page->Items.data());
    }
}

void BM_RenderIndex(benchmark::State& state) {
    Ledger& l = TheLedger();
    httplib::Request raw;
    server::Request req(raw);
    req.query.emplace("pagina", std::to_string(PageOf(state)));
    req.user = l.user;
    req.hasUser = true;
    auto data = server::IndexPageData(*l.server, req);
    Check(static_cast<bool>(data), "page data");
    tmpl::Value page = tmpl::Value::MakeMap(std::move(*data));
    size_t bytes = 0;
    for (auto _ : state) {
        httplib::Response res;
        server::RenderPage(*l.server, res, "index.html", page);
        bytes = res.body.size();
        benchmark::DoNotOptimize(res.body.data());
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}

void BM_ServeIndex(benchmark::State& state) {
    Ledger& l = TheLedger();
    httplib::Client client("127.0.0.1", l.port);
    client.set_keep_alive(true);
    client.set_read_timeout(120, 0);
    httplib::Headers headers = {{"Cookie", l.cookie}};
    const std::string path = "/?pagina=" + std::to_string(PageOf(state));
    size_t bytes = 0;
    for (auto _ : state) {
        auto res = client.Get(path.c_str(), headers);
        Check(res && res->status == 200, "GET " + path);
        Check(res->body.find("row-mov") != std::string::npos, "rows in the page");
        bytes = res->body.size();
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}

void Pages(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(kLastPage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
}

BENCHMARK(BM_IndexSql)->Apply(Pages);
BENCHMARK(BM_GetFluxos)->Apply(Pages);
BENCHMARK(BM_RenderIndex)->Apply(Pages);
BENCHMARK(BM_ServeIndex)->Apply(Pages);

}  // namespace
