// The backup store: the folder setting, the listing, backups and deletion.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "internal/core/log.h"
#include "internal/db/init.h"
#include "internal/i18n/format.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

namespace {

constexpr const char* kFolderKey = "backup_pasta_destino";

// A failed copy statement can leave its own rollback journal beside the
// temporary file.
void RemoveTemp(const std::string& tmp) {
    ::unlink(tmp.c_str());
    ::unlink((tmp + "-journal").c_str());
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

bool IsSafetyBackupName(const std::string& name) {
    for (const char* marker : {"_antes_restauracao", "_auto_", "_antes_reparo"})
        if (name.find(marker) != std::string::npos) return true;
    return false;
}

BackupRepository::BackupRepository(db::Holder& holder, std::string dbPath, std::string dataDir)
    : holder_(holder), dbPath_(db::AbsolutePath(dbPath)), dataDir_(std::move(dataDir)) {}

std::string BackupRepository::DefaultBackupFolder() const {
    return db::AbsolutePath(files::Join(dataDir_.empty() ? "." : dataDir_, "backups"));
}

std::string BackupRepository::GetBackupFolder() {
    std::string value;
    bool found = false;
    {
        auto lease = holder_.Use();
        auto st = lease->Query("SELECT valor FROM configuracoes WHERE chave = ?", {std::string(kFolderKey)},
                               [&](const db::Row& row) -> Status {
                                   if (!row.IsNull(0)) {
                                       value = row.Text(0);
                                       found = true;
                                   }
                                   return Ok();
                               });
        if (!st) found = false;
    }
    value = Trim(value);
    if (found && !value.empty()) return value;
    std::string def = DefaultBackupFolder();
    (void)files::MakeDirs(def);
    return def;
}

Status BackupRepository::SetBackupFolder(const std::string& folder) {
    std::string value = Trim(folder);
    if (value.empty()) value = DefaultBackupFolder();
    auto lease = holder_.Use();
    return lease->Exec(
        "INSERT INTO configuracoes (chave, valor, atualizado_em) VALUES (?, ?, CURRENT_TIMESTAMP) "
        "ON CONFLICT(chave) DO UPDATE SET valor = excluded.valor, atualizado_em = CURRENT_TIMESTAMP",
        {std::string(kFolderKey), value});
}

std::string BackupRepository::ResolveFolder(const std::string& folder) {
    return folder.empty() ? GetBackupFolder() : folder;
}

Expected<std::vector<models::BackupFile>> BackupRepository::ListBackupsInFolder(const std::string& folder,
                                                                                 const std::string& lang) {
    const std::string dir = ResolveFolder(folder);
    std::vector<models::BackupFile> out;
    if (!files::IsDirectory(dir)) {
        if (::access(dir.c_str(), F_OK) != 0) return out;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return Error("open " + dir + ": " + std::strerror(errno));
    std::vector<std::pair<struct timespec, models::BackupFile>> found;
    while (auto* ent = ::readdir(d)) {
        std::string name = ent->d_name;
        if (!files::HasSqliteSuffix(name)) continue;
        std::string path = files::Join(dir, name);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        auto mod = files::FileModTime(path);
        models::BackupFile f;
        f.Nome = name;
        f.Caminho = path;
        f.Tamanho = static_cast<int64_t>(st.st_size);
        f.DataMod = mod.rfc3339;
        f.DataFmt = i18n::FormatDate(lang, mod.local, true);
        f.IsAutoSafety = IsSafetyBackupName(name);
        found.emplace_back(st.st_mtim, std::move(f));
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec > b.first.tv_sec;
        return a.first.tv_nsec > b.first.tv_nsec;
    });
    for (auto& [when, file] : found) out.push_back(std::move(file));
    return out;
}

Expected<CreatedBackup> BackupRepository::CreateBackupInFolder(const std::string& folder) {
    const std::string dir = ResolveFolder(folder);
    if (auto st = files::MakeDirs(dir); !st) return Wrap("não foi possível criar pasta de destino", st.error());
    return WriteBackup(dir, files::TimeStampNow() + "_orlix", false, Hold::Shared);
}

Expected<CreatedBackup> BackupRepository::CreateSafetyBackup(const std::string& folder, const std::string& tag) {
    const std::string dir = ResolveFolder(folder);
    (void)files::MakeDirs(dir);
    return WriteBackup(dir, files::TimeStampNow() + "_orlix_auto_" + tag, true, Hold::Shared);
}

Expected<CreatedBackup> BackupRepository::CreateSafetyBackupHeld(const std::string& folder, const std::string& tag) {
    const std::string dir = ResolveFolder(folder);
    (void)files::MakeDirs(dir);
    return WriteBackup(dir, files::TimeStampNow() + "_orlix_auto_" + tag, true, Hold::Exclusive);
}

// The copy is written under a hidden temporary name and only then moved to
// its final name, which never replaces an existing backup (a second backup in
// the same second gets "_2"): a failed or interrupted backup leaves no file
// that looks like a backup, and no backup is ever overwritten.
Expected<CreatedBackup> BackupRepository::WriteBackup(const std::string& folder, const std::string& stem, bool safety,
                                                      Hold hold) {
    const std::string tmp = files::TempName(folder, stem);
    bool vacuumed = false;
    {
        auto lease = holder_.Use();
        auto st = lease->Exec("VACUUM INTO ?", {tmp});
        if (st) {
            vacuumed = true;
        } else {
            log::Printf("Cópia compacta do banco falhou ({}); usando cópia direta do arquivo", st.error().message);
            RemoveTemp(tmp);
        }
    }
    if (vacuumed) {
        ::chmod(tmp.c_str(), 0664);
        if (auto st = files::SyncPath(tmp); !st) {
            RemoveTemp(tmp);
            return safety ? st.error() : Wrap("falha ao salvar arquivo de backup", st.error());
        }
    } else {
        TRY(RawCopyInto(tmp, safety, hold));
    }
    const int64_t size = files::FileSize(tmp);
    if (size <= 0) {
        ::unlink(tmp.c_str());
        return Error(safety ? "falha ao gerar backup de segurança prévio"
                            : "o arquivo gerado está vazio ou não pôde ser criado");
    }
    auto name = files::ClaimName(tmp, folder, stem, ".sqlite");
    if (!name) {
        ::unlink(tmp.c_str());
        return safety ? name.error() : Wrap("falha ao salvar arquivo de backup", name.error());
    }
    return CreatedBackup{*name, size};
}

// The fallback when the compact copy itself fails (a damaged file, for
// instance): every other operation is held off, the write-ahead log is folded
// into the file, and the file is copied as it stands, so the copy misses no
// commit and no commit lands half-way through it.
Status BackupRepository::RawCopyInto(const std::string& tmp, bool safety, Hold hold) {
    auto copy = [&]() -> Status {
        {
            auto lease = holder_.Use();
            (void)lease->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        files::CopyFailure failure;
        auto copied = files::CopyFile(dbPath_, tmp, &failure);
        if (copied) return Ok();
        ::unlink(tmp.c_str());
        if (safety) return failure.cause;
        return Wrap(failure.reading ? "falha ao ler arquivo do banco de dados" : "falha ao salvar arquivo de backup",
                    failure.cause);
    };
    if (hold == Hold::Exclusive) return copy();
    auto ex = holder_.LockExclusive();
    return copy();
}

Status BackupRepository::DeleteBackup(const std::string& folder, const std::string& name) {
    std::string base = files::BaseName(name);
    if (!files::HasSqliteSuffix(base)) return Error("arquivo inválido");
    return files::RemoveFile(files::Join(folder, base));
}

}  // namespace orlix::repository
