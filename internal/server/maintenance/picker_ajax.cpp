/*
 * Serves the folder picker's two AJAX actions as JSON. The handler at the end reads the action
 * from the query: listing settles on one folder and describes its parent, sub-folders and
 * shortcuts, while creating checks name and parent before it touches the disk. A refused creation
 * still goes out with HTTP status 200, so the caller has to read "success" in the body.
 */
#include "internal/server/maintenance/picker_ajax.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/server/sessions/login_language.h"

namespace orlix::server {
namespace {
namespace fs = std::filesystem;
namespace files = repository::files;
using Json = nlohmann::ordered_json;

void Answer(Response& res, const Json& body) {
    res.status = 200;
    // The replace handler substitutes bytes that are not valid UTF-8. A folder name on disk may
    // hold such bytes, and the default handler would throw instead of answering.
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json; charset=utf-8");
}

// access() tells what holds at this moment for the process's real user, so a later write can still
// fail.
bool Writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Absolute and normalised, without a trailing separator except at a root.
std::optional<fs::path> Absolute(const std::string& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    // Works on the text alone: "/a/b/../c" becomes "/a/c" even if b is a symbolic link. "/a/b/"
    // keeps its last separator, which the loop below removes.
    abs = abs.lexically_normal();
    std::string text = abs.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "";
}

// The desktop's documents folder: XDG's setting when it names one, else the
// usual names in the home folder.
std::string DocumentsFolder() {
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg) return xdg;
    const std::string home = HomeFolder();
    if (home.empty()) return "";
    for (const char* name : {"Documents", "Documentos"}) {
        std::string candidate = home + "/" + name;
        if (files::IsDirectory(candidate)) return candidate;
    }
    // Reached when neither name is a folder; Shortcuts leaves the path out if nothing exists
    // there.
    return home + "/Documents";
}

Json Folders(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // Opening and stepping both report through ec, so an unreadable folder gives no names and an
    // error midway keeps those already read.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeEc;
        // Symbolic links are followed, so a link to a folder is listed. An entry whose type cannot
        // be read is skipped.
        if (!it->is_directory(typeEc)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    // A folder without visible sub-folders answers null, not an empty array, so the reader of
    // "folders" must accept both.
    if (names.empty()) return nullptr;
    Json out = Json::array();
    for (const auto& name : names) {
        const std::string path = (dir / name).string();
        out.push_back({{"name", name}, {"path", path}, {"writable", Writable(path)}, {"readable", true}});
    }
    return out;
}

Json Shortcuts(const std::string& defaultFolder, const std::string& listed) {
    struct Candidate {
        const char* name;
        std::string path;
        const char* icon;
    };
    const Candidate candidates[] = {
        {"Backups (Padrão)", defaultFolder, "fa-box-archive"},
        {"Orlix Web", listed, "fa-code"},
        {"Documentos", DocumentsFolder(), "fa-folder"},
        {"Home (~)", HomeFolder(), "fa-house-user"},
        {"/tmp", "/tmp", "fa-clock"},
    };
    Json out = Json::array();
    for (const auto& c : candidates) {
        // An empty path means the place is unknown, for instance because HOME is unset. Such
        // places and missing ones are left out, so the number of shortcuts varies.
        if (c.path.empty() || !fs::exists(c.path)) continue;
        auto abs = Absolute(c.path);
        if (!abs) continue;
        out.push_back({{"name", c.name}, {"path", abs->string()}, {"icon", c.icon}});
    }
    if (out.empty()) return nullptr;
    return out;
}

void List(Response& res, const Request& req, const std::string& current, const std::string& defaultFolder) {
    std::string dir = TrimSpace(req.Query("dir"));
    if (dir.empty()) dir = current;
    // A requested folder that does not exist is replaced by the default before MakeDirs runs, so
    // listing can create the default folder but not a mistyped one.
    if (!fs::exists(dir)) dir = defaultFolder;
    (void)files::MakeDirs(dir);  // best effort: a folder that is still missing lists as "."
    auto abs = Absolute(dir);
    if (!abs) abs = Absolute(".");
    const fs::path folder = abs.value_or(fs::path("."));
    const fs::path parent = folder.parent_path();
    Json body;
    body["current"] = folder.string();
    // For "/srv/data" the parent is "/srv". The root is its own parent, and null then says there
    // is no way up.
    body["parent"] = parent.empty() || parent == folder ? Json(nullptr) : Json(parent.string());
    body["writable"] = Writable(folder.string());
    body["folders"] = Folders(folder);
    body["shortcuts"] = Shortcuts(defaultFolder, folder.string());
    Answer(res, body);
}

// The user's words for why the folder was not made.
Json Failure(const Request& req, std::string_view key) {
    return {{"success", false}, {"error", i18n::T(req.user.Lang.empty() ? "pt" : req.user.Lang, key)}};
}

Json Create(const Request& req) {
    const std::string parentDir = TrimSpace(req.PostForm("parent_dir"));
    const std::string name = TrimSpace(req.PostForm("nova_pasta"));
    // Without separators and dots the new folder can only be a direct child of the parent: "a/b"
    // and ".." are refused, and so is "v1.2".
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) return Failure(req, "folder_name_invalid");
    // An empty parent_dir stands for the server's working directory.
    auto parent = Absolute(parentDir.empty() ? "." : parentDir);
    if (!parent) return Failure(req, "folder_parent_invalid");
    const fs::path target = *parent / name;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link of this name also counts as taken.
    if (fs::exists(fs::symlink_status(target, ec))) return Failure(req, "folder_already_exists");
    if (!files::MakeDirs(target.string())) return Failure(req, "folder_create_failed");
    return {{"success", true}, {"path", target.string()}};
}

}  // namespace

bool handleDirectoryPickerAjax(Response& res, const Request& req, const std::string& current,
                               const std::string& defaultFolder) {
    const std::string action = req.Query("ajax_action");
    if (action == "listar_diretorios") {
        List(res, req, current, defaultFolder);
        return true;
    }
    if (action == "criar_diretorio" && req.IsPost()) {
        Answer(res, Create(req));
        return true;
    }
    return false;
}

}  // namespace orlix::server
