#pragma once
// The application's router: exact paths, subtrees ending in "/", and the
// catch-all "/" for every path no other entry names.
#include <functional>
#include <map>
#include <string>

#include "internal/server/request.h"

namespace orlix::server {

using Handler = std::function<void(Request&, Response&)>;

class Router {
public:
    void Handle(const std::string& pattern, Handler handler);
    // Finds the handler for the path; answers the redirects of the standard
    // normalisations itself. Returns false when nothing matched.
    bool Dispatch(Request& req, Response& res) const;

private:
    const Handler* Match(const std::string& path) const;
    std::map<std::string, Handler> routes_;
};

}  // namespace orlix::server
