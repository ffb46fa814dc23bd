/*
 * Maps paths to handlers: a pattern ending in "/" also covers the paths below it, any other only
 * itself. Dispatch runs the handler that Match picks, or returns false and leaves the response
 * alone.
 */
#include "internal/server/router.h"

namespace orlix::server {

// Registering a pattern again replaces its handler.
void Router::Handle(const std::string& pattern, Handler handler) { routes_[pattern] = std::move(handler); }

const Handler* Router::Match(const std::string& path) const {
    if (auto it = routes_.find(path); it != routes_.end()) return &it->second;
    // Longest subtree pattern that prefixes the path.
    const Handler* best = nullptr;
    // "/static/a.css" fits both "/" (length 1) and "/static/" (length 8); the longer one wins.
    size_t bestLen = 0;
    for (const auto& [pattern, handler] : routes_) {
        if (pattern.empty() || pattern.back() != '/') continue;
        if (path.compare(0, pattern.size(), pattern) == 0 && pattern.size() > bestLen) {
            best = &handler;
            bestLen = pattern.size();
        }
    }
    return best;
}

bool Router::Dispatch(Request& req, Response& res) const {
    const Handler* h = Match(req.path);
    if (!h) return false;
    (*h)(req, res);
    return true;
}

}  // namespace orlix::server
