#pragma once
// How a save in the users window tells the window what happened. The save
// redirects to /?modal_usuarios=1&usuarios_msg=<code>; the code is one of the
// fixed values below and doubles as the dictionary key of the text to show.
// The window posts in the background and keeps what was typed unless the
// code is the success one.
#include <optional>
#include <string_view>

#include "internal/server/ledger/ledger_outcome.h"

namespace orlix::server {

inline constexpr std::string_view kUsersOutcomeParam = "usuarios_msg";

inline constexpr std::string_view kUserSaved = "user_saved";
inline constexpr std::string_view kUserFieldsRequired = "user_fields_required";
inline constexpr std::string_view kUserPasswordRequired = "user_password_required";
inline constexpr std::string_view kUserPasswordTooShort = "user_password_too_short";
inline constexpr std::string_view kUserLoginTaken = "user_login_taken";
inline constexpr std::string_view kUserSaveFailed = "user_save_failed";
// A deletion tells only its failures; a deleted user simply leaves the list.
inline constexpr std::string_view kUserDeleteLastAdmin = "user_delete_last_admin";
inline constexpr std::string_view kUserDeleteFailed = "user_delete_failed";

// For the main page: the message of a code from the address, or nullopt.
std::optional<LedgerMessage> UsersMessageForCode(std::string_view code);

}  // namespace orlix::server
