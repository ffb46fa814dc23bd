/*
 * Turns amounts, stored dates and byte counts into display text. Money is first written by one
 * locale-independent routine with a point and two decimals, and the Brazilian style then regroups
 * that text instead of doing arithmetic again. Dates go through a strict parser into a small
 * struct and are printed from it in the order the language wants; text the parser refuses goes
 * back to the caller unchanged. The functions share no mutable state, so calls can come in any
 * order.
 */
#include "internal/i18n/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace orlix::i18n {
namespace {

constexpr std::string_view kEnglish = "en";

// Fixed notation with two decimals, correctly rounded (halves to even) and
// independent of the C locale.
std::string FixedTwoDecimals(double value) {
    char buf[400];  // the largest double has 309 integer digits
    // The error code is not checked because the buffer cannot run out: sign, 309 digits, point and
    // two decimals make 313 characters.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    return std::string(buf, result.ptr);
}

// "1234567" -> "1.234.567".
std::string GroupThousands(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A point goes in where the digits still to come are a multiple of three. With seven
        // digits that is before index 1 and index 4; the test on i keeps a six-digit number from
        // starting with a point.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return out;
}

std::string FormatEnglishCurrency(double value) {
    if (value < 0) return "-$ " + FixedTwoDecimals(-value);
    // A negative zero is no debt: print it without a sign.
    return "$ " + FixedTwoDecimals(value == 0 ? 0.0 : value);
}

std::string FormatBrazilianCurrency(double value) {
    std::string text = FixedTwoDecimals(value == 0 ? 0.0 : value);
    // The sign is taken from the rounded text, not from the value, so -0.001 becomes "-0.00" and
    // then "-0,00". It is cut off before grouping, which would otherwise count it as a digit.
    const bool negative = text.front() == '-';
    std::string_view number(text);
    if (negative) number.remove_prefix(1);
    const auto point = number.find('.');
    return (negative ? "-" : "") + GroupThousands(number.substr(0, point)) + "," +
           std::string(number.substr(point + 1));
}

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Reads exactly `width` decimal digits at text[pos].
std::optional<int> Digits(std::string_view text, std::size_t pos, std::size_t width) {
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table directly, so it must already be 1 to 12.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD" at the start of text, a real calendar day.
std::optional<DateTime> ReadDay(std::string_view text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    if (!year || !month || !day) return std::nullopt;
    // The month range is tested first; the short circuit keeps a month of 0 or 13 away from the
    // table in DaysInMonth. 2023-02-29 is refused here, 2024-02-29 passes.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month))
        return std::nullopt;
    return DateTime{*year, *month, *day};
}

// "HH:MM:SS" at text[11], after the day and its separator.
bool ReadTime(std::string_view text, DateTime& dt) {
    if (text.size() < 19 || text[13] != ':' || text[16] != ':') return false;
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2),
               second = Digits(text, 17, 2);
    if (!hour || !minute || !second) return false;
    if (*hour > 23 || *minute > 59 || *second > 59) return false;
    dt.hour = *hour;
    dt.minute = *minute;
    dt.second = *second;
    return true;
}

// The text after the seconds of the RFC 3339 form: an optional fraction, then "Z".
bool IsFractionThenZ(std::string_view rest) {
    if (rest.starts_with('.')) {
        // The count starts at 1 for the point itself, so a count still at 1 means no digit
        // followed. For ".123Z" it reaches 4 and "Z" is left.
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 1) return false;
        rest.remove_prefix(digits);
    }
    return rest == "Z";
}

// The first of the accepted forms that fits the whole text.
std::optional<DateTime> ParseDate(std::string_view text) {
    auto dt = ReadDay(text);
    if (!dt) return std::nullopt;
    if (text.size() == 10) return dt;
    // Success means at least 19 characters, which makes text[10] and substr(19) below valid.
    if (!ReadTime(text, *dt)) return std::nullopt;
    if (text[10] == ' ' && text.size() == 19) return dt;
    if (text[10] == 'T' && IsFractionThenZ(text.substr(19))) return dt;
    return std::nullopt;
}

}  // namespace

std::string FormatCurrency(std::string_view lang, double value) {
    // Must come before formatting: "inf" and "nan" contain no point for the Brazilian style to
    // split at.
    if (!std::isfinite(value)) return "-";
    return lang == kEnglish ? FormatEnglishCurrency(value) : FormatBrazilianCurrency(value);
}

std::string FormatDate(std::string_view lang, std::string_view date, bool withTime) {
    if (date.empty()) return "-";
    const auto dt = ParseDate(date);
    if (!dt) return std::string(date);
    const bool english = lang == kEnglish;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", english ? dt->month : dt->day,
                  english ? dt->day : dt->month, dt->year);
    std::string out(buf);
    // A bare day leaves hour and minute at their zero defaults, so with withTime it prints
    // "00:00".
    if (withTime) {
        std::snprintf(buf, sizeof buf, " %02d:%02d", dt->hour, dt->minute);
        out += buf;
    }
    return out;
}

std::string FormatByteSize(int64_t bytes) {
    char buf[64];
    if (bytes < 1024)
        std::snprintf(buf, sizeof buf, "%lld B", static_cast<long long>(bytes));
    else if (bytes < 1048576)
        std::snprintf(buf, sizeof buf, "%.2f KB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%.2f MB", static_cast<double>(bytes) / 1048576.0);
    return buf;
}

}  // namespace orlix::i18n
