/*
 * Builds a Set-Cookie header from a CookieSpec, cleaning the value but writing name, path and
 * sameSite as given.
 */
#include "internal/server/sessions/session_cookie.h"

#include <atomic>

namespace orlix::server {
namespace {

bool ValidCookieValueByte(unsigned char b) { return b >= 0x20 && b < 0x7f && b != '"' && b != ';' && b != '\\'; }

std::atomic<bool> secureCookies{false};

}  // namespace

// Drops control bytes, non-ASCII bytes, quotes, semicolons and backslashes: a;b becomes ab, while
// a b is kept and wrapped in quotes.
std::string SanitizeCookieValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char b : value)
        if (ValidCookieValueByte(b)) out.push_back(static_cast<char>(b));
    if (out.find_first_of(" ,") != std::string::npos) return '"' + out + '"';
    return out;
}

std::string FormatCookie(const CookieSpec& c) {
    std::string out = c.name + "=" + SanitizeCookieValue(c.value);
    if (!c.path.empty()) out += "; Path=" + c.path;
    if (c.expireInPast) out += "; Expires=Thu, 01 Jan 1970 00:00:00 GMT";
    // An unset maxAge writes no attribute, whereas 0 and negatives both write Max-Age=0.
    if (c.maxAge) out += "; Max-Age=" + std::to_string(*c.maxAge > 0 ? *c.maxAge : 0);
    if (c.httpOnly) out += "; HttpOnly";
    if (secureCookies) out += "; Secure";
    if (!c.sameSite.empty()) out += "; SameSite=" + c.sameSite;
    return out;
}

void WriteCookie(Response& res, const CookieSpec& c) { res.set_header("Set-Cookie", FormatCookie(c)); }

void SetSecureCookies(bool on) { secureCookies = on; }

}  // namespace orlix::server
