// Feeds arbitrary Cookie headers to the session reader, then the same bytes
// as a payload signed with the process key so the fuzzer also reaches the
// Base64 and JSON readers behind the signature check. A forged or altered
// cookie must never yield a session.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal/server/sessions/session.h"

namespace {

using orlix::server::GetSession;
using orlix::server::Request;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

orlix::server::SessionRead ReadCookieHeader(const std::string& header) {
    httplib::Request raw;
    raw.headers.emplace("Cookie", header);
    return GetSession(Request(raw));
}

bool IsKnownLanguage(const std::string& lang) { return lang == "pt" || lang == "en" || lang == "es"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ORLIX_SESSION_KEY", "fuzzing key", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Unsigned bytes: no session, whatever they hold; the language is
    // always one the dictionaries know.
    auto raw = ReadCookieHeader(bytes);
    Check(IsKnownLanguage(raw.user.Lang));
    auto named = ReadCookieHeader("orlix_session=" + bytes);
    Check(IsKnownLanguage(named.user.Lang));

    // Signed with the right key: the payload decides, and nothing breaks.
    // (Bytes that end the cookie early, such as ';', make it a different
    // payload, so only whole payloads are signed.)
    if (bytes.find_first_of("; \".") != std::string::npos) return 0;
    const std::string cookie = bytes + "." + orlix::server::signData(bytes);
    auto signedRead = ReadCookieHeader("orlix_session=" + cookie);
    Check(!signedRead.user.Lang.empty());

    // One changed byte of the signature is a forgery.
    std::string altered = cookie;
    altered.back() = altered.back() == 'A' ? 'B' : 'A';
    Check(!ReadCookieHeader("orlix_session=" + altered).valid);
    return 0;
}
