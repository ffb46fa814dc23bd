/*
 * Pins the text forms of dates: strict ISO days, stored date-times, old day/month/year cells and
 * the string bounds used to select a day. The parsers give an empty result for what they refuse,
 * and what they accept is compared as text. The bounds rely on ISO text sorting in date order,
 * since they compare strings and never parse the stored value.
 */
#include "internal/core/date.h"

#include <gtest/gtest.h>

namespace orlix::core {
namespace {

// The text must be zero-padded, with no space around it, and name a day that exists. The years
// 1900 and 2000 cover the century rule: only the one divisible by 400 has a 29 February.
TEST(Date, IsoDayIsStrict) {
    struct Case {
        const char* text;
        const char* want;  // nullptr: refused
    } cases[] = {
        {"2024-02-29", "2024-02-29"}, {"2000-02-29", "2000-02-29"},
        {"0001-01-01", "0001-01-01"}, {"2023-02-29", nullptr},
        {"1900-02-29", nullptr},      {"2024-13-01", nullptr},
        {"2024-00-10", nullptr},      {"2024-04-31", nullptr},
        {"2024-4-01", nullptr},       {"2024-04-01 ", nullptr},
        {" 2024-04-01", nullptr},     {"2024/04/01", nullptr},
        {"01/04/2024", nullptr},      {"", nullptr},
        {"2024-0a-01", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto day = ParseIsoDay(c.text);
        ASSERT_EQ(day.has_value(), c.want != nullptr);
        if (day) EXPECT_EQ(IsoDay(*day), c.want);
    }
}

TEST(Date, AddDaysCrossesMonthsYearsAndLeapDays) {
    struct Case {
        const char* from;
        int days;
        const char* want;
    } cases[] = {
        {"2024-01-01", -1, "2023-12-31"}, {"2024-03-01", -1, "2024-02-29"}, {"1900-03-01", -1, "1900-02-28"},
        {"2024-12-31", 1, "2025-01-01"},  {"2024-05-10", -7, "2024-05-03"}, {"2024-05-10", 0, "2024-05-10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + std::string(" ") + std::to_string(c.days));
        // AddDays takes a parsed day, so each from has to be a valid ISO day: the optional is
        // dereferenced directly.
        EXPECT_EQ(IsoDay(AddDays(*ParseIsoDay(c.from), c.days)), c.want);
    }
}

// Every stored form read back, and written in the one form the program's
// readers of dates expect.
TEST(Date, StoredDateTimeToRFC3339) {
    // Missing parts of the time become zero and a missing offset becomes Z. An offset is kept, not
    // converted, except that +00:00 is written Z. Fractions take up to nine digits and lose
    // trailing zeros, so .250 gives .25 and .000 disappears. An offset needs seconds before it,
    // which is why 08:30+03:00 is refused.
    struct Case {
        const char* stored;
        const char* want;  // nullptr: not a stored date
    } cases[] = {
        {"2027-01-10 00:00:00", "2027-01-10T00:00:00Z"},
        {"2027-01-10", "2027-01-10T00:00:00Z"},
        {"2027-01-10Z", "2027-01-10T00:00:00Z"},
        {"2027-01-10T08:30:15", "2027-01-10T08:30:15Z"},
        {"2027-01-10 08:30", "2027-01-10T08:30:00Z"},
        {"2027-01-10 08:30:15.250", "2027-01-10T08:30:15.25Z"},
        {"2027-01-10 08:30:15.000", "2027-01-10T08:30:15Z"},
        {"2027-01-10 08:30:15.123456789", "2027-01-10T08:30:15.123456789Z"},
        {"2027-01-10 08:30:15.000000001", "2027-01-10T08:30:15.000000001Z"},
        {"2027-01-10 08:30:15-03:00", "2027-01-10T08:30:15-03:00"},
        {"2027-01-10 08:30:15.5+05:30", "2027-01-10T08:30:15.5+05:30"},
        {"2027-01-10 08:30:15+00:00", "2027-01-10T08:30:15Z"},
        {"2027-01-10T08:30:15Z", "2027-01-10T08:30:15Z"},
        {"2027-01-10 23:59:59", "2027-01-10T23:59:59Z"},
        {"2027-01-10 08:30:15.1234567890", nullptr},
        {"2027-01-10 08:30:15.", nullptr},
        {"2027-01-10 08:30+03:00", nullptr},
        {"2027-01-10 08:30:15+24:00", nullptr},
        {"2027-01-10 08:30:15+03", nullptr},
        {"2027-01-10 24:00:00", nullptr},
        {"2027-01-10 08:60:00", nullptr},
        {"2027-01-10 08:30:60", nullptr},
        {"2027-01-10 8:30", nullptr},
        {"2027-01-10  08:30", nullptr},
        {"2027-01-10x", nullptr},
        {"2023-02-29", nullptr},
        {"13/07/2026", nullptr},
        {"", nullptr},
        {"Z", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto at = ParseStoredDateTime(c.stored);
        ASSERT_EQ(at.has_value(), c.want != nullptr);
        if (at) EXPECT_EQ(RFC3339(*at), c.want);
    }
}

TEST(Date, LegacyDayMonthYear) {
    // Two-digit years turn at 70: 70 is 1970 and 69 is 2069. A one-digit year is refused. The time
    // is carried over as text after a single space, with no zone or seconds added.
    struct Case {
        const char* cell;
        const char* want;  // nullptr: not that shape
    } cases[] = {
        {"05/03/2024", "2024-03-05"},
        {"5/3/24", "2024-03-05"},
        {"1/2/70", "1970-02-01"},
        {"1/2/69", "2069-02-01"},
        {"05/03/2024 14:30", "2024-03-05 14:30"},
        {"5/3/24  14:30:00", "2024-03-05 14:30:00"},
        {"31/02/2024", "2024-02-31"},  // moved, not checked
        {"1/2/7", nullptr},
        {"2024-03-05", nullptr},
        {"05-03-2024", nullptr},
        {"05/03/2024/1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        auto got = DayMonthYearToStored(c.cell);
        ASSERT_EQ(got.has_value(), c.want != nullptr);
        if (got) EXPECT_EQ(*got, c.want);
    }
}

// Every stored form of a day must fall inside the comparisons that bound
// it, and no text of the neighbouring days.
TEST(Date, DayComparisonsHoldEveryStoredFormOfTheDay) {
    // Applies a bound by comparing text byte by byte, as SQLite does with its default collation.
    // An operator outside the three is reported as a test failure, not passed off as a plain
    // false.
    auto holds = [](const DayComparison& c, const std::string& text) {
        if (c.op == ">=") return text >= c.value;
        if (c.op == "<") return text < c.value;
        if (c.op == "<=") return text <= c.value;
        ADD_FAILURE() << c.op;
        return false;
    };
    // The T and fraction forms decide the upper bound: T sorts after a space, so
    // 2024-02-29T10:00:00 is greater than 2024-02-29 23:59:59. A bound at that second would lose
    // it, while "less than 2024-03-01" holds every form listed.
    const std::string forms[] = {"",           " 00:00:00",      "T10:00:00", " 23:59:59", " 23:59:59.999",
                                 "T23:59:59Z", " 23:59:59-03:00"};
    struct Case {
        const char* day;
        const char* before;
        const char* after;
    } cases[] = {{"2024-02-29", "2024-02-28", "2024-03-01"}, {"2023-12-31", "2023-12-30", "2024-01-01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        for (const auto& form : forms) {
            SCOPED_TRACE("'" + form + "'");
            EXPECT_TRUE(holds(FromDay(c.day), c.day + form));
            EXPECT_TRUE(holds(UpToDay(c.day), c.day + form));
            EXPECT_FALSE(holds(*BeforeDay(c.day), c.day + form));
            EXPECT_TRUE(holds(*BeforeDay(c.day), c.before + form));
            EXPECT_FALSE(holds(FromDay(c.day), c.before + form));
            EXPECT_FALSE(holds(UpToDay(c.day), c.after + form));
        }
    }
    // What is no day is compared as typed, with the day's first or last second.
    EXPECT_EQ(FromDay("31/01/2024").value, "31/01/2024 00:00:00");
    EXPECT_EQ(UpToDay("2024-1-31").op, "<=");
    EXPECT_EQ(UpToDay("2024-1-31").value, "2024-1-31 23:59:59");
    // BeforeDay has no such fallback: a day that does not exist gives no comparison at all.
    EXPECT_FALSE(BeforeDay("2023-02-29").has_value());
}

}  // namespace
}  // namespace orlix::core
