/*
 * Parses dates with a cursor that takes one field at a time and gives up with nullopt at the first
 * mismatch, and writes them back digit by digit. ParseIsoDay is the strict check that the day
 * comparisons and the date-time reader both rely on. DayMonthYearToStored stands apart: it
 * rearranges pieces of text without checking that they form a date.
 */
#include "internal/core/date.h"

#include <cstdio>
#include <vector>

namespace orlix::core {
namespace {

// Walks a view without copying it, so the text must outlive the cursor. A read that fails leaves
// the position where it was.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool AtEnd() const { return pos_ == s_.size(); }
    // The '\0' at the end equals no digit, sign or separator, so the readers need no bounds check
    // of their own.
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly n decimal digits.
    std::optional<int> Digits(size_t n) {
        if (s_.size() - pos_ < n) return std::nullopt;
        int v = 0;
        for (size_t i = 0; i < n; ++i) {
            char c = s_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        pos_ += n;
        return v;
    }
    // One to nine digits as nanoseconds; nullopt when there is none.
    std::optional<int> Fraction() {
        // Each digit weighs a tenth of the one before: "25" gives 200000000 + 50000000. A tenth
        // digit stays unread, and the caller's end check then refuses the text.
        int nanos = 0, scale = 100000000;
        size_t start = pos_;
        for (; !AtEnd() && Peek() >= '0' && Peek() <= '9' && pos_ - start < 9; ++pos_, scale /= 10)
            nanos += (Peek() - '0') * scale;
        if (pos_ == start) return std::nullopt;
        return nanos;
    }

private:
    std::string_view s_;
    size_t pos_ = 0;
};

std::optional<Day> MakeDay(int year, int month, int day) {
    Day d{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
          std::chrono::day(static_cast<unsigned>(day))};
    // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!d.ok()) return std::nullopt;
    return d;
}

// The offset "±HH:MM" after the seconds, in minutes east of UTC.
std::optional<int> Offset(Cursor& c) {
    char sign = c.Peek();
    // No sign counts as offset 0 and leaves the cursor alone; "-03:00" gives -180.
    if (sign != '+' && sign != '-') return 0;
    c.Take(sign);
    auto oh = c.Digits(2);
    if (!oh || !c.Take(':')) return std::nullopt;
    auto om = c.Digits(2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    return (sign == '-' ? -1 : 1) * (*oh * 60 + *om);
}

// "HH:MM[:SS[.fraction][offset]]" into `at`.
bool ReadTime(Cursor& c, DateTime& at) {
    auto h = c.Digits(2);
    if (!h || !c.Take(':')) return false;
    auto mi = c.Digits(2);
    if (!mi || *h > 23 || *mi > 59) return false;
    at.hour = *h;
    at.minute = *mi;
    // Without seconds the time ends here, so in "10:30-03:00" the offset stays unread and the
    // caller refuses the text.
    if (!c.Take(':')) return true;
    auto se = c.Digits(2);
    if (!se || *se > 59) return false;
    at.second = *se;
    if (c.Take('.')) {
        auto nanos = c.Fraction();
        if (!nanos) return false;
        at.nanos = *nanos;
    }
    auto offset = Offset(c);
    if (!offset) return false;
    at.offsetMinutes = *offset;
    return true;
}

std::string ZeroFilled(std::string_view text, size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), '0');
    out += text;
    return out;
}

// Neighbouring separators give empty parts, and an empty text gives one empty part, so the result
// has at least one element.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

// A year that is not exactly two digits passes through as it is; "5" ends up as "0005" once the
// caller fills it.
std::string FullYear(std::string_view year) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (year.size() != 2 || !digit(year[0]) || !digit(year[1])) return std::string(year);
    int value = (year[0] - '0') * 10 + (year[1] - '0');
    return (value < 70 ? "20" : "19") + std::string(year);
}

