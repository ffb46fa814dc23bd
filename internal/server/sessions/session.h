#pragma once
// The signed session cookie and the language cookie. The logged-in user
// travels in the cookie itself (no session table): Base64 of the user's JSON,
// ".", Base64 of its HMAC-SHA-256 under the process's session key.
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/core/expected.h"
#include "internal/models/records.h"
#include "internal/server/http/request.h"

namespace orlix::server {

inline constexpr std::string_view kSessionCookieName = "orlix_session";
inline constexpr std::string_view kLangCookieName = "orlix_lang";
inline constexpr long kLangCookieMaxAge = 31536000;  // one year

// The key: ORLIX_SESSION_KEY when set and not empty, else 32 random bytes
// drawn on first use (sessions then last one run). Never logged.
const std::string& SessionKey();

// Base64 of HMAC-SHA-256(data) under the session key.
std::string signData(std::string_view data);
// The same under any key (tests, and the key above).
std::string SignWithKey(std::string_view key, std::string_view data);

// Writes the session cookie for the user; sessionVersion is the account's
// versao_sessao, which the cookie must match to be honoured.
void SetSession(Response& res, int64_t id, const std::string& nome, const std::string& usuario,
                const std::string& perfil, const std::string& lang, int64_t sessionVersion = 0);
void SetSession(Response& res, const models::SessionUser& user);

struct SessionRead {
    models::SessionUser user;  // when not valid, empty apart from Lang
    bool valid = false;
};
// Reads and verifies the session cookie and decides the request's language.
SessionRead GetSession(const Request& req);

// Writes an expired, empty session cookie.
void ClearSession(Response& res);

// The language cookie, written as given (its value is sanitised as any
// cookie value is).
void SetLangCookie(Response& res, const std::string& lang);

// "pt", "en" or "es" after trimming and lower-casing; "" otherwise.
std::string KnownLang(std::string_view text);

}  // namespace orlix::server
