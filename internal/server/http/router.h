#pragma once
// The application's router: exact paths, subtrees ending in "/", and the
// catch-all "/" for every path no other entry names. Before matching, it
// answers the standard normalisations itself with a permanent redirect (301,
// query kept): a path with "." or ".." segments or doubled slashes goes to
// its cleaned form, and a subtree named without its final "/" to the form
// with it.
#include <functional>
#include <map>
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

using Handler = std::function<void(Request&, Response&)>;

class Router {
public:
    void Handle(const std::string& pattern, Handler handler);
    // Answers the request: a redirect, or the matching handler. Returns
    // false when nothing matched and nothing was written.
    bool Dispatch(Request& req, Response& res) const;
    // True when Dispatch answers the path with a redirect to its clean form.
    bool Redirects(const std::string& path) const;
    // The registered patterns, in order (for tests and diagnostics).
    std::vector<std::string> Patterns() const;

private:
    const Handler* Match(const std::string& path) const;
    std::map<std::string, Handler> routes_;
};

// "/a//b/./c/../" -> "/a/b/"; a final "/" stays; "" -> "/".
std::string CleanPath(const std::string& path);

}  // namespace orlix::server
