/*
 * Checks the amount and date formatters against tables of literal inputs and exact expected
 * strings. Each table test loops over its rows, names the row in a trace and uses a non-fatal
 * expectation, so one wrong row does not hide the later ones. The largest amount has a test of its
 * own that compares just the two ends of its very long text. The tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "internal/i18n/format.h"

namespace orlix::i18n {
namespace {

// The sign follows the value, not the rounded text: -0.001 keeps its minus although it prints as
// zero. Rounding comes before grouping, so 999.999 carries to 1000.00 and then gains a dot in
// "es", giving 1.000,00. The English form has no grouping.
TEST(FormatCurrency, Table) {
    struct Case {
        const char* lang;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"en", 0, "$ 0.00"},
        {"pt", 0, "0,00"},
        {"en", 1234.5, "$ 1234.50"},
        {"pt", 1234.5, "1.234,50"},
        {"en", -1234567.891, "-$ 1234567.89"},
        {"pt", -1234567.891, "-1.234.567,89"},
        {"en", 999.999, "$ 1000.00"},
        {"es", 999.999, "1.000,00"},
        {"en", -0.001, "-$ 0.00"},
        {"pt", -0.001, "-0,00"},
        {"es", 1000, "1.000,00"},
        {"en", 1000, "$ 1000.00"},
        // Only "en" exactly selects the English form.
        {"EN", 5, "5,00"},
        {"fr", 5, "5,00"},
        {"", -5, "-5,00"},
        // Grouping at every third digit from the right.
        {"pt", 100, "100,00"},
        {"pt", 999999.99, "999.999,99"},
        {"pt", 1000000, "1.000.000,00"},
        {"pt", -123456789012.34, "-123.456.789.012,34"},
        // Rounding of the exact binary value, halves to even.
        {"pt", 0.125, "0,12"},
        {"pt", 0.375, "0,38"},
        {"en", -0.125, "-$ 0.12"},
        {"pt", 2.675, "2,67"},   // stored just below 2.675
        {"pt", 1.005, "1,00"},   // stored just below 1.005
        {"en", 0.015, "$ 0.01"}, // stored just below 0.015
        // A negative zero is no negative amount.
        {"pt", -0.0, "0,00"},
        {"en", -0.0, "$ 0.00"},
        // Stored data never holds these; they must not print as garbage.
        {"pt", std::numeric_limits<double>::infinity(), "-"},
        {"en", -std::numeric_limits<double>::infinity(), "-"},
        {"pt", std::numeric_limits<double>::quiet_NaN(), "-"},
    };
    for (const auto& c : cases) {
        // std::to_string prints six decimals, so the trace for 2.675 reads 2.675000 and does not
        // reveal the slightly smaller stored value.
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatCurrency(c.lang, c.value), c.expected);
    }
}

TEST(FormatCurrency, LargestAmount) {
    // The largest double is about 1.797e308, which has 309 digits before the decimals. As 309 is a
    // multiple of three, the first group is a full "179" before its dot.
    const std::string text = FormatCurrency("pt", -std::numeric_limits<double>::max());
    EXPECT_EQ(text.substr(0, 5), "-179.");
    // Doubles of this size are whole numbers, so the cents must be zero.
    EXPECT_EQ(text.substr(text.size() - 3), ",00");
}

// Seconds are checked but cut off, not rounded: 23:59:59.123456 prints 23:59. February 29 follows
// the century rule, so 2000 is accepted and 1900 is refused.
TEST(FormatDate, Table) {
    struct Case {
        const char* lang;
        const char* date;
        // False drops a time present in the text; true adds 00:00 to a bare date.
        bool withTime;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "2027-01-10T00:00:00Z", false, "01/10/2027"},
        {"pt", "2027-01-10T00:00:00Z", false, "10/01/2027"},
        {"en", "2026-07-13 14:05:09", true, "07/13/2026 14:05"},
        {"pt", "2026-07-13 14:05:09", true, "13/07/2026 14:05"},
        {"es", "2026-07-13 14:05:09", true, "13/07/2026 14:05"},
        {"EN", "2026-07-13 14:05:09", false, "13/07/2026"},
        {"pt", "2026-07-13", false, "13/07/2026"},
        {"en", "2026-07-13", true, "07/13/2026 00:00"},
        {"pt", "2026-07-13T23:59:59.123456Z", true, "13/07/2026 23:59"},
        {"pt", "0001-01-01T00:00:00Z", false, "01/01/0001"},
        {"pt", "2024-02-29", false, "29/02/2024"},
        {"pt", "2000-02-29", false, "29/02/2000"},
        {"pt", "", true, "-"},
        // Texts that fit none of the forms come back unchanged.
        {"pt", "13/07/2026", false, "13/07/2026"},
        {"pt", "2026-07-13T10:00:00-03:00", true, "2026-07-13T10:00:00-03:00"},
        {"pt", "2026-07-13T10:00:00", true, "2026-07-13T10:00:00"},
        {"pt", "2026-07-13 10:00:00Z", true, "2026-07-13 10:00:00Z"},
        {"pt", "2026-07-13T10:00:00.Z", true, "2026-07-13T10:00:00.Z"},
        {"pt", "2026-07-13 10:00", true, "2026-07-13 10:00"},
        {"pt", "2026-07-13 10:00:00 ", true, "2026-07-13 10:00:00 "},
        {"pt", " 2026-07-13", false, " 2026-07-13"},
        {"pt", "2026-7-13", false, "2026-7-13"},
        {"pt", "2026-07-1x", false, "2026-07-1x"},
        {"pt", "2023-02-29", false, "2023-02-29"},
        {"pt", "1900-02-29", false, "1900-02-29"},
        {"pt", "2026-04-31", false, "2026-04-31"},
        {"pt", "2026-13-01", false, "2026-13-01"},
        {"pt", "2026-00-10", false, "2026-00-10"},
        {"pt", "2026-07-00", false, "2026-07-00"},
        {"pt", "2026-07-13 24:00:00", true, "2026-07-13 24:00:00"},
        {"pt", "2026-07-13 10:60:00", true, "2026-07-13 10:60:00"},
        {"pt", "2026-07-13 10:00:60", true, "2026-07-13 10:00:60"},
    };
    for (const auto& c : cases) {
        // The std::string is needed because two C strings cannot be joined with +.
        SCOPED_TRACE(std::string(c.lang) + " " + c.date);
        EXPECT_EQ(FormatDate(c.lang, c.date, c.withTime), c.expected);
    }
}

}  // namespace
}  // namespace orlix::i18n
