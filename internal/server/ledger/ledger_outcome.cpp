/*
 * Turns an outcome code from the address into a message by looking it up in a closed list, one for
 * each kind of change. The lookups share ErrorAmong, and the one for entries also knows a success
 * code. A new code shows nothing on the page until it is added to its list here.
 */
#include "internal/server/ledger/ledger_outcome.h"

#include "internal/i18n/money_text.h"
#include "internal/server/ledger/fluxo_installments.h"
#include "internal/server/ledger/fluxo_rules.h"

namespace orlix::server {

namespace {

// The key is taken from the matching list entry, not from `code`, so the message does not depend
// on the caller's string staying alive.
std::optional<LedgerMessage> ErrorAmong(std::string_view code, std::initializer_list<std::string_view> errors) {
    for (std::string_view error : errors)
        if (code == error) return LedgerMessage{error, "error"};
    return std::nullopt;
}

}  // namespace

// Codes do not cross over between lists: plan_save_failed arriving in contas_msg gives nullopt.
std::optional<LedgerMessage> ContasMessageForCode(std::string_view code) {
    return ErrorAmong(code, {kContaEmUsoCode, kContaDescricaoCode, kContaSaveFailedCode, kContaDeleteFailedCode});
}

std::optional<LedgerMessage> PlanosMessageForCode(std::string_view code) {
    return ErrorAmong(code, {kPlanoEmUsoCode, kPlanoDescricaoCode, kPlanoSaveFailedCode, kPlanoDeleteFailedCode});
}

std::optional<LedgerMessage> FluxoMessageForCode(std::string_view code) {
    if (code == kFluxoSavedCode) return LedgerMessage{kFluxoSavedCode, "success"};
    return ErrorAmong(code,
                      {kFluxoNotFoundCode, kFluxoSaveFailedCode, kFluxoConfirmFailedCode, kFluxoReverseFailedCode,
                       kFluxoStatusFailedCode, kFluxoDeleteFailedCode, kFluxoRestoreFailedCode, i18n::kMoneyInvalid,
                       i18n::kMoneyTooLarge, kEntryOneValue, kEntryHistoryRequired, kEntryDateInvalid,
                       kInstallmentsCountInvalid, kInstallmentsIntervalInvalid, kInstallmentsTooSmall});
}

}  // namespace orlix::server
