/*
 * Works out the address a ledger change returns to, and accepts only local paths. WithFluxoOutcome
 * adds its outcome to whatever getRedirectURL picks, while WindowReturnURL looks at the form's
 * redirect alone and rebuilds its query without the one-time parameters. Both depend on
 * IsLocalPath and fall back to "/".
 */
#include "internal/server/ledger/ledger_redirect.h"

#include <algorithm>

#include "internal/server/ledger/ledger_index.h"
#include "internal/server/ledger/ledger_outcome.h"

namespace orlix::server {
namespace {

// Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and they would
// count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool IsSchemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Length of a leading "scheme:", 0 when there is none.
size_t SchemeLength(std::string_view url) {
    if (url.empty() || !((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return 0;
    size_t i = 1;
    while (i < url.size() && IsSchemeChar(url[i])) ++i;
    return i < url.size() && url[i] == ':' ? i + 1 : 0;
}

bool IsOneTimeParam(std::string_view key) {
    auto same = [&](std::string_view p) { return p == key; };
    return std::any_of(std::begin(kWindowParams), std::end(kWindowParams), same) ||
           std::any_of(std::begin(kOutcomeParams), std::end(kOutcomeParams), same);
}

}  // namespace

bool IsLocalPath(std::string_view url) {
    if (url.empty() || url[0] != '/') return false;
    if (url.size() > 1 && (url[1] == '/' || url[1] == '\\')) return false;
    return std::none_of(url.begin(), url.end(), IsControl);
}

std::string PathAndQuery(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), IsControl)) return {};
    url = url.substr(0, url.find('#'));
    url.remove_prefix(SchemeLength(url));
    if (url.substr(0, 2) == "//") {
        size_t end = url.find_first_of("/?", 2);
        url = end == std::string_view::npos ? std::string_view() : url.substr(end);
    }
    size_t q = url.find('?');
    if (q == std::string_view::npos) return std::string(url);
    std::string out(url.substr(0, q));
    // A question mark with nothing after it is dropped, so "/a?" becomes "/a".
    if (q + 1 < url.size()) out += url.substr(q);
    return out;
}

// The first source that is not empty decides. A form redirect that is not local gives "/" and does
// not fall through to the query or the Referer.
std::string getRedirectURL(const Request& req) {
    std::string url = req.FormValue("redirect");
    if (url.empty()) url = req.Query("redirect");
    if (url.empty()) {
        std::string referer = req.Header("Referer");
        if (!referer.empty()) url = PathAndQuery(referer);
    }
    return IsLocalPath(url) ? url : "/";
}

std::string WithFluxoOutcome(const Request& req, std::string_view code, int64_t saved) {
    std::string url = getRedirectURL(req);
    // With saved = 42, "/?x=1" becomes "/?x=1&fluxo_msg=entry_saved&fluxo_saved=42".
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += std::string(kFluxoOutcomeParam) + "=" + std::string(code);
    if (saved > 0) url += "&" + std::string(kFluxoSavedParam) + "=" + std::to_string(saved);
    return url;
}

std::string WindowReturnURL(const Request& req, std::string_view params) {
    std::string from = req.FormValue("redirect");
    if (!IsLocalPath(from)) from = "/";
    const size_t q = from.find('?');
    // From here on `out` ends in "?" or "&", so `params` can be appended directly. For example
    // "/?x=1&modal_contas=1&y=2" is rebuilt as "/?x=1&y=2&" before `params` follows.
    std::string out = from.substr(0, q) + "?";
    if (q != std::string::npos) {
        std::string_view query = std::string_view(from).substr(q + 1);
        while (!query.empty()) {
            const size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            // A pair without "=" is compared whole, so a bare "menu" is dropped too. Empty pairs,
            // as in "a=1&&b=2", disappear.
            if (!pair.empty() && !IsOneTimeParam(pair.substr(0, pair.find('=')))) {
                out += pair;
                out += '&';
            }
            if (amp == std::string_view::npos) break;
            query.remove_prefix(amp + 1);
        }
    }
    return out + std::string(params);
}

}  // namespace orlix::server
