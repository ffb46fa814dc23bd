#pragma once
// Money as people type it in the page's language. The page script has a twin
// of these rules (static/money.js); both are checked against the same table
// of cases (tests/i18n/money_cases.json), so the browser refuses exactly what
// the server would.
//
// Accepted, for "pt" and "es": "1.234,56", "1234,56", "150,75"; for "en":
// "1,234.56", "1234.56"; and everywhere a bare "1234.5" (no grouping, a point,
// at most two decimals). Groups hold three digits, decimals at most two. No
// sign, no currency symbol, no exponent. Empty text is zero.
#include <string_view>

#include "internal/core/money.h"

namespace orlix::i18n {

inline constexpr std::string_view kMoneyInvalid = "money_invalid";      // dictionary keys
inline constexpr std::string_view kMoneyTooLarge = "money_too_large";

struct MoneyText {
    core::Money amount;
    std::string_view error;  // empty, kMoneyInvalid or kMoneyTooLarge
    bool ok() const { return error.empty(); }
};

MoneyText ParseMoneyText(std::string_view lang, std::string_view text);

}  // namespace orlix::i18n
