#include "internal/server/sessions/login_language.h"

#include "internal/server/sessions/session.h"

namespace orlix::server {

// Only the three languages the dictionaries hold are ever taken: anything
// else would stay in the session and show Portuguese texts under another
// language's name and money format.
PageLanguage DecidePageLanguage(const Request& req, Response& res) {
    if (std::string chosen = KnownLang(req.Query("set_lang")); !chosen.empty()) {
        SetLangCookie(res, chosen);
        return {chosen, true};
    }
    if (std::string remembered = KnownLang(req.Cookie(std::string(kLangCookieName))); !remembered.empty())
        return {remembered};
    return {"pt"};
}

std::string TrimSpace(const std::string& text) {
    const char* ws = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return text.substr(b, text.find_last_not_of(ws) - b + 1);
}

}  // namespace orlix::server
