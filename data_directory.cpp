/*
 * Decides which folder holds the program's database, from the process's surroundings.
 * CurrentEnvironment gathers the paths and variables, BaseFolder picks the starting folder from
 * them, and DataDirectory replaces it with a per-user folder when the packaging variables call for
 * one, copying a database there if none exists yet. ResolveDatabasePath then joins the database's
 * name to the result. Passing the surroundings in as an Environment lets the choice be made for
 * values other than the real ones.
 */
#include "data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/repository/backup_files.h"

namespace orlix::shell {
namespace fs = std::filesystem;

namespace {
constexpr const char* kDbName = "orlix.sqlite";

// A path that cannot be examined counts as absent, since the error code form returns false instead
// of throwing.
bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// New folders are private to the user; existing ones keep the mode they have.
void MakeDirs(const std::string& p) { (void)repository::files::MakeDirs(p); }

// A CMake build tree marks the executable as a development build.
bool InDevelopmentBuildTree(const std::string& exeDir) {
    // The parent is looked at too, for an executable one folder below the tree's root, as in
    // build/bin.
    return Exists((fs::path(exeDir) / "CMakeCache.txt").string()) ||
           Exists((fs::path(exeDir) / ".." / "CMakeCache.txt").string());
}

// out is assigned only after the whole file was read, so a failure leaves the caller's string
// untouched.
bool ReadWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return false;
    out = ss.str();
    return true;
}

bool WriteWhole(const std::string& path, const std::string& data) {
    // The copied database is created private to the user before a byte of
    // it is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    // Reopening an existing file keeps its mode, so the 0600 given above still holds.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes what is still buffered, and a failure there sets the stream's state; testing
    // the state before this would miss a disk that filled up late.
    out.close();
    return static_cast<bool>(out);
}

// True only when the system says there is no such entry. Other errors, such as a denied
// permission, give false, so CopyIfMissing leaves a target it cannot examine alone.
bool DoesNotExist(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}
}  // namespace

Environment CurrentEnvironment() {
    Environment env;
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable link the executable's folder becomes ".", the current one.
    env.executableDir = ec ? "." : exe.parent_path().string();
    auto cwd = fs::current_path(ec);
    env.workingDir = ec ? "" : cwd.string();
    const char* tmp = std::getenv("TMPDIR");
    env.tempDir = tmp && *tmp ? tmp : "/tmp";
    const char* home = std::getenv("HOME");
    env.homeDir = home ? home : "";
    env.getenv = [](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    };
    return env;
}

// The first rule that matches wins. The working folder is taken for a build tree, for an
// executable under the temporary folder, or when it already holds a database; otherwise the
// executable's own folder is used.
std::string BaseFolder(const Environment& env) {
    std::string base = env.executableDir.empty() ? "." : env.executableDir;
    if (env.workingDir.empty()) return base;
    if (InDevelopmentBuildTree(base)) return env.workingDir;
    // A prefix test on the text: with tempDir "/tmp", an executable in "/tmp/x/bin" matches.
    if (!env.tempDir.empty() && base.rfind(env.tempDir, 0) == 0) return env.workingDir;
    if (Exists((fs::path(env.workingDir) / kDbName).string())) return env.workingDir;
    return base;
}

// An existing target is never written over, which keeps the user's own entries on later starts. An
// unreadable source leaves the target uncreated.
void CopyIfMissing(const std::string& source, const std::string& target) {
    if (!DoesNotExist(target)) return;
    std::string data;
    if (!ReadWhole(source, data)) return;
    WriteWhole(target, data);
}

// The three packaging checks run in order and each may replace dir, so the last one that applies
// decides.
std::string DataDirectory(const Environment& env, const std::string& base) {
    std::string dir = base;
    auto get = [&](const char* name) { return env.getenv ? env.getenv(name) : std::string(); };

    std::string localAppData = get("LocalAppData");
    if ((base.find("WindowsApps") != std::string::npos || get("ORLIX_MSIX") == "1") && !localAppData.empty()) {
        std::string store = (fs::path(localAppData) / "Orlix Financeiro").string();
        MakeDirs(store);
        CopyIfMissing((fs::path(base) / kDbName).string(), (fs::path(store) / kDbName).string());
        dir = store;
    }
    if (std::string snapData = get("SNAP_USER_DATA"); !snapData.empty()) {
        MakeDirs(snapData);
        if (std::string snap = get("SNAP"); !snap.empty())
            CopyIfMissing((fs::path(snap) / kDbName).string(), (fs::path(snapData) / kDbName).string());
        dir = snapData;
    }
    if (std::string flatpakId = get("FLATPAK_ID"); !flatpakId.empty()) {
        // XDG_DATA_HOME comes first; without it, home "/home/u" and id "a.b" give
        // "/home/u/.var/app/a.b/data".
        std::string folder = get("XDG_DATA_HOME");
        if (folder.empty() && !env.homeDir.empty())
            folder = (fs::path(env.homeDir) / ".var" / "app" / flatpakId / "data").string();
        if (!folder.empty()) {
            MakeDirs(folder);
            std::string target = (fs::path(folder) / kDbName).string();
            if (!Exists(target)) {
                for (const std::string& source : {(fs::path(base) / kDbName).string(),
                                                  std::string("/app/share/orlix-cash-flow/orlix.sqlite")}) {
                    std::string data;
                    if (ReadWhole(source, data)) {
                        WriteWhole(target, data);
                        // The first source that can be read is the one copied; the second is tried
                        // only when the first cannot be read.
                        break;
                    }
                }
            }
            dir = folder;
        } else {
            // With neither a data folder nor a home, the base is used, even if an earlier check
            // had chosen another folder.
            dir = base;
        }
    }
    return dir;
}

std::string ResolveDatabasePath(const std::string& dataDir, const std::string& db) {
    // An absolute path is taken as it is, so dataDir matters only for relative names.
    if (fs::path(db).is_absolute()) return db;
    return (fs::path(dataDir) / db).string();
}

}  // namespace orlix::shell
