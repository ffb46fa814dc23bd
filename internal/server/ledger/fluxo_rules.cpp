/*
 * Decides whether a typed entry may be stored and fills in its amounts when it may. The checks
 * stop at the first failure, and the record is written only after the last one passes, so a
 * refused entry leaves it untouched.
 */
#include "internal/server/ledger/fluxo_rules.h"

#include "internal/core/date.h"
#include "internal/i18n/money_text.h"

namespace orlix::server {
namespace {

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

bool IsEntryDate(std::string_view date) {
    auto day = core::ParseIsoDay(date);
    if (!day) return false;
    const int year = static_cast<int>(day->year());
    return year >= 1900 && year <= 2100;
}

std::optional<std::string_view> CheckEntry(const EntryText& text, models::Fluxo& f) {
    auto entrada = i18n::ParseMoneyText(text.lang, text.valorEntrada);
    if (!entrada.ok()) return entrada.error;
    auto saida = i18n::ParseMoneyText(text.lang, text.valorSaida);
    if (!saida.ok()) return saida.error;
    // Equal answers mean both amounts are above zero or neither is: 10 and 0 pass, while 10 and 5,
    // or 0 and 0, are refused.
    if ((entrada.amount > core::Money()) == (saida.amount > core::Money())) return kEntryOneValue;
    if (Blank(text.historico)) return kEntryHistoryRequired;
    if (!IsEntryDate(text.dataMovimento)) return kEntryDateInvalid;
    if (!text.dataOcorrencia.empty() && !IsEntryDate(text.dataOcorrencia)) return kEntryDateInvalid;
    f.ValorEntrada = entrada.amount.ToStored();
    f.ValorSaida = saida.amount.ToStored();
    return std::nullopt;
}

}  // namespace orlix::server
