// Each financial report's HTML page, produced through the handler and its
// streamed body as the HTTP server drives it, against the bare SQL of the
// same report run directly through SQLite on the same file; over one year
// and over the whole ledger.
//
//   reports_bench [--benchmark_filter=...]   (ORLIX_BENCH_ROWS, default 1000000;
//                                             ORLIX_BENCH_DB to use an existing file)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/common/streamed_response.h"
#include "bench/ledger/ledger_bench_db.h"
#include "internal/db/database.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/reports/report_handlers.h"
#include "internal/server/http/server.h"

namespace orlix::bench {
namespace {

using repository::ReportKind;

// The name is both the tipo_relatorio value sent to the handler and part of the benchmark name,
// while query picks the bare SQL; the two must mean the same report for the pair to be comparable.
struct Kind {
    const char* name;
    ReportKind query;
};
constexpr Kind kKinds[] = {{"sintetico", ReportKind::Sintetico}, {"analitico", ReportKind::Analitico},
                           {"listagem", ReportKind::Listagem},   {"fluxo_futuro", ReportKind::FluxoFuturo},
                           {"dre", ReportKind::DRE},             {"curva_abc", ReportKind::CurvaABC}};

models::SessionUser Admin() { return {1, "Administrador", "admin", "admin", "pt"}; }

// The path is resolved once, on the first call from a running benchmark, and any generation
// happens then. The server and the bare connection both use it, so they read the same file.
const std::string& DbPath() {
    static const std::string path = [] {
        const char* rows = std::getenv("ORLIX_BENCH_ROWS");
        return LedgerDatabase(rows && *rows ? std::atoll(rows) : 1000000);
    }();
    return path;
}

// Created on first use and shared by all page benchmarks. The dictionaries are loaded before the
// server is built.
server::Server& TheServer() {
    static auto s = [] {
        i18n::LoadDictionaries();
        return server::NewServer(db::Database::Create(DbPath()), std::filesystem::temp_directory_path().string(),
                                 DbPath());
    }();
    return *s;
}

// The filter a report request builds; "year" limits the movement date.
models::FiltrosFluxo Filter(bool year, ReportKind kind) {
    // Used for the bare SQL alone. It has to select the same rows as the query parameters set in
    // Page, so a change to the dates or the status here needs its counterpart there.
    models::FiltrosFluxo f;
    f.Situacao = kind == ReportKind::FluxoFuturo ? "abertos" : "todos";
    if (year) {
        f.PeriodoMovIni = "2023-01-01";
        f.PeriodoMovFim = "2023-12-31";
    }
    return f;
}

// The request is built once and reused, while each iteration gets a new response.
void Page(benchmark::State& state, Kind kind, bool year) {
    auto& s = TheServer();
    httplib::Request raw;
    server::Request req(raw);
    req.method = "GET";
    req.user = Admin();
    req.hasUser = true;
    req.query.emplace("tipo_relatorio", kind.name);
    if (year) {
        // These parameters mirror the dates in Filter. Without them the request covers the whole
        // ledger.
        req.query.emplace("filtrar_mov", "1");
        req.query.emplace("mov_ini", "2023-01-01");
        req.query.emplace("mov_fim", "2023-12-31");
    }
    size_t bytes = 0;
    for (auto _ : state) {
        httplib::Response res;
        server::handleRelatorioFinanceiro(s, req, res);
        // A successful report leaves a content provider to be read later. A response without one
        // is treated as a failure, and its body becomes the error text.
        if (res.status != 200 || !res.content_provider_) {
            state.SkipWithError(("report failed: " + res.body).c_str());
            return;
        }
        // Reading the stream to its end belongs to the measured work, since the handler alone does
        // not deliver the body. A negative result is recorded as 0 bytes.
        const long sent = DrainStreamedResponse(res);
        bytes = sent < 0 ? 0 : static_cast<size_t>(sent);
    }
    // Shows the size from the last iteration, not a total.
    state.counters["html_bytes"] = static_cast<double>(bytes);
}

void BareSql(benchmark::State& state, Kind kind, bool year) {
    // The filter and the SQL text are prepared outside the timed loop.
    auto where = repository::FluxoRepository::BuildWhereForReports(Filter(year, kind.query), Admin());
    const std::string sql = repository::ReportSQL(kind.query, where);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Preparing inside the loop makes parsing and planning part of each measured run.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        int i = 1;
        // Values are bound as text in the order of where.Args, starting from parameter 1.
        for (const auto& a : where.Args) sqlite3_bind_text(stmt, i++, a.c_str(), -1, SQLITE_TRANSIENT);
        // Reset on each pass, so the counter shows the rows of one run and not a sum over the
        // iterations.
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Every column read once, as the report reads them.
            for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

// The initializer registers the benchmarks before main starts. Six reports, two periods and two
// variants make 24, with each page run placed just before the bare run of the same report and
// period.
const bool registered = [] {
    for (const auto& kind : kKinds)
        for (bool year : {true, false}) {
            // Ends the name, as in page/dre/year and bare_sql/dre/year, so a filter can select one
            // report or one period.
            const std::string scope = year ? "year" : "all";
            // The kind and the year flag are stored by value with the benchmark. Results use
            // wall-clock time, which also includes time spent waiting, and each benchmark repeats
            // until it has run for at least about one second.
            benchmark::RegisterBenchmark(("page/" + std::string(kind.name) + "/" + scope).c_str(), Page, kind, year)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("bare_sql/" + std::string(kind.name) + "/" + scope).c_str(), BareSql, kind,
                                         year)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->UseRealTime();
        }
    return true;
}();

}  // namespace
}  // namespace orlix::bench

BENCHMARK_MAIN();
