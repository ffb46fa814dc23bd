#include "internal/assets/spreadsheets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "embedded/spreadsheets.h"

namespace orlix::assets {

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

// Creates each missing element of the path; failures show up later when the
// files cannot be written.
void MakeFolders(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), kFolderMode);
    ::mkdir(folder.c_str(), kFolderMode);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// O_EXCL makes "only when no file of that name exists" hold even against a
// file that appears meanwhile; a half-written copy is removed so that the
// next start can try again.
void CopyIfAbsent(const std::string& path, std::string_view data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0) return;
    bool ok = WriteAll(fd, data);
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
}

// The last element of a path, by either separator: names typed on Windows
// use backslashes.
std::string_view LastElement(std::string_view name) {
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
    size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos || name.size() == 1 ? name : name.substr(separator + 1);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string NotFoundMessage(std::string_view name) {
    std::string reason = std::strerror(ENOENT);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return "open " + std::string(name) + ": " + reason;
}

}  // namespace

orlix::Status EnsureSpreadsheets(const std::string& folder) {
    std::string target = folder.empty() ? "." : folder;
    MakeFolders(target);
    for (const EmbeddedFile& file : embedded::spreadsheets().Files())
        CopyIfAbsent(target + "/" + std::string(file.path), file.data);
    return orlix::Ok();
}

orlix::Expected<std::string> OpenSpreadsheetReader(std::string_view name) {
    std::string_view wanted = LastElement(name);
    for (const EmbeddedFile& file : embedded::spreadsheets().Files())
        if (EqualIgnoringCase(file.path, wanted)) return std::string(file.data);
    return orlix::Error(NotFoundMessage(name));
}

std::vector<std::string> BuiltInSpreadsheetNames() {
    std::vector<std::string> names;
    for (const EmbeddedFile& file : embedded::spreadsheets().Files()) names.emplace_back(file.path);
    std::ranges::sort(names);
    return names;
}

}  // namespace orlix::assets
