#pragma once
// The backup store and the database maintenance tools: backups, restore,
// diagnostics, optimisation, lock clearing and the emergency rebuild.
//
// Every operation that replaces the database file (restore, rebuild, lock
// clearing) takes the holder's exclusive hold before its safety backup and
// keeps it until the new handle is in place, so no entry can be acknowledged
// in between and end up in neither the safety copy nor the new file.
#include <cstdint>
#include <functional>
#include <string_view>
#include <map>
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"
#include "internal/repository/backup_auto.h"

namespace orlix::repository {

struct CreatedBackup {
    std::string Nome;  // file name, without folder
    int64_t Tamanho = 0;
};

struct DiagnosticsData {
    std::string Integrity = "failed";
    std::string Quick = "failed";
    int64_t FkErrorsCount = 0;
    // Groups of the kept ledger summary that differ from a fresh count of
    // the entries; -1 when it is missing or cannot be read.
    int64_t SummaryMismatches = -1;
    bool IsWritable = false;
    int64_t Tamanho = -1;         // bytes of the database file; -1 when it cannot be read
    std::string ModificadoLocal;  // its "YYYY-MM-DD HH:MM:SS" local change time; empty when unknown
    std::vector<std::string> LockFiles;
    std::map<std::string, int64_t> TableCounts;
    bool IsHealthy = false;
};

struct OptimizeResult {
    int64_t TamanhoAntes = 0;
    int64_t TamanhoDepois = 0;
    std::string Backup;
};

struct ClearLocksResult {
    std::vector<std::string> Removidos;
    std::string Backup;
};

// Rows of one table before and after the rebuild. LinhasOrigem is -1 when
// the live table could not even be counted.
struct TableCopy {
    std::string Tabela;
    int64_t LinhasOrigem = 0;
    int64_t LinhasCopiadas = 0;
    bool PerdeuLinhas() const { return LinhasOrigem < 0 || LinhasCopiadas < LinhasOrigem; }
};

struct RebuildResult {
    std::string Backup;
    std::vector<TableCopy> Tabelas;
    // "fluxo (10 de 12 linhas)", one per table that lost rows; empty when
    // every row of every table was copied.
    std::vector<std::string> TabelasComPerda() const;
};

// The end of a failed replacement's message when the previous data could not
// be put back either: why, and where that data is.
std::string SafetyCopyNotBack(const std::string& safetyPath, const Error& cause);

// The file-name markers of safety copies, including hand-made ones.
bool IsSafetyBackupName(const std::string& name);

class BackupRepository {
public:
    BackupRepository(db::Holder& holder, std::string dbPath, std::string dataDir);

    // The configured folder, or the default one (created) when none is set.
    std::string GetBackupFolder();
    Status SetBackupFolder(const std::string& folder);
    // Absolute "<data directory>/backups".
    std::string DefaultBackupFolder() const;

    Expected<std::vector<models::BackupFile>> ListBackupsInFolder(const std::string& folder);
    Expected<CreatedBackup> CreateBackupInFolder(const std::string& folder);
    Expected<CreatedBackup> CreateSafetyBackup(const std::string& folder, const std::string& tag);
    // For callers that already hold the holder's exclusive hold on this thread.
    Expected<CreatedBackup> CreateSafetyBackupHeld(const std::string& folder, const std::string& tag);
    Status DeleteBackup(const std::string& folder, const std::string& name);

    // Returns the safety backup's file name.
    Expected<std::string> RestoreBackupFile(const std::string& folder, const std::string& name);

    DiagnosticsData GetDiagnostics();
    Expected<OptimizeResult> OptimizeDatabase(const std::string& folder);
    Expected<ClearLocksResult> ClearLocks(const std::string& folder);
    Expected<RebuildResult> RebuildDatabase(const std::string& folder);

    const std::string& DbPath() const { return dbPath_; }

    // Automatic backups (see backup_auto.h). The settings live in
    // configuracoes; a missing or unreadable one keeps its default.
    Expected<AutoBackupSettings> GetAutoBackupSettings();
    Status SetAutoBackupSettings(const AutoBackupSettings& settings);
    // One verified automatic copy into the configured folder, then rotation.
    Expected<CreatedBackup> CreateAutomaticBackup();
    // The name of the newest automatic copy in folder ("" when none); only
    // verified copies ever get that name.
    std::string LastAutomaticBackup(const std::string& folder);

    // Removes what a killed backup, upload, restore or rebuild left behind in
    // the data folder and the backup folders: each such file is as large as
    // the database and nothing else would ever remove it. Returns the paths
    // removed.
    std::vector<std::string> RemoveLeftovers();

    // Whether name in folder is the live database, one of its side files or
    // a scratch file of ours, which no backup-page action may list, send,
    // delete or restore from.
    bool IsLiveOrScratch(const std::string& folder, const std::string& name) const;

    // Tests make a named step of a file replacement fail ("put" when the new
    // file is moved into place, "return" when the safety copy is put back).
    using FaultHook = std::function<Status(std::string_view step)>;
    void SetFaultHookForTests(FaultHook hook) { fault_ = std::move(hook); }
    // Tests reach an automatic copy between its writing and its check.
    using CopyHook = std::function<void(const std::string& path)>;
    void SetCopyWrittenHookForTests(CopyHook hook) { copyWritten_ = std::move(hook); }

private:
    std::string ResolveFolder(const std::string& folder);
    Expected<CreatedBackup> WriteBackup(const std::string& folder, const std::string& stem, bool safety);
    Status RawCopyInto(const std::string& tmp, bool safety);
    // A copy of the database file while no connection to it is open.
    Expected<CreatedBackup> CopyClosedFile(const std::string& folder, const std::string& stem);

    // The replacement of the live file, under the exclusive hold.
    Status CloseLive(db::Holder::Exclusive& ex);
    Status PutInPlace(const std::string& source, bool sourceIsScratch);
    Status Reopen(db::Holder::Exclusive& ex);
    Status SwapIn(db::Holder::Exclusive& ex, const std::string& source, bool sourceIsScratch);
    void RemoveStaleScratch();
    // Returns to the safety copy after a failed replacement. The error says
    // what to tell the user when that failed too.
    Status ReturnToSafetyCopy(db::Holder::Exclusive& ex, const std::string& safetyPath);
    Status Fault(std::string_view step) const { return fault_ ? fault_(step) : Ok(); }

    void RotateAutomaticBackups(const std::string& folder, const AutoBackupSettings& settings);

    Expected<std::vector<TableCopy>> CopyTablesInto(const std::string& scratch);

    db::Holder& holder_;
    std::string dbPath_;
    std::string dataDir_;
    FaultHook fault_;
    CopyHook copyWritten_;
};

}  // namespace orlix::repository
