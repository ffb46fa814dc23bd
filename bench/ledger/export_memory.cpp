// Peak resident memory of the CSV export over the generated ledger: the
// export handler driven through its content provider as the HTTP server
// drives it, into a sink that only counts bytes.
//
//   ledger_export_memory            (ORLIX_BENCH_ROWS, ORLIX_BENCH_DB as for ledger_bench)
#include <httplib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/common/streamed_response.h"
#include "bench/ledger/ledger_bench_db.h"
#include "internal/db/database.h"
#include "internal/server/ledger/export_csv.h"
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
    auto dataDir = std::filesystem::temp_directory_path().string();
    auto s = server::NewServer(db::Database::Create(path), dataDir, path);

    httplib::Request raw;
    server::Request req(raw);
    req.method = "GET";
    req.user = {1, "Administrador", "admin", "admin", "pt"};
    req.hasUser = true;
    const long before = PeakRssKb();

    auto start = std::chrono::steady_clock::now();
    httplib::Response res;
    server::handleExportCSV(*s, req, res);
    if (res.status != 200 || !res.content_provider_) {
        std::fprintf(stderr, "export failed: %d %s\n", res.status, res.body.c_str());
        return 1;
    }
    size_t lines = 0;
    const long bytes = orlix::bench::DrainStreamedResponse(res, [&](const char* d, size_t n) {
        for (size_t i = 0; i < n; ++i) lines += d[i] == '\n';
    });
    if (bytes < 0) {
        std::fprintf(stderr, "export cut short\n");
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("records %zu, bytes %ld, %.2f s\n", lines - 1, bytes, seconds);
    std::printf("peak RSS before export %ld KiB, after export %ld KiB (growth %ld KiB)\n", before, PeakRssKb(),
                PeakRssKb() - before);
    return 0;
}
