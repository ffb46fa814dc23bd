// The three repair tools: optimisation, lock clearing and the rebuild.
#include <unistd.h>

#include <ctime>

#include "internal/core/log.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

namespace {
constexpr const char* kRepairTag = "antes_reparo";

int64_t SizeOrZero(const std::string& path) {
    const int64_t n = files::FileSize(path);
    return n < 0 ? 0 : n;
}

void RemoveScratch(const std::string& scratch) {
    ::unlink(scratch.c_str());
    ::unlink((scratch + "-journal").c_str());
}
}  // namespace

std::vector<std::string> RebuildResult::TabelasComPerda() const {
    std::vector<std::string> out;
    for (const auto& t : Tabelas) {
        if (!t.PerdeuLinhas()) continue;
        if (t.LinhasOrigem < 0)
            out.push_back(t.Tabela + " (" + std::to_string(t.LinhasCopiadas) + " linhas copiadas, origem ilegível)");
        else
            out.push_back(t.Tabela + " (" + std::to_string(t.LinhasCopiadas) + " de " +
                          std::to_string(t.LinhasOrigem) + " linhas)");
    }
    return out;
}

Expected<OptimizeResult> BackupRepository::OptimizeDatabase(const std::string& folder) {
    OptimizeResult r;
    r.TamanhoAntes = SizeOrZero(dbPath_);
    auto safety = CreateSafetyBackup(ResolveFolder(folder), kRepairTag);
    if (!safety) return safety.error();
    r.Backup = safety->Nome;
    {
        auto lease = holder_.Use();
        auto conn = TRY(lease->Acquire());
        // An index that cannot be rebuilt (duplicates in a damaged file) is a
        // fault to report: the rebuild action is then the one that helps.
        TRY(conn->Exec("REINDEX;"));
        (void)conn->Exec("PRAGMA optimize;");  // only refreshes the planner's statistics
        TRY(conn->Exec("VACUUM;"));
        // The compacted pages sit in the log until a checkpoint; fold them in
        // so the size after reflects the work done.
        (void)conn->Exec("PRAGMA wal_checkpoint(TRUNCATE);");  // a busy reader only delays it
    }
    r.TamanhoDepois = SizeOrZero(dbPath_);
    return r;
}

// Side files are only ever removed with every connection of this process
// closed and no other process holding the database open.
Expected<ClearLocksResult> BackupRepository::ClearLocks(const std::string& folder) {
    const std::string dir = ResolveFolder(folder);
    auto ex = holder_.LockExclusiveOrGiveUp();
    if (!ex.Held()) return Error(ErrorCode::Busy, db::kBusyMessage);
    auto safety = CreateSafetyBackupHeld(dir, kRepairTag);
    if (!safety) return safety.error();
    ClearLocksResult r;
    r.Backup = safety->Nome;
    std::vector<std::string> before;
    for (const auto& side : files::SideFiles(dbPath_))
        if (::access(side.c_str(), F_OK) == 0) before.push_back(side);
    if (auto st = CloseLive(ex); !st) log::Printf("Arquivos auxiliares mantidos: {}", st.error().message);
    // Looked at before reopening, which starts a fresh log.
    for (const auto& side : before)
        if (::access(side.c_str(), F_OK) != 0) r.Removidos.push_back(files::BaseName(side));
    if (auto st = Reopen(ex); !st) return Wrap("falha ao reabrir o banco de dados", st.error());
    return r;
}

Expected<RebuildResult> BackupRepository::RebuildDatabase(const std::string& folder) {
    const std::string dir = ResolveFolder(folder);
    // Writers are held off from before the table copy until the swap: an
    // entry written after its table was copied would otherwise be lost.
    auto ex = holder_.LockExclusiveOrGiveUp();
    if (!ex.Held()) return Error(ErrorCode::Busy, db::kBusyMessage);
    RemoveStaleScratch();
    auto safety = CreateSafetyBackupHeld(dir, kRepairTag);
    if (!safety) return safety.error();
    RebuildResult r;
    r.Backup = safety->Nome;

    const std::string scratch =
        files::Join(files::DirName(dbPath_), "orlix_rebuild_" + std::to_string(std::time(nullptr)) + ".sqlite");
    RemoveScratch(scratch);
    auto copied = CopyTablesInto(scratch);
    if (!copied) {
        RemoveScratch(scratch);
        return copied.error();
    }
    r.Tabelas = std::move(*copied);

    if (auto st = CloseLive(ex); !st) {
        RemoveScratch(scratch);
        (void)Reopen(ex);  // the close's failure is the one to report; the file is untouched
        return Wrap("falha ao sobrescrever orlix.sqlite", st.error());
    }
    if (auto st = PutInPlace(scratch, true); !st) {
        RemoveScratch(scratch);
        (void)Reopen(ex);  // the failure to report is the one in hand
        return Wrap("falha ao sobrescrever orlix.sqlite", st.error());
    }
    if (auto st = Reopen(ex); !st) {
        const std::string safetyPath = files::Join(dir, safety->Nome);
        if (auto back = ReturnToSafetyCopy(ex, safetyPath); !back)
            return Error("falha ao abrir banco reconstruído: " + st.error().message + ". " +
                         SafetyCopyNotBack(safetyPath, back.error()));
        return Wrap("falha ao abrir banco reconstruído", st.error());
    }
    return r;
}

}  // namespace orlix::repository
