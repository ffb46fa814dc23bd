/*
 * Checks the CSV formatting functions against independent references, for the Portuguese and
 * English forms. Amounts are compared with what printf gives, over hand-picked values and a large
 * repeatable random set. Dates and texts are compared between two routes to the same output: the
 * Append functions that write straight into a buffer, and the plain functions followed by
 * AppendCsvField.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "internal/i18n/csv_form.h"

namespace orlix::i18n {
namespace {

// The buffer must hold the longest case: 1e300 prints 301 digits before the point and two after,
// 304 characters in all.
std::string Printf2(double v) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Amounts are written as "%.2f" always wrote them: files exported before
// must still compare equal, and halves must round the way printf rounds
// the stored binary value (2.675 is 2.67499…, written "2.67").
TEST(CsvAmount, TwoDecimalsAsPrintfWritesThem) {
    const CsvForm en = CsvFormFor("en"), pt = CsvFormFor("pt");
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.005,
                                  0.015,
                                  1.005,
                                  2.675,
                                  -2.675,
                                  1e15 + 0.125,
                                  123456789.995,
                                  -0.004,
                                  1e300,
                                  -1e-300,
                                  99.999,
                                  0.1,
                                  0.7,
                                  1234.5,
                                  std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    // The fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        // Whole cents, half cents and arbitrary doubles of every size.
        const double cents = static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000);
        // The cents run from -1000000000 to 1000000000, so these amounts lie between -10000000.00
        // and 10000000.00.
        values.push_back(cents / 100.0);
        values.push_back((cents + 0.5) / 100.0);
        // A whole number below 1000000 is scaled by a power of two from -40 to 39, which reaches
        // tiny fractions as well as values above 1e17.
        values.push_back(std::ldexp(static_cast<double>(rng() % 1000000), static_cast<int>(rng() % 80) - 40));
    }
    for (double v : values) {
        SCOPED_TRACE(v);
        const std::string expected = Printf2(v);
        ASSERT_EQ(CsvAmount(v, en), expected);
        std::string withComma = expected;
        for (char& c : withComma)
            if (c == '.') c = ',';
        // Only the decimal mark may differ between the languages. Infinity and NaN contain no
        // point, so they must read the same in both.
        ASSERT_EQ(CsvAmount(v, pt), withComma);
        // Starting from "x" shows that the function adds to the buffer and leaves earlier content
        // alone.
        std::string appended = "x";
        AppendCsvAmount(appended, v, pt);
        ASSERT_EQ(appended, "x" + withComma);
    }
}

// The appending writers put down exactly what the field functions give,
// quoted as AppendCsvField quotes it.
TEST(CsvFields, AppendingEqualsFormattingThenQuoting) {
    // The list mixes formula-like beginnings, semicolons, commas, quotes and a leading blank with
    // real dates and near misses such as 2024-3-1. Both routes get every text, so they must also
    // agree on what is not a date.
    const char* texts[] = {"",
                           "Aluguel",
                           "=SUM(A1)",
                           "-5",
                           "+x",
                           "@a",
                           "\tx",
                           "a;b",
                           "a,b",
                           "\"q\"",
                           " lead",
                           "2024-03-01",
                           "2024-03-01 10:20:30",
                           "2024-03-01T10:20:30.5-03:00",
                           "2024-3-1",
                           "2024-03-01 1;:00:00x",
                           "24-03-01"};
    for (const char* lang : {"pt", "en"}) {
        const CsvForm form = CsvFormFor(lang);
        for (const char* t : texts) {
            SCOPED_TRACE(std::string(lang) + " / " + t);
            for (bool withTime : {false, true}) {
                std::string expected, got;
                AppendCsvField(expected, CsvDate(t, withTime, form), form.separator);
                AppendCsvDate(got, t, withTime, form);
                EXPECT_EQ(got, expected);
            }
            std::string expected, got;
            AppendCsvField(expected, CsvText(t), form.separator);
            AppendCsvText(got, t, form.separator);
            EXPECT_EQ(got, expected);
        }
    }
    // The loop above would pass if both routes shared a mistake, so these lines fix the actual
    // output.
    EXPECT_EQ(CsvDate("2024-03-01 10:20:30", true, CsvFormFor("pt")), "01/03/2024 10:20:30");
    EXPECT_EQ(CsvDate("2024-03-01T10:20:30Z", false, CsvFormFor("en")), "2024-03-01");
    std::string n;
    // The lowest int64_t has no positive counterpart, so a writer that simply negated it would
    // overflow.
    AppendCsvInteger(n, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(n, std::to_string(std::numeric_limits<int64_t>::min()));
}

}  // namespace
}  // namespace orlix::i18n
