// orlix_system_bench: the whole program against bare SQL, over generated
// ledgers. Each request is timed against the real orlix process over HTTP
// and, in the same run, the statements that request makes are replayed
// straight through SQLite on the same file; medians of several runs.
//
//   orlix_system_bench --orlix <binary> [--runs N] [--import-rows N] [--only text] [--out file.md] <db>...
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/legacy_csv.h"
#include "bench/common/measured_command.h"
#include "bench/system/in_process.h"
#include "bench/system/live_orlix_process.h"
#include "bench/system/statement_capture.h"
#include "bench/system/throughput.h"
#include "internal/db/init.h"

namespace fs = std::filesystem;
using namespace orlix::bench;

namespace {

struct Options {
    std::string orlix;
    int runs = 3;
    long importRows = 1000000;
    std::string out;
    std::string only;  // when set, only the work whose name holds this text
    std::vector<std::string> databases;
};

struct Line {
    std::string work;
    std::string entries;
    double appMs = -1, sqlMs = -1;
    long peakKiB = -1;
};

// Thrown to main rather than exiting on the spot: unwinding runs the
// destructors that stop the orlix processes a measurement started, which an
// exit would leave running.
struct BenchFailure {
    std::string why;
};

[[noreturn]] void Fail(const std::string& why) { throw BenchFailure{why}; }

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] {
            if (i + 1 >= argc) Fail("missing value after " + a);
            return std::string(argv[++i]);
        };
        if (a == "--orlix") o.orlix = next();
        else if (a == "--runs") o.runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--import-rows") o.importRows = std::atol(next().c_str());
        else if (a == "--out") o.out = next();
        else if (a == "--only") o.only = next();
        else o.databases.push_back(a);
    }
    if (o.orlix.empty() || o.databases.empty()) Fail("usage: --orlix <binary> [--runs N] [--import-rows N] [--out f] <db>...");
    return o;
}

// Small facts about a ledger the requests depend on.
struct LedgerFacts {
    long entries = 0;
    long pages = 0;
    int lastFullYear = 0;
};

LedgerFacts ReadFacts(const std::string& dbPath) {
    sqlite3* db = nullptr;
    LedgerFacts f;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT COUNT(*), SUM(excluido = 0 OR excluido = '0' OR excluido = 'N' OR excluido IS NULL),"
                           " CAST(substr(MAX(datamovimento), 1, 4) AS INTEGER) FROM fluxo",
                           -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            f.entries = sqlite3_column_int64(st, 0);
            f.pages = (sqlite3_column_int64(st, 1) + 99) / 100;
            f.lastFullYear = sqlite3_column_int(st, 2) - 1;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    if (f.entries == 0) Fail("no entries in " + dbPath);
    return f;
}

std::string EntriesLabel(long n) {
    std::string s = std::to_string(n), out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i && (s.size() - i) % 3 == 0) out += ',';
        out += s[i];
    }
    return out;
}

struct Request {
    std::string work;
    std::string target;
    bool measureMemory = false;
};

std::vector<Request> RequestsFor(const LedgerFacts& f) {
    const std::string y = std::to_string(f.lastFullYear);
    const std::string year = "&filtrar_mov=1&mov_ini=" + y + "-01-01&mov_fim=" + y + "-12-31";
    const long deep = std::min<long>(5000, f.pages);
    std::vector<Request> r = {
        {"`/` page 1", "/"},
        {"`/` page " + std::to_string(deep) + (deep < 5000 ? " (last)" : ""), "/?pagina=" + std::to_string(deep)},
        // The scroll's next page after a row halfway down (entry codes run
        // with the rows the generator writes); the balance handed back only
        // numbers the rows.
        {"`/` next page by scroll, mid-ledger",
         "/?pagina=2&depois_de=" + std::to_string(f.entries / 2) + "&saldo_depois_de=0"},
        {"`/` page 1 sorted by history", "/?sort_cols=f.historico_asc"},
        {"`/` history search", "/?historico=ATACADAO"},
        {"`/` history search, not containing", "/?historico=ATACADAO&historico_not_like=1"},
    };
    for (const char* kind : {"sintetico", "analitico", "listagem", "fluxo_futuro", "dre", "curva_abc"}) {
        const std::string base = std::string("/relatorio_financeiro?tipo_relatorio=") + kind;
        r.push_back({std::string("report ") + kind + ", " + y, base + year});
        r.push_back({std::string("report ") + kind + ", everything", base});
    }
    r.push_back({"dashboard, " + y, "/dashboard?data_ini=" + y + "-01-01&data_fim=" + y + "-12-31"});
    r.push_back({"forecast, 365 days", "/api/previsao?dias=365"});
    r.push_back({"CSV export", "/api/export/csv", true});
    r.push_back({"Excel listing, everything", "/relatorio_financeiro?tipo_relatorio=listagem&exportar_excel=1", true});
    return r;
}

