// Importing a large legacy ledger export. The command-line import of orlix
// and sqlite3's own .import run as processes on the same generated file
// (ORLIX_BENCH_IMPORT_ROWS rows, 1,000,000 by default) into the same table
// schema; each reports rows per second and its peak resident memory. The
// in-process cases measure the CSV reader and the table import alone.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/common/legacy_csv.h"
#include "bench/common/measured_command.h"
#include "internal/db/init.h"
#include "internal/import/import_csv.h"

namespace {
namespace fs = std::filesystem;
namespace db = orlix::db;

int64_t RowCount() {
    const char* env = std::getenv("ORLIX_BENCH_IMPORT_ROWS");
    return env && *env ? std::atoll(env) : 1000000;
}

const fs::path& WorkDir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("orlix-bench-import-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] { fs::remove_all(WorkDir()); });
        return d;
    }();
    return dir;
}

const std::string& GeneratedCsv(int64_t rows) {
    static std::string path;
    if (!path.empty()) return path;
    path = (WorkDir() / "fluxo_grande.csv").string();
    orlix::bench::WriteLegacyCsv(path, rows);
    return path;
}

// Peak resident memory in KiB of the command, or -1 when it failed.
int64_t RunMeasured(const std::string& command, const fs::path& dir) {
    auto m = orlix::bench::RunMeasured(command, dir.string());
    return m.ok ? m.peakKiB : -1;
}

void Report(benchmark::State& state, int64_t rows, int64_t rssKiB) {
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = static_cast<double>(rssKiB) / 1024.0;
    state.counters["file_MiB"] = static_cast<double>(fs::file_size(GeneratedCsv(rows))) / (1024.0 * 1024.0);
}

void BM_OrlixCommandLineImport(benchmark::State& state) {
    int64_t rows = RowCount();
    std::string csv = GeneratedCsv(rows);
    fs::path dir = WorkDir() / "orlix";
    int64_t rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "orlix.sqlite").close();  // the working directory becomes the data directory
        (void)db::InitDB((dir / "orlix.sqlite").string());
        state.ResumeTiming();
        rss = RunMeasured(std::string("'") + ORLIX_BIN_PATH + "' -import-mdb '" + csv + "' -import-tabela fluxo", dir);
        if (rss < 0) state.SkipWithError("orlix import failed (see out.log)");
    }
    Report(state, rows, rss);
}

void BM_Sqlite3DotImport(benchmark::State& state) {
    int64_t rows = RowCount();
    std::string csv = GeneratedCsv(rows);
    fs::path dir = WorkDir() / "sqlite3";
    int64_t rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The program's tables without the ledger's indexes and triggers.
        if (!orlix::bench::MakeBareImportTarget((dir / "base.sqlite").string()))
            state.SkipWithError("cannot make the bare import target");
        state.ResumeTiming();
        rss = RunMeasured(orlix::bench::Sqlite3ImportCommand("base.sqlite", csv), dir);
        if (rss < 0) state.SkipWithError("sqlite3 .import failed (see out.log)");
    }
    Report(state, rows, rss);
}

BENCHMARK(BM_OrlixCommandLineImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Sqlite3DotImport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The reader alone over the same file.
void BM_CsvReader(benchmark::State& state) {
    std::string csv = GeneratedCsv(RowCount());
    int64_t records = 0;
    for (auto _ : state) {
        auto reader = orlix::importer::CsvReader::OpenFile(csv);
        std::vector<std::string> fields;
        while (reader && *(*reader)->Next(fields)) ++records;
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(csv)));
}
BENCHMARK(BM_CsvReader)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
