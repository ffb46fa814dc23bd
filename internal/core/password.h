#pragma once
// bcrypt password hashes (libxcrypt), cost 10, prefix "$2b$".
#include <string>
#include <string_view>

#include "internal/core/expected.h"

namespace orlix {

// Fails with "bcrypt: password length exceeds 72 bytes" rather than letting
// the hash silently ignore the rest of a long password.
Expected<std::string> HashPassword(std::string_view password);

// True when the password matches a bcrypt hash ($2a$, $2b$, $2y$). Anything
// else stored in the column never matches (crypt would fall back to DES).
bool CheckPassword(std::string_view hash, std::string_view password);

}  // namespace orlix
