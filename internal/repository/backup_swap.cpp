// Replacing the live database file while the server runs. Every step runs
// under the holder's exclusive hold, so no connection is in use:
//   fold the write-ahead log into the file, close every connection, remove
//   any side file left behind (a stale log would otherwise be applied to the
//   new file), move a fully written and flushed file over the database with
//   one rename, flush the folder, open the result and put it in the holder.
// A kill at any moment leaves the old file or the new one, never a mix.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "internal/core/log.h"
#include "internal/db/init.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

namespace {
constexpr const char* kInUse = "o banco de dados está em uso por outro processo";
}

Status BackupRepository::CloseLive(db::Holder::Exclusive& ex) {
    db::Database& live = ex.db();
    if (!live.IsClosed()) {
        // Closing the last connection checkpoints the log anyway; this only
        // does it while the file is still known to be whole.
        if (auto conn = live.Acquire()) (void)(*conn)->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        live.Close();
    }
    // The last connection to close has already folded the log in and removed
    // the side files; anything still there belongs to another process's live
    // connection, or is a leftover that is safe to drop.
    const auto sides = files::SideFiles(dbPath_);
    bool any = false;
    for (size_t i = 0; i < 2; ++i) any = any || ::access(sides[i].c_str(), F_OK) == 0;
    if (!any) return Ok();
    if (files::OtherProcessUses(dbPath_)) return Error(kInUse);
    for (size_t i = 0; i < 2; ++i) {
        if (::access(sides[i].c_str(), F_OK) != 0) continue;
        TRY(files::RemoveFile(sides[i]));
    }
    return Ok();
}

Status BackupRepository::Reopen(db::Holder::Exclusive& ex) {
    auto opened = db::InitDB(dbPath_);
    if (!opened) return opened.error();
    ex.Replace(*opened);
    return Ok();
}

// Moves the file at source over the database. A scratch file already lies in
// the database's folder and is moved as it is; any other source is first
// copied to a temporary file there, so the rename stays within one folder.
Status BackupRepository::PutInPlace(const std::string& source, bool sourceIsScratch) {
    if (sourceIsScratch) {
        TRY(files::SyncPath(source));
        return files::ReplaceFile(source, dbPath_);
    }
    const std::string tmp = files::TempName(files::DirName(dbPath_), "orlix_swap");
    if (auto copied = files::CopyFile(source, tmp, nullptr); !copied) {
        ::unlink(tmp.c_str());
        return copied.error();
    }
    if (auto st = files::ReplaceFile(tmp, dbPath_); !st) {
        ::unlink(tmp.c_str());
        return st;
    }
    return Ok();
}

Status BackupRepository::SwapIn(db::Holder::Exclusive& ex, const std::string& source, bool sourceIsScratch) {
    TRY(CloseLive(ex));
    TRY(PutInPlace(source, sourceIsScratch));
    return Reopen(ex);
}

Status BackupRepository::ReturnToSafetyCopy(db::Holder::Exclusive& ex, const std::string& safetyPath) {
    auto back = [&]() -> Status {
        TRY(Fault("return"));
        return SwapIn(ex, safetyPath, false);
    }();
    if (!back) {
        log::Printf("Falha ao retornar à cópia de segurança {}: {}", safetyPath, back.error().message);
        // Whatever is in place now, a handle on it lets the user reach the
        // maintenance page and restore the safety copy by hand.
        if (ex.db().IsClosed()) (void)Reopen(ex);  // already logged and reported above
        return back;
    }
    log::Printf("Dados anteriores recolocados a partir de {}", safetyPath);
    return Ok();
}

std::string SafetyCopyNotBack(const std::string& safetyPath, const Error& cause) {
    return "O retorno aos dados anteriores também falhou (" + cause.message +
           "); eles estão na cópia de segurança " + safetyPath + ", que pode ser restaurada nesta página.";
}

// A restore or rebuild killed half-way leaves its scratch file beside the
// database; the next one, which holds every operation off, clears them.
// A leftover that cannot be removed now is tried again by the next one.
void BackupRepository::RemoveStaleScratch() { (void)files::RemoveDeadScratch(files::DirName(dbPath_)); }

}  // namespace orlix::repository
