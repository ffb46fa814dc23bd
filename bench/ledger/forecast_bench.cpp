// The 365-day balance forecast on the generated ledger (goal: 50 ms on
// 1,000,000 entries), for an administrator and an ordinary user.
//
//   ledger_forecast_bench      (ORLIX_BENCH_ROWS, default 1000000)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench/ledger/ledger_bench_db.h"
#include "internal/db/holder.h"
#include "internal/repository/fluxo_forecast.h"

namespace orlix::bench {
namespace {

db::Holder& Ledger() {
    static std::unique_ptr<db::Holder> holder = [] {
        const char* rows = std::getenv("ORLIX_BENCH_ROWS");
        auto path = LedgerDatabase(rows && *rows ? std::atoll(rows) : 1000000);
        return std::make_unique<db::Holder>(db::Database::Create(path));
    }();
    return *holder;
}

void Forecast365(benchmark::State& state, models::SessionUser user) {
    for (auto _ : state) {
        auto got = repository::ForecastBalance(Ledger(), user, 365);
        if (!got) state.SkipWithError(got.error().message.c_str());
        benchmark::DoNotOptimize(got);
    }
}

BENCHMARK_CAPTURE(Forecast365, admin, models::SessionUser{1, "Administrador", "admin", "admin", "pt"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Forecast365, ordinary, models::SessionUser{2, "Ana", "ana", "usuario", "pt"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orlix::bench

BENCHMARK_MAIN();
