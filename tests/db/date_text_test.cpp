/*
 * Checks how stored date text is turned into RFC3339 when rows are read. The first test calls the
 * conversion alone; the second goes through Query on a real database, where the result also
 * depends on how the column is selected. Text the conversion refuses is handed over as it stands,
 * so values in other forms stay readable.
 */
#include "internal/db/date_text.h"

#include <gtest/gtest.h>

#include "internal/db/init.h"
#include "tests/support/temp_dir.h"

namespace orlix::db {
namespace {

TEST(StoredDateToRFC3339, Forms) {
    struct Case {
        const char* stored;
        const char* want;  // nullptr: handed over unchanged
    } cases[] = {
        {"2027-01-10 00:00:00", "2027-01-10T00:00:00Z"},
        {"2027-01-10", "2027-01-10T00:00:00Z"},
        {"2027-01-10T08:30:15", "2027-01-10T08:30:15Z"},
        {"2027-01-10 08:30", "2027-01-10T08:30:00Z"},
        {"2027-01-10 08:30:15.250", "2027-01-10T08:30:15.25Z"},
        {"2027-01-10 08:30:15.000", "2027-01-10T08:30:15Z"},
        {"2027-01-10 08:30:15-03:00", "2027-01-10T08:30:15-03:00"},
        {"2027-01-10 08:30:15.5+05:30", "2027-01-10T08:30:15.5+05:30"},
        {"2027-01-10 08:30:15+00:00", "2027-01-10T08:30:15Z"},
        {"2027-01-10T08:30:15Z", "2027-01-10T08:30:15Z"},
        {"2024-02-29", "2024-02-29T00:00:00Z"},
        {"2023-02-29", nullptr},
        {"13/07/2026", nullptr},
        {"2026-13-01", nullptr},
        {"2026-07-13 25:00:00", nullptr},
        {"2026-07-13 10", nullptr},
        {"", nullptr},
        {"hoje", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto got = StoredDateToRFC3339(c.stored);
        // An empty result tells the caller to keep the stored text, so a refusal is no error.
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.want);
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
}

// The rule applies only to columns read directly; expressions keep the text.
TEST(DateReadRule, DirectColumnVersusExpression) {
    testing::TempDir dir;
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    auto& d = **db;
    // One row for three outcomes: a stored form that is rewritten, a day/month/year text that is
    // not, and a NULL.
    ASSERT_TRUE(d.Exec("INSERT INTO fluxo (codigofluxo, datamovimento, dataocorrencia, datacadastro) VALUES "
                       "(900, '2026-07-13 00:00:00', '13/07/2026', NULL)"));
    // An alias or a subquery that merely passes the column on still counts as a direct read, while
    // COALESCE makes an expression and keeps the form with the space. NULL reads as empty text
    // with IsNull true.
    struct Case {
        const char* select;
        const char* want;
        bool null;
    } cases[] = {
        {"SELECT datamovimento FROM fluxo WHERE codigofluxo = 900", "2026-07-13T00:00:00Z", false},
        {"SELECT f.datamovimento AS dm FROM fluxo f WHERE codigofluxo = 900", "2026-07-13T00:00:00Z", false},
        {"SELECT dm FROM (SELECT datamovimento AS dm FROM fluxo WHERE codigofluxo = 900)", "2026-07-13T00:00:00Z",
         false},
        {"SELECT COALESCE(datamovimento, '') FROM fluxo WHERE codigofluxo = 900", "2026-07-13 00:00:00", false},
        {"SELECT dataocorrencia FROM fluxo WHERE codigofluxo = 900", "13/07/2026", false},
        {"SELECT datacadastro FROM fluxo WHERE codigofluxo = 900", "", true},
        // VARCHAR columns are never rewritten.
        {"SELECT historico FROM (SELECT '2026-07-13 00:00:00' AS historico)", "2026-07-13 00:00:00", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        // The checks sit inside the row callback, so without this flag a query with no rows would
        // pass.
        bool seen = false;
        ASSERT_TRUE(d.Query(c.select, {}, [&](const Row& r) {
            seen = true;
            EXPECT_EQ(r.IsNull(0), c.null);
            EXPECT_EQ(r.Text(0), c.want);
            return Ok();
        }));
        EXPECT_TRUE(seen);
    }
}

}  // namespace
}  // namespace orlix::db
