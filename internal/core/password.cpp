#include "internal/core/password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>

namespace orlix {
namespace {
constexpr size_t kBcryptMaxBytes = 72;
constexpr unsigned long kCost = 10;

bool LooksLikeBcrypt(std::string_view hash) {
    return hash.size() == 60 && hash[0] == '$' && hash[1] == '2' &&
           (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y') && hash[3] == '$';
}
}  // namespace

Expected<std::string> HashPassword(std::string_view password) {
    if (password.size() > kBcryptMaxBytes) return Error("bcrypt: password length exceeds 72 bytes");
    // crypt reads a C string: everything from a NUL on would be ignored, and
    // a password starting with one would be stored as the empty password.
    if (password.find('\0') != std::string_view::npos) return Error("bcrypt: password contains a NUL byte");
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", kCost, nullptr, 0, salt, sizeof salt))
        return Error("bcrypt: could not generate salt");
    // struct crypt_data is about 32 KiB: keep it off the request thread's stack.
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string pw(password);
    const char* out = crypt_r(pw.c_str(), salt, data.get());
    if (!out || out[0] == '*') return Error("bcrypt: hashing failed");
    return std::string(out);
}

bool CheckPassword(std::string_view hash, std::string_view password) {
    if (!LooksLikeBcrypt(hash) || password.size() > kBcryptMaxBytes) return false;
    if (password.find('\0') != std::string_view::npos) return false;
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    std::string pw(password), h(hash);
    const char* out = crypt_r(pw.c_str(), h.c_str(), data.get());
    if (!out || std::strlen(out) != h.size()) return false;
    return CRYPTO_memcmp(out, h.data(), h.size()) == 0;
}

}  // namespace orlix
