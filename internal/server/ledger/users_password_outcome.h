#pragma once
// How a password change tells the main page what happened. The change
// redirects to /?modal_senha=1&senha_msg=<code>; the code is one of the fixed
// values below and doubles as the dictionary key of the text to show, so the
// page never shows text taken from the address.
#include <optional>
#include <string_view>

namespace orlix::server {

inline constexpr std::string_view kPasswordModalParam = "modal_senha";  // "1": open the password window
inline constexpr std::string_view kPasswordOutcomeParam = "senha_msg";

// SessionsNotEnded: "log out everywhere" (in the same window) could not be done.
enum class PasswordOutcome { Updated, Mismatch, TooShort, WrongCurrent, Failed, SessionsNotEnded };

// The code (and dictionary key) of an outcome.
std::string_view PasswordOutcomeCode(PasswordOutcome outcome);

struct PasswordMessage {
    std::string_view key;   // dictionary key, the same as the code
    std::string_view type;  // "success" or "error", as MessageSenhaType expects
};
// For the main page: the message of a code from the address, or nullopt for
// anything that is not one of the codes above.
std::optional<PasswordMessage> PasswordMessageForCode(std::string_view code);

}  // namespace orlix::server
