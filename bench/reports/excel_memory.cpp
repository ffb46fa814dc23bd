// Time and peak resident memory of the Excel export of the full listing
// over the generated ledger: the handler writes the workbook, and the
// response is read to the end into a sink that only counts bytes.
//
//   reports_excel_memory      (ORLIX_BENCH_ROWS, ORLIX_BENCH_DB as for ledger_bench)
#include <httplib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/common/streamed_response.h"
#include "bench/ledger/ledger_bench_db.h"
#include "internal/db/database.h"
#include "internal/i18n/i18n.h"
#include "internal/server/reports/report_handlers.h"
#include "internal/server/http/server.h"

namespace {

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int main() {
    using namespace orlix;
    const char* rows = std::getenv("ORLIX_BENCH_ROWS");
    std::string path = bench::LedgerDatabase(rows && *rows ? std::atoll(rows) : 1000000);
    auto dataDir = std::filesystem::temp_directory_path() / "orlix-reports-bench";
    std::filesystem::create_directories(dataDir);
    i18n::LoadDictionaries();
    auto s = server::NewServer(db::Database::Create(path), dataDir.string(), path);

    httplib::Request raw;
    server::Request req(raw);
    req.method = "GET";
    req.user = {1, "Administrador", "admin", "admin", "pt"};
    req.hasUser = true;
    req.query.emplace("tipo_relatorio", "listagem");
    req.query.emplace("exportar_excel", "1");
    const long before = PeakRssKb();

    auto start = std::chrono::steady_clock::now();
    httplib::Response res;
    server::handleRelatorioFinanceiro(*s, req, res);
    if (res.status != 200 || !res.content_provider_) {
        std::fprintf(stderr, "export failed: %d %s\n", res.status, res.body.c_str());
        return 1;
    }
    double written = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long bytes = orlix::bench::DrainStreamedResponse(res);
    if (bytes < 0) {
        std::fprintf(stderr, "download cut short\n");
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("workbook %ld bytes: written in %.2f s, sent by %.2f s\n", bytes, written, seconds);
    std::printf("peak RSS before export %ld KiB, after export %ld KiB (growth %ld KiB)\n", before, PeakRssKb(),
                PeakRssKb() - before);
    std::filesystem::remove_all(dataDir);
    return 0;
}