// The value must be 0 to 99, or the characters are no longer digits. IsoDay therefore writes 2027
// as 20 and 27.
void PutTwo(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::optional<Day> ParseIsoDay(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    Cursor c(text);
    auto y = c.Digits(4);
    if (!y || !c.Take('-')) return std::nullopt;
    auto m = c.Digits(2);
    if (!m || !c.Take('-')) return std::nullopt;
    auto d = c.Digits(2);
    if (!d) return std::nullopt;
    return MakeDay(*y, *m, *d);
}

std::string IsoDay(Day day) {
    const int year = static_cast<int>(day.year());
    if (year < 0 || year > 9999) {  // outside the stored forms; written as printf would
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year, static_cast<unsigned>(day.month()),
                      static_cast<unsigned>(day.day()));
        return buf;
    }
    std::string out;
    out.reserve(32);
    PutTwo(out, year / 100);
    PutTwo(out, year % 100);
    out += '-';
    PutTwo(out, static_cast<int>(static_cast<unsigned>(day.month())));
    out += '-';
    PutTwo(out, static_cast<int>(static_cast<unsigned>(day.day())));
    return out;
}

// Goes through a plain day count, which carries over month ends and leap days: 2024-02-28 plus 2
// is 2024-03-01.
Day AddDays(Day day, int days) { return Day{std::chrono::sys_days(day) + std::chrono::days(days)}; }

DayComparison FromDay(std::string_view day) {
    if (ParseIsoDay(day)) return {">=", std::string(day)};
    return {">=", std::string(day) + " 00:00:00"};
}

DayComparison UpToDay(std::string_view day) {
    // For "2024-02-29" the bound is "2024-03-01", which sorts above every text starting with the
    // typed day, whatever time follows.
    if (auto d = ParseIsoDay(day)) return {"<", IsoDay(AddDays(*d, 1))};
    return {"<=", std::string(day) + " 23:59:59"};
}

std::optional<DayComparison> BeforeDay(std::string_view day) {
    if (!ParseIsoDay(day)) return std::nullopt;
    return DayComparison{"<", std::string(day)};
}

std::optional<DateTime> ParseStoredDateTime(std::string_view text) {
    // The "Z" needs no field of its own, since DateTime already starts with offset 0.
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    if (text.size() < 10) return std::nullopt;
    DateTime at;
    auto day = ParseIsoDay(text.substr(0, 10));
    if (!day) return std::nullopt;
    at.day = *day;
    Cursor c(text.substr(10));
    if (c.AtEnd()) return at;
    if (!c.Take(' ') && !c.Take('T')) return std::nullopt;
    if (!ReadTime(c, at) || !c.AtEnd()) return std::nullopt;
    return at;
}

// Written by hand, not with snprintf: every date cell the pages read passes
// through here.
std::string RFC3339(const DateTime& at) {
    std::string out = IsoDay(at.day);
    out += 'T';
    PutTwo(out, at.hour);
    out += ':';
    PutTwo(out, at.minute);
    out += ':';
    PutTwo(out, at.second);
    if (at.nanos) {
        out += '.';
        int nanos = at.nanos, digits = 9;
        // Ends only because nanos is not zero here. 250000000 loses seven zeros, which leaves
        // digits at 2, and the next loop writes "25".
        for (; nanos % 10 == 0; nanos /= 10) --digits;
        for (int scale = 100000000, left = at.nanos; digits-- > 0; scale /= 10) {
            out += static_cast<char>('0' + left / scale);
            left %= scale;
        }
    }
    if (at.offsetMinutes == 0) return out + 'Z';
    // The sign is written apart because PutTwo cannot take negative values: -180 becomes '-' and
    // then "03:00".
    int minutes = at.offsetMinutes < 0 ? -at.offsetMinutes : at.offsetMinutes;
    out += at.offsetMinutes < 0 ? '-' : '+';
    PutTwo(out, minutes / 60);
    out += ':';
    PutTwo(out, minutes % 60);
    return out;
}

// The shortest such text, "1/2/70", has six characters.
std::optional<std::string> DayMonthYearToStored(std::string_view cell) {
    if (cell.size() < 6 || cell.find('/') == std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> pieces;  // runs of blanks count as one separator
    for (auto piece : Split(cell, ' '))
        if (!piece.empty()) pieces.push_back(piece);
    if (pieces.empty()) return std::nullopt;
    auto parts = Split(pieces[0], '/');
    if (parts.size() != 3) return std::nullopt;
    std::string out = ZeroFilled(FullYear(parts[2]), 4) + "-" + ZeroFilled(parts[1], 2) + "-" + ZeroFilled(parts[0], 2);
    if (pieces.size() > 1) {
        out += ' ';
        out += pieces[1];
    }
    return out;
}

}  // namespace orlix::core
