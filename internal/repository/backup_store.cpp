// The backup store: the folder setting, the listing, backups and deletion.
#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "internal/core/log.h"
#include "internal/db/init.h"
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

// Same file: the same device and inode, whatever the spelling of the path
// (a symbolic or hard link to the database is the database).
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

bool BackupRepository::IsLiveOrScratch(const std::string& folder, const std::string& name) const {
    const std::string base = files::BaseName(name);
    if (files::IsScratchName(base)) return true;
    const std::string path = files::Join(folder, base);
    if (db::AbsolutePath(path) == dbPath_ || SameFile(path, dbPath_)) return true;
    for (const auto& side : files::SideFiles(dbPath_))
        if (db::AbsolutePath(path) == side || SameFile(path, side)) return true;
    return false;
}

namespace {
constexpr const char* kLiveFileRefusal =
    "este arquivo é o banco de dados em uso (ou um arquivo de trabalho dele) e não pode ser excluído";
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
    // Made ahead for the folder picker; a copy written there reports its own
    // failure if the folder still cannot be made.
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

Expected<std::vector<models::BackupFile>> BackupRepository::ListBackupsInFolder(const std::string& folder) {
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
        if (!files::HasSqliteSuffix(name) || IsLiveOrScratch(dir, name)) continue;
        std::string path = files::Join(dir, name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // links and folders are not backups
        auto mod = files::FileModTime(path);
        models::BackupFile f;
        f.Nome = name;
        f.Caminho = path;
        f.Tamanho = static_cast<int64_t>(st.st_size);
        f.DataMod = mod.rfc3339;
        f.DataLocal = mod.local;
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
    return WriteBackup(dir, files::TimeStampNow() + "_orlix", false);
}

Expected<CreatedBackup> BackupRepository::CreateSafetyBackup(const std::string& folder, const std::string& tag) {
    const std::string dir = ResolveFolder(folder);
    (void)files::MakeDirs(dir);  // a folder that cannot be made fails WriteBackup, which reports it
    return WriteBackup(dir, files::TimeStampNow() + "_orlix_auto_" + tag, true);
}

Expected<CreatedBackup> BackupRepository::CreateSafetyBackupHeld(const std::string& folder, const std::string& tag) {
    const std::string dir = ResolveFolder(folder);
    (void)files::MakeDirs(dir);  // a folder that cannot be made fails WriteBackup, which reports it
    return WriteBackup(dir, files::TimeStampNow() + "_orlix_auto_" + tag, true);
}

// The copy is written under a hidden temporary name and only then moved to
// its final name, which never replaces an existing backup (a second backup in
// the same second gets "_2"): a failed or interrupted backup leaves no file
// that looks like a backup, and no backup is ever overwritten.
Expected<CreatedBackup> BackupRepository::WriteBackup(const std::string& folder, const std::string& stem, bool safety) {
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
        ::chmod(tmp.c_str(), 0600);
        if (auto st = files::SyncPath(tmp); !st) {
            RemoveTemp(tmp);
            return safety ? st.error() : Wrap("falha ao salvar arquivo de backup", st.error());
        }
    } else {
        TRY(RawCopyInto(tmp, safety));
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
// instance): SQLite's online backup copies the pages as they are, under one
// read transaction, so the copy misses no commit and none lands half-way
// through it. Reading the file directly instead would open and close it
// behind SQLite's back, which drops SQLite's locks for the whole process.
Status BackupRepository::RawCopyInto(const std::string& tmp, bool safety) {
    auto fail = [&](bool reading, const std::string& cause) -> Status {
        RemoveTemp(tmp);
        if (safety) return Error(cause);
        return Wrap(reading ? "falha ao ler arquivo do banco de dados" : "falha ao salvar arquivo de backup",
                    Error(cause));
    };
    auto lease = holder_.Use();
    auto live = lease->Acquire();
    if (!live) return fail(true, live.error().message);
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::string cause = dest ? sqlite3_errmsg(dest) : "sem memória";
        sqlite3_close_v2(dest);
        return fail(false, cause);
    }
    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", (*live)->Raw(), "main");
    int rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(dest);
    if (copy) sqlite3_backup_finish(copy);
    const bool writeFailed = sqlite3_errcode(dest) != SQLITE_OK;
    std::string cause = writeFailed ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
    sqlite3_close_v2(dest);
    if (rc != SQLITE_DONE) return fail(!writeFailed, cause);
    ::chmod(tmp.c_str(), 0600);
    if (auto st = files::SyncPath(tmp); !st) return fail(false, st.error().message);
    return Ok();
}

Status BackupRepository::DeleteBackup(const std::string& folder, const std::string& name) {
    std::string base = files::BaseName(name);
    if (!files::HasSqliteSuffix(base)) return Error("arquivo inválido");
    if (IsLiveOrScratch(folder, base)) return Error(ErrorCode::Refused, kLiveFileRefusal);
    return files::RemoveFile(files::Join(folder, base));
}

}  // namespace orlix::repository
