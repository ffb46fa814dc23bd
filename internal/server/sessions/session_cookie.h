#pragma once
// Writing Set-Cookie headers the way a standard cookie writer does: bytes
// that a cookie value may not hold are dropped (so a value taken from a
// request can never add attributes of its own), and a value with a blank or
// a comma is quoted.
#include <optional>
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

struct CookieSpec {
    std::string name;
    std::string value;
    std::string path = "/";
    std::optional<long> maxAge;  // 0 or less: expire now
    bool expireInPast = false;   // also write the 1970 expiry date
    bool httpOnly = false;
    std::string sameSite;  // "", "Strict", "Lax"
};

std::string SanitizeCookieValue(const std::string& value);
std::string FormatCookie(const CookieSpec& c);
void WriteCookie(Response& res, const CookieSpec& c);

// Served over HTTPS: every cookie then carries Secure, so a browser never
// sends it back over plain HTTP. Set once at start.
void SetSecureCookies(bool on);

}  // namespace orlix::server
