#pragma once
// Dates are stored as text. A column declared exactly DATE, DATETIME or
// TIMESTAMP and read directly hands its text back in RFC 3339 form, which is
// what every reader of dates in the program expects.
#include <optional>
#include <string>
#include <string_view>

namespace orlix::db {

// True for the declared types whose text is rewritten on read.
bool IsDateDeclType(const char* decltype_name);

// "2027-01-10 00:00:00" -> "2027-01-10T00:00:00Z"; nullopt when the text is
// in none of the stored date forms (it is then handed over unchanged).
std::optional<std::string> StoredDateToRFC3339(std::string_view text);

}  // namespace orlix::db
