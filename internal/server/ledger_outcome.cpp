/*
 * Turns the outcome codes of Contas, Planos and Fluxo changes into typed messages by comparing
 * them with fixed constants, so text from outside never becomes a message key.
 */
#include "internal/server/ledger_outcome.h"

#include "internal/i18n/money_text.h"
#include "internal/server/fluxo_rules.h"

namespace orlix::server {

std::optional<LedgerMessage> ContasMessageForCode(std::string_view code) {
    if (code == kContaEmUsoCode) return LedgerMessage{kContaEmUsoCode, "error"};
    return std::nullopt;
}

std::optional<LedgerMessage> PlanosMessageForCode(std::string_view code) {
    if (code == kPlanoEmUsoCode) return LedgerMessage{kPlanoEmUsoCode, "error"};
    return std::nullopt;
}

std::optional<LedgerMessage> FluxoMessageForCode(std::string_view code) {
    if (code == kFluxoSavedCode) return LedgerMessage{kFluxoSavedCode, "success"};
    // Money and entry validation codes share this list; an error code left out of it comes back as
    // nullopt.
    for (std::string_view error : {kFluxoNotFoundCode, kFluxoSaveFailedCode, i18n::kMoneyInvalid, i18n::kMoneyTooLarge,
                                   kEntryOneValue, kEntryHistoryRequired, kEntryDateInvalid})
        if (code == error) return LedgerMessage{error, "error"};
    return std::nullopt;
}

}  // namespace orlix::server
