/*
 * Keeps the signed-in user in a cookie that the server can verify without a table. SetSession
 * encodes the user's JSON and signs the encoded text; GetSession splits the cookie, checks the
 * signature, and only then decodes and parses. Both sides go through signData and so share the key
 * that SessionKey fixes on first use. GetSession proves only that the cookie was signed here;
 * whether the account still holds is for CurrentUser to check.
 */
#include "internal/server/sessions/session.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <optional>

#include "internal/core/log.h"
#include "internal/models/json.h"
#include "internal/server/sessions/session_base64.h"
#include "internal/server/sessions/session_cookie.h"

namespace orlix::server {
namespace {

// A configured key lets cookies outlive a restart, and processes given the same key accept each
// other's cookies.
std::string DrawSessionKey() {
    const char* configured = std::getenv("ORLIX_SESSION_KEY");
    if (configured && *configured) return configured;
    std::string key(32, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1)
        log::Fatal("Erro ao gerar a chave de sessão: fonte aleatória indisponível");
    return key;
}

bool SameBytes(std::string_view a, std::string_view b) {
    // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both. Its
    // running time does not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string TrimLower(std::string_view text) {
    const char* ws = " \t\r\n\v\f";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos) return "";
    size_t e = text.find_last_not_of(ws);
    std::string out(text.substr(b, e - b + 1));
    // ASCII letters only, so the result does not depend on the locale.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// set_lang of the query first, then the language cookie.
std::string LanguageOverride(const Request& req) {
    // An unknown set_lang such as "fr" falls through to the cookie instead of blocking it.
    if (std::string fromQuery = KnownLang(req.Query("set_lang")); !fromQuery.empty()) return fromQuery;
    return KnownLang(req.Cookie(std::string(kLangCookieName)));
}

std::optional<models::SessionUser> VerifiedUser(const std::string& cookie) {
    // Base64 has no dot, so the first one separates payload and signature.
    size_t dot = cookie.find('.');
    if (cookie.empty() || dot == std::string::npos) return std::nullopt;
    std::string_view payload = std::string_view(cookie).substr(0, dot);
    std::string_view signature = std::string_view(cookie).substr(dot + 1);
    // Must stay ahead of decoding, so that the parser sees only payloads signed with the key.
    if (!SameBytes(signData(payload), signature)) return std::nullopt;
    auto json = DecodeBase64(payload);
    if (!json) return std::nullopt;
    // The false turns exceptions off; bad JSON comes back as a discarded value.
    auto parsed = models::Json::parse(*json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    models::SessionUser user;
    models::FromJson(parsed, user);
    return user;
}

}  // namespace

const std::string& SessionKey() {
    // Initialised once even with concurrent callers; later changes to the environment variable
    // have no effect.
    static const std::string key = DrawSessionKey();
    return key;
}

std::string SignWithKey(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    // The 32 byte digest becomes 44 characters.
    return EncodeBase64(std::string_view(reinterpret_cast<const char*>(mac), len));
}

std::string signData(std::string_view data) { return SignWithKey(SessionKey(), data); }

std::string KnownLang(std::string_view text) {
    std::string lang = TrimLower(text);
    return lang == "pt" || lang == "en" || lang == "es" ? lang : "";
}

void SetSession(Response& res, int64_t id, const std::string& nome, const std::string& usuario,
                const std::string& perfil, const std::string& lang, int64_t sessionVersion) {
    // Filled by position, so the order must follow the fields of SessionUser.
    SetSession(res, models::SessionUser{id, nome, usuario, perfil, lang, sessionVersion});
}

void SetSession(Response& res, const models::SessionUser& user) {
    std::string payload = EncodeBase64(models::Dump(models::ToJson(user)));
    CookieSpec c;
    c.name = std::string(kSessionCookieName);
    // The signature covers the Base64 text, not the JSON, matching what VerifiedUser checks. No
    // maxAge is set, so the browser drops the cookie when its session ends.
    c.value = payload + "." + signData(payload);
    c.httpOnly = true;
    // The application window and its frames are same-site; no other site
    // gets to send a request that carries the user's session.
    c.sameSite = "Strict";
    WriteCookie(res, c);
}

SessionRead GetSession(const Request& req) {
    std::string override = LanguageOverride(req);
    SessionRead out;
    if (auto user = VerifiedUser(req.Cookie(std::string(kSessionCookieName)))) {
        out.user = std::move(*user);
        out.valid = true;
        // A query or cookie language beats the one in the session: session "es" with language
        // cookie "en" gives "en". An unknown session language becomes "pt".
        if (!override.empty()) out.user.Lang = override;
        else if (out.user.Lang = KnownLang(out.user.Lang); out.user.Lang.empty()) out.user.Lang = "pt";
        return out;
    }
    out.user.Lang = override.empty() ? "pt" : override;
    return out;
}

void ClearSession(Response& res) {
    CookieSpec c;
    // Name and path must equal those SetSession uses, or the browser would keep the old cookie.
    c.name = std::string(kSessionCookieName);
    c.maxAge = 0;
    c.expireInPast = true;
    c.httpOnly = true;
    c.sameSite = "Strict";
    WriteCookie(res, c);
}

void SetLangCookie(Response& res, const std::string& lang) {
    CookieSpec c;
    c.name = std::string(kLangCookieName);
    c.value = lang;
    c.maxAge = kLangCookieMaxAge;
    WriteCookie(res, c);
}

}  // namespace orlix::server
