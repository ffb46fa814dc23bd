// The file routes of the route table.
#include "internal/server/static/static_files.h"
#include "internal/server/static/static_files_listing.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "embedded/static_files.h"
#include "internal/server/static/static_files_http.h"

namespace orlix::server {
namespace fs = std::filesystem;
namespace {

// On false the 405 answer is already written and the caller must return at once.
bool ReadOnlyMethod(const Request& req, Response& res) {
    if (req.method == "GET" || req.method == "HEAD") return true;
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("405 method not allowed\n", "text/plain; charset=utf-8");
    return false;
}

// Compares lengths, not text, so the route must already guarantee the prefix. "/saida/a/b.txt"
// gives "a/b.txt"; a path shorter than the prefix gives "".
std::string Below(const Request& req, const std::string& prefix) {
    return req.path.size() >= prefix.size() ? req.path.substr(prefix.size()) : "";
}

// A file of the working directory wins over the built-in one of that name.
void ServeOverridable(const Request& req, Response& res, const std::string& name) {
    if (!ReadOnlyMethod(req, res)) return;
    std::error_code ec;
    if (fs::is_regular_file(name, ec)) return ServeFolder(req, res, ".", name);
    if (!embedded::static_files().Find(name)) return NotFound(res);
    ServeEmbedded(req, res, embedded::static_files(), name);
}

}  // namespace

HandlerFn ServeStaticFiles(std::string prefix) {
    return [prefix = std::move(prefix)](Server&, Request& req, Response& res) {
        if (!ReadOnlyMethod(req, res)) return;
        const EmbeddedDir& dir = embedded::static_files();
        // With no built-in files the "style" folder, relative to the working directory, is served
        // instead.
        if (dir.Files().empty()) return ServeFolder(req, res, "style", Below(req, prefix));
        ServeEmbedded(req, res, dir, Below(req, prefix));
    };
}

void HandleBackupsFiles(Server& s, Request& req, Response& res) {
    if (!ReadOnlyMethod(req, res)) return;
    ServeFolder(req, res, (fs::path(s.DataDir) / "backups").string(), Below(req, "/backups/"));
}

void HandleSaidaFiles(Server& s, Request& req, Response& res) {
    if (!ReadOnlyMethod(req, res)) return;
    fs::path folder = fs::path(s.DataDir) / "saida";
    // Creates the folder on first use; EEXIST is the normal case afterwards. mkdir makes one level
    // only, so DataDir must exist, and this folder must come before the shared one inside it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return NotFound(res);
    std::string rel = Below(req, "/saida/");
    // Depends on req.user, so a session guard has to run before this handler.
    if (models::IsAdmin(req.user)) return ServeFolder(req, res, folder.string(), rel);
    // Ordinary users see the shared folder and nothing else, whatever the
    // links inside it point to.
    folder /= kSharedOutputFolder;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return NotFound(res);
    // The listing is a single fixed entry, not a reading of the folder, so other names in it stay
    // hidden.
    if (rel.empty()) return WriteListing(res, {{std::string(kSharedOutputFolder), true}});
    // The first path segment: "x/y.pdf" gives "x", and without a slash the whole text is taken.
    std::string first = rel.substr(0, rel.find('/'));
    if (first != kSharedOutputFolder) return NotFound(res);
    // Without the closing slash a browser would resolve relative links against /saida/ rather than
    // the shared folder.
    if (rel == first) {
        res.status = 301;
        res.set_header("Location", "/saida/" + first + "/");
        return;
    }
    // folder already ends in the shared folder, so that segment is cut from the path: "x/y.pdf"
    // leaves "/y.pdf".
    ServeFolder(req, res, folder.string(), rel.substr(first.size()));
}

// The file name is fixed here and never taken from the request, as the lookup runs in the working
// directory.
void HandleLogo(Server&, Request& req, Response& res) { ServeOverridable(req, res, "logo.png"); }

void HandleManifest(Server&, Request& req, Response& res) { ServeOverridable(req, res, "manifest.json"); }

}  // namespace orlix::server
