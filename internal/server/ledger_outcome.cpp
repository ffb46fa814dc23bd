#include "internal/server/ledger_outcome.h"

namespace orlix::server {

std::optional<LedgerMessage> ContasMessageForCode(std::string_view code) {
    if (code == kContaEmUsoCode) return LedgerMessage{kContaEmUsoCode, "error"};
    return std::nullopt;
}

std::optional<LedgerMessage> PlanosMessageForCode(std::string_view code) {
    if (code == kPlanoEmUsoCode) return LedgerMessage{kPlanoEmUsoCode, "error"};
    return std::nullopt;
}

}  // namespace orlix::server
