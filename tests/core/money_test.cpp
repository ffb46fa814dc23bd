/*
 * Checks that money is held as whole cents, so sums and comparisons are exact, and that a stored
 * double becomes cents by the same rounding in C++ and in SQL. The SQL part opens a fresh database
 * and lets SQLite evaluate the generated expressions, with FromStored as the yardstick. A change
 * to either rounding has to be made in both.
 */
#include "internal/core/money.h"

#include <gtest/gtest.h>

#include <string>

#include "internal/db/init.h"
#include "tests/support/temp_dir.h"

namespace orlix::core {
namespace {

TEST(Money, FromStoredRoundsToTheNearestCentHalfAwayFromZero) {
    // 0.125 is exact in binary and shows the half going away from zero, to 13 and -13. The double
    // for 2.675 lies just below that figure and must still give 268.
    struct Case {
        double stored;
        int64_t cents;
    } cases[] = {
        {0, 0},        {0.1, 10},    {0.29, 29}, {1234.56, 123456}, {-1234.56, -123456},      {0.125, 13},
        {-0.125, -13}, {2.675, 268}, {0.004, 0}, {-0.004, 0},       {1e13, 1000000000000000}, {0.1 + 0.2, 30},
        {19.99, 1999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored));
        EXPECT_EQ(Money::FromStored(c.stored).Cents(), c.cents);
        EXPECT_EQ(Money::FromStored(Money::FromCents(c.cents).ToStored()).Cents(), c.cents);
    }
}

TEST(Money, ArithmeticAndOrderAreExact) {
    Money total;
    for (int i = 0; i < 1000000; ++i) total += Money::FromStored(0.1);
    EXPECT_EQ(total, Money::FromCents(10000000));
    EXPECT_EQ(total.ToStored(), 100000.0);

    const Money in = Money::FromStored(10.10), out = Money::FromStored(20.20);
    EXPECT_EQ((in - out).Cents(), -1010);
    EXPECT_EQ(-(in - out), out - in);
    EXPECT_TRUE((in - out).IsNegative());
    EXPECT_EQ((in - out).Abs(), Money::FromCents(1010));
    EXPECT_LT(in, out);
    EXPECT_GT(Money(), in - out);
}

// The SQL form rounds exactly as FromStored does, and its sum is an exact
// integer however many rows it adds.
TEST(Money, SqlCentsAgreesWithFromStored) {
    testing::TempDir dir;
    auto db = db::InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    auto& d = **db;
    const double figures[] = {0.1, 0.125, -0.125, 2.675, 1234.56, -0.004, 1e13, 19.99};
    for (double f : figures) {
        SCOPED_TRACE(std::to_string(f));
        int64_t cents = 0;
        // One value is bound, so the expression may use its placeholder only once.
        ASSERT_TRUE(d.Query("SELECT " + SqlCents("?"), {f}, [&](const db::Row& r) {
            cents = r.Int(0);
            return Ok();
        }));
        EXPECT_EQ(cents, Money::FromStored(f).Cents());
    }

    ASSERT_TRUE(d.Exec("CREATE TABLE t (v REAL)"));
    ASSERT_TRUE(
        d.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
               "INSERT INTO t SELECT 0.1 FROM n"));
    // The 100000 rows of 0.1 are 10 cents each, 1000000 in all; adding the doubles before rounding
    // could drift.
    int64_t cents = -1;
    ASSERT_TRUE(d.Query("SELECT " + SqlCentsSum("v") + " FROM t", {}, [&](const db::Row& r) {
        cents = r.Int(0);
        return Ok();
    }));
    EXPECT_EQ(cents, 1000000);
}

}  // namespace
}  // namespace orlix::core
