#pragma once
// Money and dates as pages and reports show them. English ("en", compared
// exactly) uses United States conventions; every other code the Brazilian ones.
#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::i18n {

// "en": "$ 1234.50" / "-$ 1234.50", no grouping. Others: "1.234,50" /
// "-1.234,50", without a currency symbol. Two decimals rounded from the exact
// binary value, halves to even; a negative amount that rounds to zero keeps its
// minus sign ("-0,00"), a negative zero gets none. Infinite and not-a-number
// amounts give "-".
std::string FormatCurrency(std::string_view lang, double value);

// Accepts "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DDTHH:MM:SSZ" (optionally with a
// fraction of a second) and "YYYY-MM-DD"; any other text is returned unchanged
// and an empty one gives "-". "en": MM/DD/YYYY[ HH:MM]; others DD/MM/YYYY[ HH:MM].
// Day and time are printed as read, without time-zone conversion.
std::string FormatDate(std::string_view lang, std::string_view date, bool withTime);

// A file size as the maintenance pages show it: "1023 B", "1.00 KB", "5.50 MB".
std::string FormatByteSize(int64_t bytes);

}  // namespace orlix::i18n
