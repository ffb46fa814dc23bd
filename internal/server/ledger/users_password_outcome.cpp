/*
 * Translates password outcomes to fixed codes and back through one shared table, so both
 * directions agree; the reverse lookup also marks the Updated code as success and the others as
 * error.
 */
#include "internal/server/ledger/users_password_outcome.h"

#include <array>
#include <utility>

namespace orlix::server {
namespace {

constexpr std::array<std::pair<PasswordOutcome, std::string_view>, 6> kCodes = {{
    {PasswordOutcome::Updated, "password_updated_success"},
    {PasswordOutcome::Mismatch, "auth_passwords_dont_match"},
    {PasswordOutcome::TooShort, "password_too_short"},
    {PasswordOutcome::WrongCurrent, "password_current_incorrect"},
    {PasswordOutcome::Failed, "password_change_failed"},
    {PasswordOutcome::SessionsNotEnded, "logout_everywhere_failed"},
}};

}  // namespace

std::string_view PasswordOutcomeCode(PasswordOutcome outcome) {
    for (const auto& [o, code] : kCodes)
        if (o == outcome) return code;
    return "password_change_failed";
}

std::optional<PasswordMessage> PasswordMessageForCode(std::string_view code) {
    // The key returned is the table's own literal, not the caller's view, so it stays valid after
    // the buffer behind code is gone.
    for (const auto& [o, known] : kCodes)
        if (known == code) return PasswordMessage{known, o == PasswordOutcome::Updated ? "success" : "error"};
    return std::nullopt;
}

}  // namespace orlix::server
