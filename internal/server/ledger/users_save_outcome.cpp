/*
 * Accepts a users window code only when it equals a known constant; the message carries that
 * constant rather than the caller's view, so it can outlive the request.
 */
#include "internal/server/ledger/users_save_outcome.h"

namespace orlix::server {

std::optional<LedgerMessage> UsersMessageForCode(std::string_view code) {
    if (code == kUserSaved) return LedgerMessage{kUserSaved, "success"};
    for (std::string_view error : {kUserFieldsRequired, kUserPasswordRequired, kUserPasswordTooShort, kUserLoginTaken,
                                   kUserSaveFailed, kUserDeleteLastAdmin, kUserDeleteFailed})
        if (code == error) return LedgerMessage{error, "error"};
    return std::nullopt;
}

}  // namespace orlix::server
