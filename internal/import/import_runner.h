#pragma once
// The command-line import: each named table of a legacy file extracted and
// written in turn, with its console lines.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/repository/fluxo_import.h"

namespace orlix::repository {
class BackupRepository;
class FluxoRepository;
}

namespace orlix::importer {

// The one operation the runner needs of the ledger repository.
using TableImporter = std::function<Expected<int64_t>(
    const std::string& table, const std::vector<std::string>& header, const repository::RecordSource& records,
    bool replace, const repository::ImportProgress& progress)>;

TableImporter ImporterOf(repository::FluxoRepository& repo);

// A CSV file holds one table: asked for every table, it fills only "fluxo".
std::vector<std::string> TablesForFile(const std::string& path, const std::vector<std::string>& tables);

// Prints "rows done and rate" on standard output, at most once a second.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    explicit ProgressLine(std::string table, std::function<Clock::time_point()> now = Clock::now);
    void operator()(int64_t written);

    // The line for a count after some time.
    static std::string Text(const std::string& table, int64_t written, double seconds);

private:
    std::string table_;
    std::function<Clock::time_point()> now_;
    Clock::time_point start_, last_;
};

// A replacing import deletes what the tables held: a safety copy of the
// whole database is made first, in the backup folder, and nothing is
// imported without it. Returns the copy's full path.
Expected<std::string> SafetyCopyBeforeReplace(repository::BackupRepository& backups);

// Each table in its own transaction: tables finished before a failure stay
// imported, and a failed table is left as it was. Errors: "falha ao extrair
// tabela '<t>': <cause>" or "erro ao inserir registros na tabela '<t>':
// <cause>", followed by the tables already imported when there are any.
Status RunMDBImport(const TableImporter& importer, const std::string& path, const std::vector<std::string>& tables,
                    bool replace);

}  // namespace orlix::importer