void RemoveExports(const fs::path& workDir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(workDir / "saida", ec))
        if (e.path().extension() == ".xlsx") fs::remove(e.path(), ec);
}

// Fifty clients at once; the figure is the 99th percentile of every answer's
// time, the work's name carries the requests answered per second.
void MeasureThroughputOf(const Options& o, const std::string& dbPath, const LedgerFacts& facts, const fs::path& workDir,
                         std::vector<Line>& lines) {
    const std::string work = "50 keep-alive clients, mixed reads and saves";
    if (!o.only.empty() && work.find(o.only) == std::string::npos) return;
    std::fprintf(stderr, "  %s ...\n", work.c_str());
    const char* asked = std::getenv("ORLIX_BENCH_LOAD_SECONDS");
    const int seconds = asked ? std::max(5, std::atoi(asked)) : 20;
    auto figures =
        MeasureThroughput({o.orlix, dbPath, workDir.string(), seconds, facts.lastFullYear - 3, facts.lastFullYear + 1});
    if (!figures) Fail("orlix did not start for the clients on " + dbPath);
    if (figures->failures > 0) {
        std::string notes;
        for (const auto& note : figures->failureNotes) notes += "\n  " + note;
        Fail(work + ": " + std::to_string(figures->failures) + " requests failed" + notes);
    }
    char label[160];
    std::snprintf(label, sizeof label, "%s: %.0f req/s; p99 of the answers", work.c_str(), figures->requestsPerSecond);
    lines.push_back({label, EntriesLabel(facts.entries), figures->p99Ms, -1});
}

void MeasureRequests(const Options& o, const std::string& dbPath, const LedgerFacts& facts, const fs::path& workDir,
                     std::vector<Line>& lines) {
    const std::string entries = EntriesLabel(facts.entries);

    // The program copies its database when it starts (a 230 MB copy for the
    // large ledger), in the background beside the first timed requests: the
    // figures would time the disk, not the requests, so that copy is off here.
    auto inProcess = InProcessOrlix::Open(dbPath, workDir.string());
    if (!inProcess || !inProcess->TurnAutomaticBackupsOff()) Fail("cannot open " + dbPath + " in process");

    // Start-up: the program's opening against the same opening done bare.
    Statements opening = CaptureStatements([&] { (void)orlix::db::InitDB(dbPath); });
    std::vector<double> app, sql;
    for (int i = 0; i < o.runs; ++i) {
        double ms = -1;
        auto p = LiveOrlixProcess::Start(o.orlix, dbPath, workDir.string(), &ms);
        if (!p) Fail("orlix did not start on " + dbPath);
        app.push_back(ms);
        p.reset();
        sql.push_back(ReplayStatements(dbPath, opening));
    }
    lines.push_back({"start-up to listening", entries, Median(app), Median(sql)});

    auto live = LiveOrlixProcess::Start(o.orlix, dbPath, workDir.string());
    if (!live) Fail("orlix did not start on " + dbPath);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    lines.push_back({"idle, after start", entries, -1, -1, live->ResidentKiB()});

    for (const auto& r : RequestsFor(facts)) {
        if (!o.only.empty() && r.work.find(o.only) == std::string::npos) continue;
        std::fprintf(stderr, "  %s ...\n", r.work.c_str());
        int status = 0;
        Statements statements = CaptureStatements([&] { status = inProcess->Get(r.target, live->cookie()); });
        if (status != 200) Fail(r.work + ": in-process answer " + std::to_string(status));
        app.clear();
        sql.clear();
        long peak = -1;
        // One untimed pass of each first, so neither side pays for reading
        // the file into the system's cache; then the two sides take turns
        // going first.
        if (ReplayStatements(dbPath, statements) < 0) Fail(r.work + ": bare SQL failed");
        (void)live->Get(r.target);
        RemoveExports(workDir);
        for (int i = 0; i < o.runs; ++i) {
            auto timeApp = [&] {
                if (r.measureMemory) live->ResetPeakMemory();
                Timed t = live->Get(r.target);
                if (t.status != 200) Fail(r.work + ": answer " + std::to_string(t.status));
                if (r.measureMemory) peak = std::max(peak, live->PeakKiB());
                app.push_back(t.ms);
                RemoveExports(workDir);
            };
            auto timeSql = [&] {
                double replay = ReplayStatements(dbPath, statements);
                if (replay < 0) Fail(r.work + ": bare SQL failed");
                sql.push_back(replay);
            };
            if (i % 2) timeSql(), timeApp();
            else timeApp(), timeSql();
        }
        lines.push_back({r.work, entries, Median(app), Median(sql), peak});
    }
    lines.push_back({"idle, after the requests", entries, -1, -1, live->ResidentKiB()});
    live.reset();
    MeasureThroughputOf(o, dbPath, facts, workDir, lines);
}

