// GetFluxos against the bare SQL statements it issues, run directly through
// SQLite on the same file, for the workloads of the ledger page.
//
//   ledger_bench [--benchmark_filter=...]     (ORLIX_BENCH_ROWS, default 1000000;
//                                              ORLIX_BENCH_DB to use an existing file)
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ledger/ledger_bench_db.h"
#include "internal/db/holder.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_row.h"
#include "internal/repository/fluxo_sort.h"

namespace orlix::bench {
namespace {

using models::FiltrosFluxo;
using repository::WhereClause;

// Each workload is measured twice: the name follows app/ and bare/ in the benchmark names, and the
// same filtros feed both GetFluxos and StatementsOf.
struct Workload {
    const char* name;
    FiltrosFluxo filtros;
};

// The filters vary which statements StatementsOf returns. The unfiltered first page, the cash box
// and the history text give two: the count with sums, then the listing. The date range gives three
// because it sets PeriodoMovIni, and page 5000 gives three because its offset is above zero.
std::vector<Workload> Workloads() {
    std::vector<Workload> w;
    w.push_back({"page1_no_filter", {}});
    FiltrosFluxo range;
    range.PeriodoMovIni = "2023-01-01";
    range.PeriodoMovFim = "2023-03-31";
    range.SaldoAnterior = true;
    w.push_back({"page1_date_range", range});
    FiltrosFluxo box;
    box.Caixas = {"3"};
    w.push_back({"page1_cash_box", box});
    FiltrosFluxo history;
    history.Historico = "ALUGUEL";
    w.push_back({"page1_history", history});
    FiltrosFluxo deep;
    deep.Pagina = 5000;
    w.push_back({"page5000_no_filter", deep});
    return w;
}

models::SessionUser Admin() { return {1, "Administrador", "admin", "admin", "pt"}; }

// The args are bound by position from 1, so their order must follow the placeholders in sql.
struct Bare {
    std::string sql;
    db::Args args;
};

// The statements GetFluxos runs for these filters, in its order.
std::vector<Bare> StatementsOf(const FiltrosFluxo& f, const models::SessionUser& user) {
    using repository::LiveAmount;
    std::vector<Bare> out;
    // One filter serves the count, the sum over earlier rows and the listing, so each of those
    // entries carries the same bound values.
    WhereClause where = repository::BuildWhere(false, f, user);
    out.push_back({"SELECT COUNT(*) as total_registros, COALESCE(SUM(" + LiveAmount("f.valorentrada") +
                       "), 0) as total_entrada, COALESCE(SUM(" + LiveAmount("f.valorsaida") +
                       "), 0) as total_saida FROM fluxo f" + where.WherePart(),
                   where.Bound()});
    if (!f.PeriodoMovIni.empty()) {
        // Joined goes after a literal WHERE here, while WherePart is appended straight after the
        // FROM clause and has to bring the keyword itself.
        WhereClause prev = repository::BuildWhere(true, f, user);
        out.push_back({"SELECT COALESCE(SUM(" + LiveAmount("f.valorentrada") + "), 0) as total_entradas, " +
                           "COALESCE(SUM(" + LiveAmount("f.valorsaida") + "), 0) as total_saidas FROM fluxo f WHERE " +
                           prev.Joined,
                       prev.Bound()});
    }
    std::string order = repository::BuildOrderBy(f.SortCols);
    // A page below 1 counts as page 1 and gives offset 0; page 5000 gives 4999 * kFluxoPageSize.
    int64_t offset = (std::max<int64_t>(1, f.Pagina) - 1) * repository::kFluxoPageSize;
    if (offset > 0) {
        // The inner query takes the first offset rows in the listing's own order, which are the
        // rows on the pages before this one; with a different order the sum would cover other
        // rows. The subquery is again named f so that the outer f. columns resolve against it.
        out.push_back({"SELECT COALESCE(SUM(" + LiveAmount("COALESCE(f.valorentrada, 0)") + "), 0) - COALESCE(SUM(" +
                           LiveAmount("COALESCE(f.valorsaida, 0)") +
                           "), 0) FROM (SELECT f.valorentrada, f.valorsaida, f.excluido FROM fluxo f "
                           "LEFT JOIN planodecontas p ON f.codigoplanodecontas = p.CodigoPlanoDeContas "
                           "LEFT JOIN contas c ON f.codigocontas = c.codigocontas" +
                           where.WherePart() + " ORDER BY " + order + " LIMIT " + std::to_string(offset) + ") f",
                       where.Bound()});
    }
    out.push_back({repository::ListingSelectFrom() + where.WherePart() + " ORDER BY " + order + " LIMIT 100 OFFSET " +
                       std::to_string(offset),
                   where.Bound()});
    return out;
}

class Env {
public:
    // Built on the first call, which comes from a running benchmark and not from registration, so
    // a filter that selects no benchmark neither opens nor generates the database.
    static Env& Get() {
        static Env env;
        return env;
    }
    repository::FluxoRepository& Repo() { return *repo_; }
    sqlite3* BareDb() { return bare_; }

