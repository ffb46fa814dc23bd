/*
 * Checks how a total is split into parts and how the date at each index of a schedule is found.
 * Splits must add up to the original cent, with the first part taking what does not divide. Dates
 * are counted from the start by index, not from the previous date, so a short month does not shift
 * the later ones. IntervalWord and ParseInterval must stay inverse to each other.
 */
#include "internal/core/schedule.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::core {
namespace {

Day D(const char* iso) { return *ParseIsoDay(iso); }

TEST(Schedule, SplitAddsUpAndGivesTheRemainderToTheFirst) {
    // 200 in 7 is 28 each with 4 over, so the first is 32. The remainder keeps the sign of the
    // total: -10000 in 3 gives -3333 with -1 over, so -3334 comes first. Fewer cents than parts
    // leaves zeros after the first.
    struct Case {
        int64_t cents;
        int parts;
        int64_t first, rest;
    } cases[] = {
        {10000, 3, 3334, 3333},           {10000, 4, 2500, 2500},    {1, 2, 1, 0},       {100, 360, 100, 0},
        {123456789, 360, 343124, 342935}, {-10000, 3, -3334, -3333}, {999, 1, 999, 999}, {200, 7, 32, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cents) + " in " + std::to_string(c.parts));
        auto parts = SplitTotal(Money::FromCents(c.cents), c.parts);
        ASSERT_EQ(parts.size(), static_cast<size_t>(c.parts));
        EXPECT_EQ(parts.front().Cents(), c.first);
        Money sum;
        for (size_t i = 0; i < parts.size(); ++i) {
            sum += parts[i];
            if (i > 0) EXPECT_EQ(parts[i].Cents(), c.rest);
        }
        EXPECT_EQ(sum.Cents(), c.cents);
    }
}

TEST(Schedule, EverySplitFromOneTo360AddsUpToTheCent) {
    for (int parts = 1; parts <= 360; ++parts) {
        for (int64_t cents : {1LL, 99LL, 100000LL, 9999999999LL}) {
            Money sum;
            for (Money m : SplitTotal(Money::FromCents(cents), parts)) sum += m;
            ASSERT_EQ(sum.Cents(), cents) << parts;
        }
    }
}

TEST(Schedule, MonthlyKeepsTheDayOrFallsBackToTheMonthsLast) {
    // 2027-01-31 falls back to 02-28 at index 1 and is on the 31st again at index 2. Index 0 is
    // the start itself.
    struct Case {
        const char* start;
        int index;
        const char* want;
    } cases[] = {
        {"2027-01-31", 1, "2027-02-28"},  {"2027-01-31", 2, "2027-03-31"}, {"2028-01-31", 1, "2028-02-29"},
        {"2027-01-30", 1, "2027-02-28"},  {"2027-01-29", 1, "2027-02-28"}, {"2028-01-29", 1, "2028-02-29"},
        {"2027-03-31", 1, "2027-04-30"},  {"2027-12-15", 1, "2028-01-15"}, {"2027-11-30", 3, "2028-02-29"},
        {"2027-12-31", 2, "2028-02-29"},  {"2099-12-31", 2, "2100-02-28"}, {"2027-05-10", 0, "2027-05-10"},
        {"2027-01-31", 12, "2028-01-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " +" + std::to_string(c.index));
        EXPECT_EQ(IsoDay(NthDate(D(c.start), {Interval::Monthly}, c.index)), c.want);
    }
}

TEST(Schedule, OtherIntervals) {
    // Biweekly is 14 days, so 17 December moves to the 31st. Days with a count of 0 moves as if it
    // were 1: index 2 gives 19 December.
    struct Case {
        Step step;
        int index;
        const char* want;
    } cases[] = {
        {{Interval::Biweekly}, 1, "2027-12-31"}, {{Interval::Weekly}, 3, "2028-01-07"},
        {{Interval::Days, 10}, 2, "2028-01-06"}, {{Interval::Days, 0}, 2, "2027-12-19"},
        {{Interval::Yearly}, 1, "2028-12-17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(IntervalWord(c.step.interval)));
        EXPECT_EQ(IsoDay(NthDate(D("2027-12-17"), c.step, c.index)), c.want);
    }
    EXPECT_EQ(IsoDay(NthDate(D("2028-02-29"), {Interval::Yearly}, 1)), "2029-02-28");
    EXPECT_EQ(IsoDay(NthDate(D("2028-02-29"), {Interval::Yearly}, 4)), "2032-02-29");
}

TEST(Schedule, IntervalWordsReadBack) {
    // A new interval has to be added to this list by hand to be covered.
    for (auto i : {Interval::Monthly, Interval::Biweekly, Interval::Weekly, Interval::Days, Interval::Yearly})
        EXPECT_EQ(ParseInterval(IntervalWord(i)), i);
    EXPECT_FALSE(ParseInterval("Mensal"));
    EXPECT_FALSE(ParseInterval(""));
}

}  // namespace
}  // namespace orlix::core
