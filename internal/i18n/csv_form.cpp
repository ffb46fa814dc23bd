#include "internal/i18n/csv_form.h"

#include <charconv>
#include <optional>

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

namespace {

// "%.2f" of the value: std::to_chars rounds exactly as printf does, without
// the cost of parsing a format for every amount of an export. The buffer
// holds the largest double written out whole (309 digits and the decimals).
constexpr size_t kAmountBuffer = 330;
std::string_view FormatAmount(char (&buf)[kAmountBuffer], double value, const CsvForm& form) {
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return {};
    if (form.decimalComma)
        for (char* c = buf; c != end; ++c)
            if (*c == '.') *c = ',';
    return {buf, static_cast<size_t>(end - buf)};
}

// The date as the form writes it into `buf`, or nullopt when `text` is no
// date and is written as it is.
std::optional<std::string_view> FormatDate(char (&buf)[32], std::string_view text, bool withTime, const CsvForm& form) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    char* at = buf;
    auto put = [&](std::string_view part) {
        for (char c : part) *at++ = c;
    };
    if (form.dayFirst) {
        put(text.substr(8, 2));
        *at++ = '/';
        put(text.substr(5, 2));
        *at++ = '/';
        put(text.substr(0, 4));
    } else {
        put(text.substr(0, 10));
    }
    if (withTime && text.size() >= 19 && (text[10] == ' ' || text[10] == 'T')) {
        *at++ = ' ';
        put(text.substr(11, 8));
    }
    return std::string_view(buf, static_cast<size_t>(at - buf));
}

}  // namespace

std::string CsvAmount(double value, const CsvForm& form) {
    char buf[kAmountBuffer];
    return std::string(FormatAmount(buf, value, form));
}

std::string CsvDate(std::string_view text, bool withTime, const CsvForm& form) {
    char buf[32];
    const auto formatted = FormatDate(buf, text, withTime, form);
    return std::string(formatted ? *formatted : text);
}

void AppendCsvAmount(std::string& out, double value, const CsvForm& form) {
    char buf[kAmountBuffer];
    AppendCsvField(out, FormatAmount(buf, value, form), form.separator);
}

void AppendCsvDate(std::string& out, std::string_view text, bool withTime, const CsvForm& form) {
    char buf[32];
    const auto formatted = FormatDate(buf, text, withTime, form);
    AppendCsvField(out, formatted ? *formatted : text, form.separator);
}

void AppendCsvText(std::string& out, const std::string& text, char separator) {
    if (!text.empty() && text[0] != '=' && text[0] != '+' && text[0] != '-' && text[0] != '@' && text[0] != '\t' &&
        text[0] != '\r') {
        AppendCsvField(out, text, separator);
        return;
    }
    AppendCsvField(out, CsvText(text), separator);
}

void AppendCsvInteger(std::string& out, int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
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
