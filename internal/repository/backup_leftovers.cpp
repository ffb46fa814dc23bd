// The start-up sweep of files that a killed process left behind.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "internal/core/log.h"
#include "internal/db/init.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"

namespace orlix::repository {

namespace {

// Uploads are named without their process; one untouched for this long
// belongs to no request still running.
constexpr std::time_t kUploadAgeSeconds = 3600;

// "import_<n>.<ext>" kept for an import, and "upload_XXXXXX.part" where a
// request body's file is spooled while it arrives.
bool IsUploadName(const std::string& name) {
    return name.starts_with("import_") || (name.starts_with("upload_") && name.ends_with(".part"));
}

std::vector<std::string> RemoveOldUploads(const std::string& folder) {
    std::vector<std::string> removed;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return removed;
    std::vector<std::string> names;
    while (auto* ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (IsUploadName(name)) names.push_back(name);
    }
    ::closedir(d);
    const std::time_t now = std::time(nullptr);
    for (const auto& name : names) {
        const std::string path = files::Join(folder, name);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < kUploadAgeSeconds) continue;
        if (::unlink(path.c_str()) == 0) removed.push_back(name);
    }
    return removed;
}

}  // namespace

std::vector<std::string> BackupRepository::RemoveLeftovers() {
    const std::string uploads = files::Join(DefaultBackupFolder(), "temp_import");
    std::vector<std::string> folders = {files::DirName(dbPath_), db::AbsolutePath(dataDir_.empty() ? "." : dataDir_),
                                        DefaultBackupFolder(), db::AbsolutePath(GetBackupFolder()), uploads};
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::vector<std::string> removed;
    for (const auto& folder : folders) {
        auto gone = files::RemoveDeadScratch(folder);
        if (folder == uploads) {
            auto old = RemoveOldUploads(folder);
            gone.insert(gone.end(), old.begin(), old.end());
        }
        for (const auto& name : gone) {
            removed.push_back(files::Join(folder, name));
            log::Printf("Arquivo temporário abandonado removido: {}", removed.back());
        }
    }
    return removed;
}

}  // namespace orlix::repository