// The command-line import of a legacy CSV (into a new database, indexes and
// all) against sqlite3's .import of the same file into a fluxo table without
// indexes or triggers.
void MeasureImport(const Options& o, const fs::path& workDir, std::vector<Line>& lines) {
    const std::string csv = (workDir / "fluxo_legado.csv").string();
    std::fprintf(stderr, "  CSV import of %ld rows ...\n", o.importRows);
    WriteLegacyCsv(csv, o.importRows);
    std::vector<double> app, sql;
    long peak = -1;
    for (int i = 0; i < o.runs; ++i) {
        for (const char* side : {"orlix", "sqlite3"}) {
            fs::path dir = workDir / side;
            fs::remove_all(dir);
            fs::create_directories(dir);
            const bool ours = std::string(side) == "orlix";
            const std::string db = (dir / (ours ? "orlix.sqlite" : "base.sqlite")).string();
            if (ours) {
                if (auto made = orlix::db::InitDB(db); made) (*made)->Close();
            } else if (!MakeBareImportTarget(db)) {
                Fail("cannot make the bare import target " + db);
            }
            Measured m = ours ? RunMeasured("'" + o.orlix + "' -import-mdb '" + csv + "' -import-tabela fluxo", dir.string())
                              : RunMeasured(Sqlite3ImportCommand("base.sqlite", csv), dir.string());
            if (!m.ok) Fail(std::string(side) + " import failed (see " + dir.string() + "/out.log)");
            (ours ? app : sql).push_back(m.ms);
            if (ours) peak = std::max(peak, static_cast<long>(m.peakKiB));
        }
    }
    lines.push_back({"command-line CSV import (bare: sqlite3 `.import`)", EntriesLabel(o.importRows), Median(app),
                     Median(sql), peak});
}

std::string Cell(double v, const char* format) {
    if (v < 0) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string Table(const std::vector<Line>& lines) {
    std::string t = "| Work | Entries | orlix (ms) | bare SQL (ms) | Ratio | Peak RSS (MiB) |\n"
                    "|---|---:|---:|---:|---:|---:|\n";
    for (const auto& l : lines) {
        double ratio = l.appMs >= 0 && l.sqlMs > 0 ? l.appMs / l.sqlMs : -1;
        t += "| " + l.work + " | " + l.entries + " | " + Cell(l.appMs, "%.1f") + " | " + Cell(l.sqlMs, "%.1f") +
             " | " + Cell(ratio, "%.2f") + " | " + Cell(l.peakKiB >= 0 ? l.peakKiB / 1024.0 : -1, "%.1f") + " |\n";
    }
    return t;
}

}  // namespace

int Run(int argc, char** argv) {
    Options o = ParseOptions(argc, argv);
    (void)AdminCookie();  // fixes the session key before anything reads it
    // Before the first in-process opening, or the first ledger's bare SQL
    // would be recorded as nothing.
    TraceEveryNewConnection();
    std::vector<Line> lines;
    for (const auto& db : o.databases) {
        fs::path workDir = fs::temp_directory_path() / ("orlix-system-bench-" + std::to_string(::getpid()));
        fs::remove_all(workDir);
        fs::create_directories(workDir / "saida");
        LedgerFacts facts = ReadFacts(db);
        std::fprintf(stderr, "%s: %ld entries\n", db.c_str(), facts.entries);
        MeasureRequests(o, fs::absolute(db).string(), facts, workDir, lines);
        fs::remove_all(workDir);
    }
    if (o.importRows > 0 && (o.only.empty() || std::string("command-line CSV import").find(o.only) != std::string::npos)) {
        fs::path workDir = fs::temp_directory_path() / ("orlix-system-bench-import-" + std::to_string(::getpid()));
        fs::create_directories(workDir);
        MeasureImport(o, workDir, lines);
        fs::remove_all(workDir);
    }
    const std::string table = Table(lines);
    std::fputs(table.c_str(), stdout);
    if (!o.out.empty()) std::ofstream(o.out) << table;
    return 0;
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const BenchFailure& failure) {
        std::fprintf(stderr, "orlix_system_bench: %s\n", failure.why.c_str());
        return 1;
    }
}
