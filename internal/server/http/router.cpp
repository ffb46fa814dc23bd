/*
 * Finds the handler for a path, or answers with a 301 when the path is not in its clean form.
 * Dispatch first tests for a subtree missing its final "/", then for any other difference from the
 * clean path, and only then calls Match. Redirects makes the same two tests without answering, so
 * both must change together.
 */
#include "internal/server/http/router.h"

#include <vector>

#include "internal/server/static/static_files_listing.h"

namespace orlix::server {
namespace {

std::string RawQuery(const Request& req) {
    size_t q = req.raw.target.find('?');
    return q == std::string::npos ? "" : req.raw.target.substr(q + 1);
}

void PermanentRedirect(const Request& req, Response& res, const std::string& path) {
    std::string query = RawQuery(req);
    res.status = 301;
    res.set_header("Location", EscapePath(path) + (query.empty() ? "" : "?" + query));
}

}  // namespace

std::string CleanPath(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "..") {
            // At the root there is nothing to drop, so "/../a" becomes "/a".
            if (!segments.empty()) segments.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& seg : segments) out += "/" + seg;
    if (out.empty()) return "/";
    // path is not empty here: an empty one has no segments and returned "/" above.
    if (path.back() == '/') out += "/";
    return out;
}

// Registering a pattern again replaces its handler.
void Router::Handle(const std::string& pattern, Handler handler) { routes_[pattern] = std::move(handler); }

std::vector<std::string> Router::Patterns() const {
    std::vector<std::string> out;
    for (const auto& [pattern, h] : routes_) out.push_back(pattern);
    return out;
}

// An exact entry wins; otherwise the longest subtree does: with "/" and "/api/" registered,
// "/api/x" goes to "/api/". Null when neither fits.
const Handler* Router::Match(const std::string& path) const {
    if (auto it = routes_.find(path); it != routes_.end()) return &it->second;
    // The longest subtree that contains the path.
    const Handler* best = nullptr;
    size_t bestLen = 0;
    for (const auto& [pattern, handler] : routes_) {
        // A pattern without a final "/" matches only exactly, which was tried above.
        if (pattern.empty() || pattern.back() != '/') continue;
        if (path.compare(0, pattern.size(), pattern) == 0 && pattern.size() > bestLen) {
            best = &handler;
            bestLen = pattern.size();
        }
    }
    return best;
}

bool Router::Redirects(const std::string& path) const {
    std::string clean = CleanPath(path);
    if (clean.back() != '/' && !routes_.count(clean) && routes_.count(clean + "/")) return true;
    return clean != path;
}

bool Router::Dispatch(Request& req, Response& res) const {
    std::string clean = CleanPath(req.path);
    // Tested before the plain comparison so that "//static" reaches "/static/" in one redirect,
    // not two. A path registered without the "/" is left alone.
    if (clean.back() != '/' && !routes_.count(clean) && routes_.count(clean + "/")) {
        PermanentRedirect(req, res, clean + "/");
        return true;
    }
    if (clean != req.path) {
        PermanentRedirect(req, res, clean);
        return true;
    }
    const Handler* h = Match(req.path);
    if (!h) return false;
    (*h)(req, res);
    return true;
}

}  // namespace orlix::server
