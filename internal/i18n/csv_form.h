#pragma once
// The one CSV dialect the program writes (the ledger export and the report
// downloads): fields, amounts and dates in the form a spreadsheet in the
// user's language opens cleanly.
#include <cstdint>
#include <string>
#include <string_view>

namespace orlix::i18n {

// "pt" and "es": ";" between fields, decimal comma, dd/mm/yyyy; "en": ",",
// decimal point, yyyy-mm-dd. Dates are written as stored, without a time
// zone; a file starts with kCsvByteOrderMark so spreadsheets read accents right.
struct CsvForm {
    std::string lang;
    char separator = ';';
    bool decimalComma = true;
    bool dayFirst = true;
};
CsvForm CsvFormFor(std::string_view lang);

inline constexpr std::string_view kCsvByteOrderMark = "\xEF\xBB\xBF";

// A field as written: quoted, with inner quotes doubled, when it holds the
// separator, a quote, a carriage return or a line feed, or begins with a blank.
void AppendCsvField(std::string& out, std::string_view field, char separator);
// An amount with two decimals, in the form's decimal mark.
std::string CsvAmount(double value, const CsvForm& form);
// A stored date ("YYYY-MM-DD HH:MM:SS", its RFC 3339 form or a bare day) as
// the form writes it; the time only with withTime and when there is one.
// Anything else is written as it is.
std::string CsvDate(std::string_view text, bool withTime, const CsvForm& form);
// Free text typed by users, made safe for a spreadsheet: one that starts like
// a formula gets a leading apostrophe.
std::string CsvText(const std::string& text);

// The fields above appended to `out` as AppendCsvField writes them, without
// the intermediate strings: an export writes millions of them.
void AppendCsvAmount(std::string& out, double value, const CsvForm& form);
void AppendCsvDate(std::string& out, std::string_view text, bool withTime, const CsvForm& form);
void AppendCsvText(std::string& out, const std::string& text, char separator);
void AppendCsvInteger(std::string& out, int64_t value);

}  // namespace orlix::i18n
