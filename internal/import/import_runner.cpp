/*
 * Imports the named tables of a legacy file one after another and prints console lines along the
 * way. RunMDBImport opens each table with OpenLegacyTable, passes its header and records to the
 * importer callback, and notes the table as done once it is written. ImporterOf makes that
 * callback from the ledger repository, and a ProgressLine goes with each call to report the count.
 * The first failure ends the run.
 */
#include "internal/import/import_runner.h"

#include <fmt/format.h>

#include "internal/core/log.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/import/import_extract.h"
#include "internal/import/import_source.h"

namespace orlix::importer {

// The repository is held by reference, so it must outlive the returned function.
TableImporter ImporterOf(repository::FluxoRepository& repo) {
    return [&repo](const std::string& table, const std::vector<std::string>& header,
                   const repository::RecordSource& records, bool replace,
                   const repository::ImportProgress& progress) {
        return repo.ImportTableStream(table, header, records, replace, progress);
    };
}

std::vector<std::string> TablesForFile(const std::string& path, const std::vector<std::string>& tables) {
    static const std::vector<std::string> kAll = {"contas", "planodecontas", "fluxo"};
    // The list must match in content and order; a single name, or the same three in another order,
    // is passed on unchanged.
    if (IsCsvExtension(FileExtension(path)) && tables == kAll) return {"fluxo"};
    return tables;
}

// start_ calls now_ and last_ copies start_, so the members must stay declared in that order.
ProgressLine::ProgressLine(std::string table, std::function<Clock::time_point()> now)
    : table_(std::move(table)), now_(std::move(now)), start_(now_()), last_(start_) {}

void ProgressLine::operator()(int64_t written) {
    // The clock is read every 1024 records only; a record costs microseconds.
    if (written % 1024 != 0) return;
    auto now = now_();
    // last_ moves only when a line is printed, so the second is counted from the last printed
    // line, not from the last look at the clock.
    if (now - last_ < std::chrono::seconds(1)) return;
    last_ = now;
    PrintLine(Text(table_, written, std::chrono::duration<double>(now - start_).count()));
}

std::string ProgressLine::Text(const std::string& table, int64_t written, double seconds) {
    // 2048 records in 2 seconds give 1024 per second; with no time elapsed the count itself is
    // shown, which avoids a division by zero.
    auto rate = seconds > 0 ? static_cast<int64_t>(static_cast<double>(written) / seconds) : written;
    return fmt::format("   … tabela '{}': {} registros gravados ({} registros/s)", table, written, rate);
}

Expected<std::string> SafetyCopyBeforeReplace(repository::BackupRepository& backups) {
    auto made = backups.CreateSafetyBackup("", "antes_importacao");
    if (!made) return made.error();
    return repository::files::Join(backups.GetBackupFolder(), made->Nome);
}

namespace {

// The cause, and which tables were already imported before it.
Error Failed(const std::string& what, const Error& cause, const std::vector<std::string>& done) {
    Error e = Wrap(what, cause);
    if (!done.empty()) e.message += fmt::format(" (tabelas já importadas: {})", fmt::join(done, ", "));
    return e;
}

}  // namespace

Status RunMDBImport(const TableImporter& importer, const std::string& path, const std::vector<std::string>& tables,
                    bool replace) {
    std::vector<std::string> done;
    for (const auto& table : tables) {
        PrintLine(fmt::format("➜ Extraindo tabela '{}' de '{}'...", table, path));
        auto source = OpenLegacyTable(path, table);
        if (!source) return Failed(fmt::format("falha ao extrair tabela '{}'", table), source.error(), done);
        // Skipped before the importer is called, so even a replacing import leaves the rows of
        // this table as they are, and it is not listed as done.
        if (source->recordCount == 0) {
            PrintLine(fmt::format("\u26A0\uFE0F  Tabela '{}' não possui registros no arquivo.", table));
            continue;
        }
        PrintLine(fmt::format("➜ Inserindo {} registros na tabela '{}'...", source->recordCount, table));
        ProgressLine progress(table);
        // Passed by reference so that the callback updates this object's clock state rather than a
        // copy's.
        auto written = importer(table, source->header, source->records(), replace, std::ref(progress));
        if (!written)
            return Failed(fmt::format("erro ao inserir registros na tabela '{}'", table), written.error(), done);
        PrintLine(fmt::format("✔ Tabela '{}': {} registros inseridos com sucesso!", table, *written));
        done.push_back(table);
    }
    return Ok();
}

}  // namespace orlix::importer
