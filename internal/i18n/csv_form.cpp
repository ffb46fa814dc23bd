#include "internal/i18n/csv_form.h"

#include <cstdio>

namespace orlix::i18n {
namespace {

// Leading white space a spreadsheet would silently drop unless quoted.
bool BeginsWithBlank(std::string_view s) {
    if (s.empty()) return false;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || c == '\t' || c == '\v' || c == '\f') return true;
    // U+0085 and U+00A0 in UTF-8.
    return c == 0xC2 && s.size() > 1 &&
           (static_cast<unsigned char>(s[1]) == 0x85 || static_cast<unsigned char>(s[1]) == 0xA0);
}

}  // namespace

CsvForm CsvFormFor(std::string_view lang) {
    if (lang == "en") return {"en", ',', false, false};
    return {lang == "es" ? "es" : "pt", ';', true, true};
}

void AppendCsvField(std::string& out, std::string_view field, char separator) {
    const char special[] = {separator, '"', '\r', '\n', '\0'};
    bool quote = field.find_first_of(special) != std::string_view::npos || BeginsWithBlank(field);
    if (!quote) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string CsvAmount(double value, const CsvForm& form) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    std::string out = buf;
    if (form.decimalComma)
        for (char& c : out)
            if (c == '.') c = ',';
    return out;
}

std::string CsvDate(std::string_view text, bool withTime, const CsvForm& form) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::string(text);
    std::string day = form.dayFirst ? std::string(text.substr(8, 2)) + "/" + std::string(text.substr(5, 2)) + "/" +
                                          std::string(text.substr(0, 4))
                                    : std::string(text.substr(0, 10));
    if (withTime && text.size() >= 19 && (text[10] == ' ' || text[10] == 'T'))
        day += " " + std::string(text.substr(11, 8));
    return day;
}

// A spreadsheet opening the file runs a cell that starts like a formula
// (a shared file could then fetch or compute things the user never asked
// for). Free text written by users gets a leading apostrophe there, which
// spreadsheets take as "this is text"; the import drops leading apostrophes
// again, so the file reads back the same. Amounts and codes are written by
// the program itself and stay numbers (negative amounts keep their sign).
std::string CsvText(const std::string& text) {
    if (text.empty()) return text;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r': return "'" + text;
        default: return text;
    }
}

}  // namespace orlix::i18n
