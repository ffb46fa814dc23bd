#pragma once
// The language rule of the login and registration pages, which decide it
// without a session: a known set_lang (remembered in the language cookie),
// else a known language cookie, else "pt".
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

struct PageLanguage {
    std::string lang;
    bool cookieWritten = false;  // set_lang already wrote the language cookie
};

PageLanguage DecidePageLanguage(const Request& req, Response& res);

// Blanks, tabs and line breaks removed from both ends.
std::string TrimSpace(const std::string& text);

}  // namespace orlix::server
