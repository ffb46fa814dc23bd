#pragma once
// What an entry needs before it is stored. The page script checks the same
// rules before posting (static/money.js, static/dates.js and the editor), so
// these refusals are met only by a page that skipped them.
#include <optional>
#include <string>
#include <string_view>

#include "internal/models/records.h"

namespace orlix::server {

// The editor's fields as typed: amounts in the language `lang` writes them,
// dates as YYYY-MM-DD (the movement date required, the due date optional).
struct EntryText {
    std::string lang;
    std::string valorEntrada, valorSaida;
    std::string dataMovimento, dataOcorrencia;
    std::string historico;
};

// nullopt when the entry may be stored (amounts then written into `f`), else
// the dictionary key of the first rule it breaks: an amount that cannot be
// read or is too large, not exactly one of entry and exit above zero, no
// history, or a date outside 1900-2100 or not on the calendar.
std::optional<std::string_view> CheckEntry(const EntryText& text, models::Fluxo& f);

// YYYY-MM-DD, a real calendar day, year 1900 to 2100.
bool IsEntryDate(std::string_view date);

inline constexpr std::string_view kEntryOneValue = "entry_one_value";
inline constexpr std::string_view kEntryHistoryRequired = "entry_history_required";
inline constexpr std::string_view kEntryDateInvalid = "entry_date_invalid";

}  // namespace orlix::server
