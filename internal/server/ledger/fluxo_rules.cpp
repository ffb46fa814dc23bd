#include "internal/server/ledger/fluxo_rules.h"

#include "internal/i18n/money_text.h"

namespace orlix::server {
namespace {

bool Digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int Number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

bool Blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

bool IsEntryDate(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    auto y = date.substr(0, 4), m = date.substr(5, 2), d = date.substr(8, 2);
    if (!Digits(y) || !Digits(m) || !Digits(d)) return false;
    int year = Number(y), month = Number(m), day = Number(d);
    if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<std::string_view> CheckEntry(const EntryText& text, models::Fluxo& f) {
    auto entrada = i18n::ParseMoneyText(text.lang, text.valorEntrada);
    if (!entrada.ok()) return entrada.error;
    auto saida = i18n::ParseMoneyText(text.lang, text.valorSaida);
    if (!saida.ok()) return saida.error;
    if ((entrada.value > 0) == (saida.value > 0)) return kEntryOneValue;
    if (Blank(text.historico)) return kEntryHistoryRequired;
    if (!IsEntryDate(text.dataMovimento)) return kEntryDateInvalid;
    if (!text.dataOcorrencia.empty() && !IsEntryDate(text.dataOcorrencia)) return kEntryDateInvalid;
    f.ValorEntrada = entrada.value;
    f.ValorSaida = saida.value;
    return std::nullopt;
}

}  // namespace orlix::server
