#pragma once
// File-system steps of the backup store, each one written so that a crash or a
// full disk at any moment leaves either the old file or the whole new one, and
// never a half-written file under a name someone will read.
#include <cstdint>
#include <string>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::repository::files {

// mkdir -p with the given mode for every folder it creates. Folders that
// exist already keep their mode: a user's tighter choice is never loosened.
// The data is private to its user, so new folders are too by default.
Status MakeDirs(const std::string& path, unsigned mode = 0700);

// The last path element ("../../x.sqlite" -> "x.sqlite").
std::string BaseName(const std::string& path);

std::string Join(const std::string& folder, const std::string& name);
std::string DirName(const std::string& path);

// Lower-cased name ends with ".sqlite".
bool HasSqliteSuffix(const std::string& name);

bool IsRegularFile(const std::string& path);
// A regular file named directly, not through a symbolic link: what may be
// listed, restored or downloaded from a backup folder (a link there could
// name any database of the machine).
bool IsRegularFileNotLink(const std::string& path);
bool IsDirectory(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);

// Flushes a file's content (or a folder's entries) to the disk.
Status SyncPath(const std::string& path);

// Copies src into dst (created or truncated, mode 0600) and flushes it. The
// read and the write failures are told apart so callers can word them.
struct CopyFailure {
    bool reading = false;
    Error cause;
};
Expected<int64_t> CopyFile(const std::string& src, const std::string& dst, CopyFailure* failure);

// Moves tmp to folder/<stem><ext>, or <stem>_2<ext>, <stem>_3<ext>... when the
// name is taken, never replacing an existing file. Returns the name used.
Expected<std::string> ClaimName(const std::string& tmp, const std::string& folder, const std::string& stem,
                                const std::string& ext);

// Renames tmp over target and flushes the folder, so the target holds either
// its old content or the new content, whole.
Status ReplaceFile(const std::string& tmp, const std::string& target);

// A fresh name in folder for a temporary file ("." + hint + unique suffix).
// The suffix carries the process id, so a later start can tell a leftover of
// a killed process from a file a running one is still writing.
std::string TempName(const std::string& folder, const std::string& hint);

// The process that made a temporary file named by TempName; 0 when the name
// is not one of those.
long TempNameOwner(const std::string& name);

// Whether a file name is one of our scratch files: a TempName file or the
// emergency rebuild's table copy (and its journal).
bool IsScratchName(const std::string& name);

// Removes the scratch files in folder whose process is gone; returns the
// names removed.
std::vector<std::string> RemoveDeadScratch(const std::string& folder);

// Removes a file; "remove <path>: <reason>" on failure (missing included).
Status RemoveFile(const std::string& path);

// The write-ahead-log side files of a database, in the order they are reported.
std::vector<std::string> SideFiles(const std::string& dbPath);  // -wal, -shm, -journal

// True when another process holds a lock on the database or its shared-memory
// file, that is, has a live connection to it.
bool OtherProcessUses(const std::string& dbPath);

// Write access probe for folders: creating and removing a file in it.
bool FolderWritable(const std::string& folder);

// "YYYY-MM-DD HH:MM:SS" and the RFC 3339 form with the local offset of a
// file's modification time; empty when the file cannot be examined.
struct ModTime {
    std::string local;
    std::string rfc3339;
};
ModTime FileModTime(const std::string& path);

// "2026_03_09_14_05_07" for the current local time.
std::string TimeStampNow();
// "YYYY-MM-DD HH:MM:SS" for the current local time.
std::string LocalNowText();


}  // namespace orlix::repository::files
