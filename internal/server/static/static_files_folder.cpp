// Serving a folder on disk: files, plain HTML listings, and nothing outside.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "internal/server/static/static_files.h"
#include "internal/server/static/static_files_http.h"
#include "internal/server/static/static_files_listing.h"

namespace orlix::server {
namespace fs = std::filesystem;
namespace {

// Compares whole segments between slashes, so "a/../b" is refused while "a..b" passes. A ".." is
// refused even where the path would come back inside base.
bool HasDotDotSegment(const std::string& rel) {
    size_t start = 0;
    while (start <= rel.size()) {
        size_t slash = rel.find('/', start);
        std::string seg = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") return true;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

// The real location of rel below base, after following every symbolic link;
// nullopt when it does not exist or lies outside base.
bool IsWithin(const fs::path& root, const fs::path& target) {
    // Compares path components, not characters: with root /srv/data the target /srv/database
    // differs at the third component, although a plain string prefix would match. A target equal
    // to root counts as within. Both paths have to be canonical, as a link still in target would
    // hide where it leads.
    auto [rootEnd, targetIt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end();
}

std::optional<fs::path> ResolveInside(const std::string& base, const std::string& rel) {
    // A system call reads a path only up to its first NUL, so the name checked and the name opened
    // could differ.
    if (rel.find('\0') != std::string::npos || HasDotDotSegment(rel)) return std::nullopt;
    std::error_code ec;
    fs::path root = fs::canonical(base, ec);
    if (ec) return std::nullopt;
    // Joining an absolute path would replace root altogether, hence relative_path(). The links are
    // followed before the containment check, which therefore judges the real location.
    fs::path target = fs::canonical(root / fs::path(rel).relative_path(), ec);
    if (ec || !IsWithin(root, target)) return std::nullopt;
    return target;
}

// The folder's entries, without the symbolic links that lead out of base
// (they could not be opened, and their names would still say what lies
// elsewhere).
std::vector<ListingEntry> ReadFolder(const fs::path& dir, const std::string& base) {
    std::vector<ListingEntry> entries;
    std::error_code ec;
    const fs::path root = fs::canonical(base, ec);
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::error_code typeEc;
        if (e.is_symlink(typeEc)) {
            // A dangling link makes canonical() fail and is left out too.
            fs::path target = fs::canonical(e.path(), typeEc);
            if (typeEc || !IsWithin(root, target)) continue;
        }
        // is_directory() follows links, so a link to a folder inside base is listed as a folder.
        entries.push_back({e.path().filename().string(), e.is_directory(typeEc)});
    }
    return entries;
}

void ServeDiskFile(const Request& req, Response& res, const fs::path& path) {
    struct stat st{};
    // The content provider runs after this function has returned; the shared pointer held by the
    // lambdas keeps the stream alive until then.
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (::stat(path.c_str(), &st) != 0 || !file->is_open()) return NotFound(res);
    FileToServe f;
    f.name = path.filename().string();
    f.size = static_cast<uint64_t>(st.st_size);
    f.modTime = st.st_mtime;
    f.writeBody = [file](Response& r, uint64_t start, uint64_t length, const std::string& type) {
        r.set_content_provider(
            length, type,
            [file, start](size_t offset, size_t len, httplib::DataSink& sink) {
                char buf[64 * 1024];
                // Each call sends at most 64 KiB and is repeated with a higher offset: for a range
                // starting at 1000, offset 65536 seeks to byte 66536.
                file->seekg(static_cast<std::streamoff>(start + offset));
                file->read(buf, static_cast<std::streamsize>(std::min(len, sizeof buf)));
                std::streamsize got = file->gcount();
                return got > 0 && sink.write(buf, static_cast<size_t>(got));
            },
            [file](bool) { file->close(); });
    };
    ServeFile(req, res, f);
}

}  // namespace

void ServeFolder(const Request& req, Response& res, const std::string& base, const std::string& rel) {
    auto target = ResolveInside(base, rel);
    if (!target) return NotFound(res);
    std::error_code ec;
    bool isDir = fs::is_directory(*target, ec);
    bool endsInSlash = rel.empty() || rel.back() == '/';
    // The listing's links are relative ("./name"), so a browser resolves them below this folder
    // only when the address ends in "/".
    if (isDir && !endsInSlash) return RedirectToSlashForm(req, res, true);
    if (!isDir && endsInSlash) return RedirectToSlashForm(req, res, false);
    if (isDir) return WriteListing(res, ReadFolder(*target, base));
    ServeDiskFile(req, res, *target);
}

}  // namespace orlix::server