    // Runs GetFluxos once with a statement trace on the pooled connection and
    // checks that it issues exactly the statements the bare runs use.
    void CheckStatements(const Workload& w) {
        // The trace callback keeps a pointer to this vector, so the trace has to be removed before
        // the function returns.
        std::vector<std::string> traced;
        {
            // The inner scope gives the connection back before GetFluxos needs one. Only a
            // connection with the trace set reports its statements, so the check relies on
            // GetFluxos being handed this same one.
            auto lease = holder_->Use();
            auto conn = lease->Acquire();
            sqlite3_trace_v2((*conn)->Raw(), SQLITE_TRACE_STMT, &Env::OnStatement, &traced);
        }
        auto page = repo_->GetFluxos(w.filtros, Admin());
        {
            auto lease = holder_->Use();
            auto conn = lease->Acquire();
            // An empty event mask and a null callback switch the trace off, and this happens
            // before the failure test so that it is done on either outcome.
            sqlite3_trace_v2((*conn)->Raw(), 0, nullptr, nullptr);
        }
        if (!page) Fail(w.name + std::string(": ") + page.error().message);
        auto bare = StatementsOf(w.filtros, Admin());
        // The count is compared first, which keeps traced[i] in range; after that the order and
        // the exact text must match, spacing included. For page1_no_filter two statements are
        // expected.
        bool same = traced.size() == bare.size();
        for (size_t i = 0; same && i < bare.size(); ++i) same = traced[i] == bare[i].sql;
        if (!same) {
            for (const auto& t : traced) std::fprintf(stderr, "app:  %s\n", t.c_str());
            for (const auto& b : bare) std::fprintf(stderr, "bare: %s\n", b.sql.c_str());
            Fail(std::string(w.name) + ": the bare statements differ from those GetFluxos runs");
        }
    }

private:
    Env() {
        const char* rows = std::getenv("ORLIX_BENCH_ROWS");
        path_ = LedgerDatabase(rows && *rows ? std::atoll(rows) : 1000000);
        holder_ = std::make_unique<db::Holder>(db::Database::Create(path_));
        repo_ = std::make_unique<repository::FluxoRepository>(*holder_);
        // Without the create flag a missing file is an error here instead of a new empty database.
        // The path has already been prepared by LedgerDatabase and opened through the holder.
        if (sqlite3_open_v2(path_.c_str(), &bare_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("open");
        sqlite3_exec(bare_, "PRAGMA busy_timeout = 10000; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL",
                     nullptr, nullptr, nullptr);
    }
    // Ends the whole process, so no timings are reported for statements that do not match.
    [[noreturn]] static void Fail(const std::string& why) {
        std::fprintf(stderr, "ledger bench: %s\n", why.c_str());
        std::exit(1);
    }
    static int OnStatement(unsigned, void* ctx, void*, void* x) {
        // For this event SQLite passes the unexpanded SQL text, with placeholders in place of
        // values, which is why it can be compared with Bare::sql. The text is copied because the
        // pointer belongs to the statement.
        static_cast<std::vector<std::string>*>(ctx)->push_back(static_cast<const char*>(x));
        return 0;
    }

    std::string path_;
    std::unique_ptr<db::Holder> holder_;
    std::unique_ptr<repository::FluxoRepository> repo_;
    sqlite3* bare_ = nullptr;
};

// Parameters are numbered from 1 in SQLite, and each argument is expected to hold a string.
void BindAll(sqlite3_stmt* st, const db::Args& args) {
    int i = 1;
    for (const auto& a : args) {
        const auto& s = std::get<std::string>(a);
        sqlite3_bind_text(st, i++, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
}

// Every row stepped and every column fetched, as the application reads them.
int64_t RunBare(sqlite3* db, const Bare& b) {
    sqlite3_stmt* st = nullptr;
    // The statement is prepared on each call, so parsing and planning are part of the measured
    // time.
    sqlite3_prepare_v2(db, b.sql.c_str(), static_cast<int>(b.sql.size()), &st, nullptr);
    BindAll(st, b.args);
    int64_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            // The text call comes first because it converts the value to UTF-8; the byte count
            // that follows then describes that converted text, for numbers as well.
            sqlite3_column_text(st, c);
            bytes += sqlite3_column_bytes(st, c);
        }
    }
    sqlite3_finalize(st);
    return bytes;
}

void BM_GetFluxos(benchmark::State& state, const Workload& w) {
    auto& env = Env::Get();
    // Runs ahead of the timed loop, so the traced call is not measured. The comparison belongs to
    // the app/ runs; a bare/ run on its own does not make it.
    env.CheckStatements(w);
    for (auto _ : state) {
        auto page = env.Repo().GetFluxos(w.filtros, Admin());
        benchmark::DoNotOptimize(page);
    }
}

void BM_BareSql(benchmark::State& state, const Workload& w) {
    auto& env = Env::Get();
    // The SQL is assembled once outside the loop, leaving only its execution in the measured time.
    auto statements = StatementsOf(w.filtros, Admin());
    for (auto _ : state) {
        for (const auto& b : statements) benchmark::DoNotOptimize(RunBare(env.BareDb(), b));
    }
}

// Each workload's application run is followed by its bare run, so both see
// the same cache state.
const bool kRegistered = [] {
    // Initializing the constant runs this loop before main, so the benchmarks are registered by
    // the time the library looks for them. The library keeps its own copy of w, which lets the
    // temporary vector go away afterwards.
    for (const auto& w : Workloads()) {
        benchmark::RegisterBenchmark((std::string("app/") + w.name).c_str(), BM_GetFluxos, w)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("bare/") + w.name).c_str(), BM_BareSql, w)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace orlix::bench

BENCHMARK_MAIN();
