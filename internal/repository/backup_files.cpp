/*
 * Carries out the file steps by which backups are written, named, put in place and cleaned up. New
 * content goes to a TempName file and is flushed, as CopyFile does; then ClaimName gives it a free
 * name or ReplaceFile puts it over an existing one. That order matters, because a rename makes the
 * name visible whether or not the data has reached the disk. The process id inside a temporary
 * name lets RemoveDeadScratch tell abandoned files from live ones. Steps that change files report
 * the operation, path and system reason, while the plain checks just answer false, -1 or empty.
 */
#include "internal/repository/backup_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "internal/core/clock.h"
#include "internal/core/ascii.h"

namespace orlix::repository::files {
namespace fs = std::filesystem;

namespace {

// Callers pass errno as an argument so that it is read before building the strings can disturb it.
Error ErrnoError(const std::string& op, const std::string& path, int err) {
    return Error(op + " " + path + ": " + std::strerror(err));
}

// Closes a descriptor on every path out of a function.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now, reporting the error a delayed write may surface only here.
    int Close() {
        int rc = ::close(fd_);
        // Marks the descriptor as gone, so the destructor does not close a number the system may
        // have handed out again.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// A single write may take only part of the data: if 60 of 100 bytes are taken, the loop goes on
// with the remaining 40.
Status WriteAll(int fd, const char* data, size_t n, const std::string& path) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return ErrnoError("write", path, errno);
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return Ok();
}

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return tm;
}

std::string Format(const char* fmt, const std::tm& tm) {
    char buf[64];
    // The result, with its terminator, must fit in 64 bytes; strftime returns 0 when it does not,
    // which gives an empty string.
    size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

// "+0100" -> "+01:00", as RFC 3339 wants its offset.
std::string OffsetText(const std::tm& tm) {
    std::string z = Format("%z", tm);
    if (z.size() == 5) z.insert(3, ":");
    return z;
}

// Whether a process other than this one holds a lock that a writer of the
// given byte range would collide with.
bool RangeLockedByOther(const std::string& path, off_t start, off_t len) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as unlocked, which covers a database with no -shm file.
    if (fd < 0) return false;
    struct flock fl {};
    // Asking about a write lock finds shared and exclusive holders alike. F_GETLK takes no lock
    // and does not report the locks of this process.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    bool locked = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

}  // namespace

Status MakeDirs(const std::string& path, unsigned mode) {
    if (path.empty()) return Error("mkdir: caminho vazio");
    // Normalising drops "." and doubled slashes and resolves "..", so "a/./b/../c" creates only a
    // and a/c.
    fs::path target = fs::path(path).lexically_normal();
    fs::path built;
    for (const auto& part : target) {
        built /= part;
        if (part.empty() || part == "/" ) continue;
        if (::mkdir(built.c_str(), mode) == 0) continue;
        // An existing folder, or a link to one, is accepted; a plain file in the way is reported
        // as "not a directory".
        if (errno == EEXIST && IsDirectory(built.string())) continue;
        return ErrnoError("mkdir", built.string(), errno == EEXIST ? ENOTDIR : errno);
    }
    return Ok();
}

std::string BaseName(const std::string& path) {
    auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An absolute name would replace the folder altogether, as fs::path's operator does, so pass a
// bare name.
std::string Join(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

std::string DirName(const std::string& path) {
    auto parent = fs::path(path).parent_path();
    // A bare file name yields ".", which ReplaceFile can then open and flush.
    return parent.empty() ? "." : parent.string();
}

bool HasSqliteSuffix(const std::string& name) { return core::EndsWithIgnoringAsciiCase(name, ".sqlite"); }

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRegularFileNotLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

Status SyncPath(const std::string& path) {
    // Read-only is enough for fsync and is the only way to open a folder, so one function serves
    // both.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return ErrnoError("open", path, errno);
    if (::fsync(fd.Get()) != 0) return ErrnoError("fsync", path, errno);
    return Ok();
}

Expected<int64_t> CopyFile(const std::string& src, const std::string& dst, CopyFailure* failure) {
    // Records which side failed and returns the same error, so each exit is one statement; failure
    // may be null.
    auto fail = [&](bool reading, Error e) -> Error {
        if (failure) *failure = CopyFailure{reading, e};
        return e;
    };
    Fd in(::open(src.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return fail(true, ErrnoError("open", src, errno));
    // The mode given here applies only to a newly created file, hence the fchmod after it for one
    // that already existed.
    Fd out(::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.Get() < 0) return fail(false, ErrnoError("open", dst, errno));
    ::fchmod(out.Get(), 0600);
    std::vector<char> buf(1 << 20);
    int64_t total = 0;
    for (;;) {
        ssize_t n = ::read(in.Get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(true, ErrnoError("read", src, errno));
        }
        if (n == 0) break;
        if (auto st = WriteAll(out.Get(), buf.data(), static_cast<size_t>(n), dst); !st) return fail(false, st.error());
        total += n;
    }
    if (::fsync(out.Get()) != 0) return fail(false, ErrnoError("fsync", dst, errno));
    // Closed by hand because the destructor would swallow an error; success is reported only after
    // both flush and close.
    if (out.Close() != 0) return fail(false, ErrnoError("close", dst, errno));
    return total;
}

Expected<std::string> ClaimName(const std::string& tmp, const std::string& folder, const std::string& stem,
                                const std::string& ext) {
    for (int n = 1; n <= 1000; ++n) {
        // With stem "a" and ext ".sqlite" the tries are a.sqlite, a_2.sqlite, a_3.sqlite and so
        // on, up to a_1000.sqlite.
        std::string name = n == 1 ? stem + ext : stem + "_" + std::to_string(n) + ext;
        std::string target = Join(folder, name);
        int rc = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without the no-replace rename: a hard link also
            // refuses an existing name.
            rc = ::link(tmp.c_str(), target.c_str());
            // The link gives the file a second name, so the temporary one is removed to complete
            // the move.
            if (rc == 0) ::unlink(tmp.c_str());
        }
        if (rc == 0) {
            // The copy itself is synced; a folder that cannot be synced only
            // risks the new name, never the data, at a power cut.
            (void)SyncPath(folder);
            return name;
        }
        // Only a taken name leads to the next number. A failed link sets errno as well, so this
        // test serves both ways of moving.
        if (errno != EEXIST) return ErrnoError("rename", target, errno);
    }
    return Error("rename " + Join(folder, stem + ext) + ": nomes esgotados");
}

Status ReplaceFile(const std::string& tmp, const std::string& target) {
    // The rename is atomic only within one file system, so tmp must be on the target's, with its
    // content already flushed.
    if (::rename(tmp.c_str(), target.c_str()) != 0) return ErrnoError("rename", target, errno);
    // An error from here comes after the swap: the target already holds the new content.
    return SyncPath(DirName(target));
}

std::string TempName(const std::string& folder, const std::string& hint) {
    static std::atomic<unsigned> counter{0};
    // The process id separates running processes and the counter separates calls and threads
    // within one. TempNameOwner parses this layout, so the two must change together.
    return Join(folder, "." + hint + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp");
}

long TempNameOwner(const std::string& name) {
    // ".<hint>.<pid>-<n>.tmp", or the journal SQLite may leave beside it
    if (name.ends_with(".tmp-journal")) return TempNameOwner(name.substr(0, name.size() - 8));
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(".tmp")) return 0;
    const std::string core = name.substr(0, name.size() - 4);
    const size_t dash = core.rfind('-');
    if (dash == std::string::npos) return 0;
    // The hint may itself contain dots or dashes, so the search runs from the end:
    // ".orlix_write_probe.4321-7.tmp" gives 4321.
    const size_t dot = core.rfind('.', dash);
    if (dot == std::string::npos || dot == 0 || dot + 1 == dash) return 0;
    for (size_t i = dot + 1; i < core.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(core[i]))) return 0;
    if (dash + 1 == core.size()) return 0;
    return std::strtol(core.c_str() + dot + 1, nullptr, 10);
}

bool IsScratchName(const std::string& name) {
    if (TempNameOwner(name) > 0) return true;
    return name.rfind("orlix_rebuild_", 0) == 0 &&
           (name.ends_with(".sqlite") || name.ends_with(".sqlite-journal"));
}

namespace {
// Signal 0 delivers nothing and only tests for the process; EPERM means it exists but belongs to
// another user.
bool Alive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }
}  // namespace

std::vector<std::string> RemoveDeadScratch(const std::string& folder) {
    std::vector<std::string> removed;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return removed;
    // Names are collected first and unlinked after the folder is closed, so it is not changed
    // while being read.
    std::vector<std::string> stale;
    while (auto* ent = ::readdir(d)) {
        const std::string name = ent->d_name;
        if (!IsScratchName(name)) continue;
        // A rebuild copy carries no owner; only one rebuild runs at a time
        // and it holds every operation off, so one it did not make is stale.
        const long owner = TempNameOwner(name);
        // This process is alive too, so its own temporary files are kept.
        if (owner > 0 && Alive(owner)) continue;
        stale.push_back(name);
    }
    ::closedir(d);
    for (const auto& name : stale)
        if (::unlink(Join(folder, name).c_str()) == 0) removed.push_back(name);
    return removed;
}

Status RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) return ErrnoError("remove", path, errno);
    return Ok();
}

