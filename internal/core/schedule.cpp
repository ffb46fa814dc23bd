/*
 * Works out the dates of a repeating entry and the amounts of its parts. One table, kWords,
 * translates between the form's words and Interval in both directions. NthDate takes each date
 * straight from the start, by calendar months or by a count of days, while SplitTotal works apart
 * from it in whole cents.
 */
#include "internal/core/schedule.h"

#include <array>
#include <chrono>
#include <utility>

namespace orlix::core {
namespace {

constexpr std::array<std::pair<std::string_view, Interval>, 5> kWords = {{
    {"mensal", Interval::Monthly},
    {"quinzenal", Interval::Biweekly},
    {"semanal", Interval::Weekly},
    {"dias", Interval::Days},
    {"anual", Interval::Yearly},
}};

// `months` after `start`, on the same day or, when that month is shorter, on
// its last day.
Day AddMonthsClamped(Day start, int months) {
    using namespace std::chrono;
    year_month ym = year_month{start.year(), start.month()} + std::chrono::months(months);
    // 31 January 2023 plus one month lands in February 2023, whose last day is 28, so the result
    // is the 28th.
    day last = year_month_day_last{ym.year(), month_day_last{ym.month()}}.day();
    return Day{ym.year(), ym.month(), start.day() < last ? start.day() : last};
}

}  // namespace

std::optional<Interval> ParseInterval(std::string_view word) {
    for (const auto& [w, interval] : kWords)
        if (w == word) return interval;
    return std::nullopt;
}

std::string_view IntervalWord(Interval interval) {
    for (const auto& [w, i] : kWords)
        if (i == interval) return w;
    return kWords[0].first;
}

Day NthDate(Day start, Step step, int index) {
    switch (step.interval) {
        case Interval::Monthly: return AddMonthsClamped(start, index);
        case Interval::Yearly: return AddMonthsClamped(start, 12 * index);
        case Interval::Biweekly: return AddDays(start, 14 * index);
        case Interval::Weekly: return AddDays(start, 7 * index);
        // A step below 1 counts as 1; with 0 every occurrence would fall on the start date.
        case Interval::Days: return AddDays(start, (step.everyDays < 1 ? 1 : step.everyDays) * index);
    }
    return start;
}

std::vector<Money> SplitTotal(Money total, int parts) {
    if (parts < 1) parts = 1;
    const bool negative = total.IsNegative();
    const int64_t cents = total.Abs().Cents();
    // For -1000 cents in 3 parts, each is 333 and the remainder 1, giving -334, -333 and -333.
    // With fewer cents than parts, each is 0 and the first part carries the whole total.
    const int64_t each = cents / parts;
    std::vector<Money> out(static_cast<size_t>(parts), Money::FromCents(negative ? -each : each));
    const int64_t first = each + cents % parts;
    out.front() = Money::FromCents(negative ? -first : first);
    return out;
}

}  // namespace orlix::core
