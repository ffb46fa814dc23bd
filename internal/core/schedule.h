#pragma once
// Entries that repeat: the dates of a series (installments of one purchase,
// a recurring rent) and the split of a total among its parts. Installments
// and recurrences both read their calendar from here, so "monthly" means the
// same thing on every screen.
#include <optional>
#include <string_view>
#include <vector>

#include "internal/core/date.h"
#include "internal/core/money.h"

namespace orlix::core {

enum class Interval { Monthly, Biweekly, Weekly, Days, Yearly };

// The form's word for an interval ("mensal", "quinzenal", "semanal", "dias",
// "anual") and back; nullopt for any other word.
std::optional<Interval> ParseInterval(std::string_view word);
std::string_view IntervalWord(Interval interval);

// `everyDays` is read only for Interval::Days and must then be at least 1.
struct Step {
    Interval interval = Interval::Monthly;
    int everyDays = 0;
};

// The date of the `index`-th occurrence (0 is `start` itself). Months and
// years are counted from the start, not from the previous date, so the day of
// the month is kept wherever it exists: 31 January, 28/29 February, 31 March.
Day NthDate(Day start, Step step, int index);

// `total` divided into `parts` (at least 1) amounts that add up to it
// exactly; the cents left over go to the first part (100.00 in 3 is 33.34,
// 33.33, 33.33). A negative total is split as its absolute value, negated.
std::vector<Money> SplitTotal(Money total, int parts);

}  // namespace orlix::core