std::vector<std::string> SideFiles(const std::string& dbPath) {
    return {dbPath + "-wal", dbPath + "-shm", dbPath + "-journal"};
}

bool OtherProcessUses(const std::string& dbPath) {
    // SQLite's POSIX locks: the pending, reserved and shared bytes of the
    // database file, and the "connection is open" byte of the shared memory.
    constexpr off_t kPendingByte = 0x40000000;
    // The pending byte, the reserved byte and 510 shared bytes, which lie side by side from
    // kPendingByte.
    constexpr off_t kLockBytes = 2 + 510;
    constexpr off_t kShmDmsByte = 128;
    return RangeLockedByOther(dbPath, kPendingByte, kLockBytes) ||
           RangeLockedByOther(dbPath + "-shm", kShmDmsByte, 1);
}

bool FolderWritable(const std::string& folder) {
    if (!IsDirectory(folder)) return false;
    // Creating a real file also detects a read-only mount, and the scratch name lets
    // RemoveDeadScratch collect a probe left by a killed process.
    std::string probe = TempName(folder, "orlix_write_probe");
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

ModTime FileModTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    std::tm tm = LocalTime(st.st_mtim.tv_sec);
    // Both texts come from the same broken-down time, for example "2026-03-09 14:05:07" and
    // "2026-03-09T14:05:07+01:00".
    return {Format("%Y-%m-%d %H:%M:%S", tm), Format("%Y-%m-%dT%H:%M:%S", tm) + OffsetText(tm)};
}

// Zero-padded fields from year to second make names starting with this stamp sort by time.
std::string TimeStampNow() { return Format("%Y_%m_%d_%H_%M_%S", core::LocalNow()); }

std::string LocalNowText() { return Format("%Y-%m-%d %H:%M:%S", core::LocalNow()); }


}  // namespace orlix::repository::files
