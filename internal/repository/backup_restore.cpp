// Restore of a backup file over the live database.
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/core/ascii.h"

namespace orlix::repository {

namespace {

std::string FirstRowText(db::Database& db, const char* sql) {
    std::string first;
    bool seen = false;
    auto st = db.Query(sql, {}, [&](const db::Row& row) -> Status {
        if (!seen) first = row.Text(0);
        seen = true;
        return Ok();
    });
    if (!st) return st.error().message;
    return first;
}

constexpr const char* kLiveFileRefusal =
    "este arquivo é o banco de dados em uso (ou um arquivo de trabalho dele) e não pode ser restaurado";

}  // namespace

Expected<std::string> BackupRepository::RestoreBackupFile(const std::string& folder, const std::string& name) {
    const std::string dir = ResolveFolder(folder);
    const std::string base = files::BaseName(name);
    const std::string source = files::Join(dir, base);
    if (base.empty() || !files::IsRegularFile(source)) return Error("arquivo de backup não encontrado: " + base);
    if (IsLiveOrScratch(dir, base)) return Error(ErrorCode::Refused, kLiveFileRefusal);
    if (!files::IsRegularFileNotLink(source)) return Error("arquivo de backup não encontrado: " + base);

    // From before the safety copy until the new handle is in place nothing
    // else runs, so every acknowledged entry is either in the safety copy or
    // was written to the restored database.
    auto ex = holder_.LockExclusiveOrGiveUp();
    if (!ex.Held()) return Error(ErrorCode::Busy, db::kBusyMessage);
    RemoveStaleScratch();
    const std::string stem = files::TimeStampNow() + "_orlix_auto_antes_restauracao";
    // After a restore whose return to the safety copy failed, no handle is
    // open; the file is then copied as it lies, which is safe with nobody
    // holding it open, so that copy can be restored from this page.
    auto safety = ex.db().IsClosed() ? CopyClosedFile(dir, stem) : WriteBackup(dir, stem, true);
    if (!safety) return Wrap("falha ao criar backup de segurança obrigatório", safety.error());
    const std::string safetyPath = files::Join(dir, safety->Nome);

    // The chosen file is copied next to the database before the live handle is
    // touched: a file that cannot be read changes nothing at all. The log is
    // folded in first in case the chosen file is the live one itself.
    // A checkpoint that cannot run leaves the log beside the file; the copy
    // below reads through SQLite, which sees it either way.
    (void)ex.db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const std::string staged = files::TempName(files::DirName(dbPath_), "orlix_restore");
    files::CopyFailure failure;
    if (auto copied = files::CopyFile(source, staged, &failure); !copied) {
        ::unlink(staged.c_str());
        if (failure.reading) return Wrap("falha ao ler arquivo de backup escolhido", failure.cause);
        return Wrap("falha ao sobrescrever orlix.sqlite", failure.cause);
    }

    if (auto st = CloseLive(ex); !st) {
        ::unlink(staged.c_str());
        (void)Reopen(ex);  // the failure to report is the one in hand
        return Wrap("falha ao sobrescrever orlix.sqlite", st.error());
    }
    auto put = [&]() -> Status {
        TRY(Fault("put"));
        return PutInPlace(staged, true);
    };
    if (auto st = put(); !st) {
        ::unlink(staged.c_str());
        (void)Reopen(ex);  // the failure to report is the one in hand
        return Wrap("falha ao sobrescrever orlix.sqlite", st.error());
    }
    if (auto st = Reopen(ex); !st) {
        if (auto back = ReturnToSafetyCopy(ex, safetyPath); !back)
            return Error("falha ao abrir banco restaurado: " + st.error().message + ". " +
                         SafetyCopyNotBack(safetyPath, back.error()));
        return Wrap("falha ao abrir banco restaurado", st.error());
    }

    std::string check = FirstRowText(ex.db(), "PRAGMA integrity_check;");
    if (core::EqualsIgnoringAsciiCase(check, "ok")) return safety->Nome;
    if (auto back = ReturnToSafetyCopy(ex, safetyPath); !back)
        return Error("o teste de integridade falhou: " + check + ". A restauração foi cancelada. " +
                     SafetyCopyNotBack(safetyPath, back.error()));
    return Error("o teste de integridade falhou: " + check +
                 ". A restauração foi cancelada e os dados anteriores foram mantidos.");
}

Expected<CreatedBackup> BackupRepository::CopyClosedFile(const std::string& folder, const std::string& stem) {
    const std::string tmp = files::TempName(folder, stem);
    auto copied = files::CopyFile(dbPath_, tmp, nullptr);
    if (!copied) {
        ::unlink(tmp.c_str());
        return copied.error();
    }
    auto name = files::ClaimName(tmp, folder, stem, ".sqlite");
    if (!name) {
        ::unlink(tmp.c_str());
        return name.error();
    }
    return CreatedBackup{*name, *copied};
}

}  // namespace orlix::repository
