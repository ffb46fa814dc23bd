// Serving the files built into the program. They carry no time of their
// own: the process start stands in for it, and a hash of the content makes
// the ETag.
#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "internal/server/static/static_files.h"
#include "internal/server/static/static_files_http.h"
#include "internal/server/static/static_files_listing.h"

namespace orlix::server {
namespace {

const std::time_t kProcessStart = std::time(nullptr);

std::string ContentHash(std::string_view data) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
    return buf;
}

// Hashed once per file for the life of the process.
const std::string& EtagOf(const EmbeddedFile& file) {
    static std::mutex mu;
    static std::map<const char*, std::string> cache;
    std::lock_guard lock(mu);
    auto [it, added] = cache.try_emplace(file.data.data());
    if (added) it->second = ContentHash(file.data);
    return it->second;
}

// The names directly below the folder prefix ("" or ending in "/").
std::vector<ListingEntry> ChildrenOf(const EmbeddedDir& dir, std::string_view folder) {
    std::set<std::pair<std::string, bool>> seen;
    for (const auto& f : dir.Files()) {
        if (f.path.substr(0, folder.size()) != folder) continue;
        std::string_view rest = f.path.substr(folder.size());
        size_t slash = rest.find('/');
        seen.emplace(std::string(rest.substr(0, slash)), slash != std::string_view::npos);
    }
    std::vector<ListingEntry> out;
    for (const auto& [name, isDir] : seen) out.push_back({name, isDir});
    return out;
}

bool IsFolder(const EmbeddedDir& dir, std::string_view folderWithSlash) {
    if (folderWithSlash.empty()) return true;
    for (const auto& f : dir.Files())
        if (f.path.substr(0, folderWithSlash.size()) == folderWithSlash) return true;
    return false;
}

void ServeEmbeddedFile(const Request& req, Response& res, const EmbeddedFile& file) {
    FileToServe f;
    f.name = std::string(file.path);
    f.size = file.data.size();
    f.modTime = kProcessStart;
    f.etag = EtagOf(file);
    std::string_view data = file.data;  // lives as long as the program
    f.writeBody = [data](Response& r, uint64_t start, uint64_t length, const std::string& type) {
        r.set_content_provider(length, type, [data, start](size_t offset, size_t len, httplib::DataSink& sink) {
            return sink.write(data.data() + start + offset, len);
        });
    };
    ServeFile(req, res, f);
}

}  // namespace

void ServeEmbedded(const Request& req, Response& res, const EmbeddedDir& dir, const std::string& rel) {
    bool endsInSlash = rel.empty() || rel.back() == '/';
    if (!endsInSlash) {
        if (const EmbeddedFile* file = dir.Find(rel)) return ServeEmbeddedFile(req, res, *file);
        if (IsFolder(dir, rel + "/")) return RedirectToSlashForm(req, res, true);
        return NotFound(res);
    }
    if (IsFolder(dir, rel)) return WriteListing(res, ChildrenOf(dir, rel));
    std::string asFile = rel.substr(0, rel.size() - 1);
    if (!asFile.empty() && dir.Find(asFile)) return RedirectToSlashForm(req, res, false);
    NotFound(res);
}

}  // namespace orlix::server
