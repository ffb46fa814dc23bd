#pragma once
// Calendar days and date-times, and the one reader and writer of every form
// the program meets: the typed "YYYY-MM-DD" of the filters, the stored
// "YYYY-MM-DD HH:MM:SS" (and its shorter and longer variants, RFC 3339
// included) and the legacy files' day/month/year.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orlix::core {

using Day = std::chrono::year_month_day;

struct DateTime {
    Day day;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanos = 0;          // fraction of the second
    int offsetMinutes = 0;  // east of UTC
};

// A strictly written, existing "YYYY-MM-DD" day; nullopt for anything else.
std::optional<Day> ParseIsoDay(std::string_view text);
// "YYYY-MM-DD".
std::string IsoDay(Day day);
// The day before, the day after…
Day AddDays(Day day, int days);

// A comparison of a stored date-time column with a typed day, as `column op
// value`. A day's stored texts all start with "YYYY-MM-DD" and may go on in
// any form ("D", "D 10:00:00", "DT10:00:00", "D 10:00:00.5-03:00"), so the
// whole day lies in [D, next day): the first day is compared as ">= D" and
// the last as "< next day". A bound that is no strict day is compared as
// typed, with the day's first or last second.
struct DayComparison {
    std::string op;
    std::string value;
};
// Texts of `day` and later.
DayComparison FromDay(std::string_view day);
// Texts of `day` and earlier.
DayComparison UpToDay(std::string_view day);
// Texts before `day`: the day before, whole, and earlier; nullopt when `day`
// is no strict day.
std::optional<DayComparison> BeforeDay(std::string_view day);

// The stored forms: "YYYY-MM-DD", followed or not by a blank or "T" and
// "HH:MM", ":SS", ".fraction" (up to nine digits) and a "+HH:MM"/"-HH:MM"
// offset (only after the seconds), with or without a final "Z". Every field
// must exist (no 30th of February, no 24 o'clock); nullopt otherwise.
std::optional<DateTime> ParseStoredDateTime(std::string_view text);
// "2027-01-10T08:30:15.25Z" or "…-03:00": the fraction without trailing
// zeros, a zero offset as "Z".
std::string RFC3339(const DateTime& at);

// A legacy cell written day/month/year ("5/3/24", "05/03/2024 14:30") in the
// stored order ("2024-03-05", "2024-03-05 14:30"): the parts are zero-filled,
// two-digit years pivot at 70 (69 is 2069, 70 is 1970) and the text after the
// first run of blanks is kept. The parts are moved, not checked: the import
// stores what the file says. nullopt when the cell has not that shape.
std::optional<std::string> DayMonthYearToStored(std::string_view cell);

}  // namespace orlix::core
