/*
 * Checks the folding that makes searches ignore case and accents, first on plain strings and then
 * through the SQL conditions built on it. The second part stores eight histories in a real
 * database and counts the rows each condition selects.
 */
#include <gtest/gtest.h>

#include "internal/db/init.h"
#include "internal/db/search_text.h"
#include "tests/support/temp_dir.h"

namespace orlix::db {
namespace {

TEST(FoldText, CaseAndAccentsOfPortugueseAndSpanish) {
    EXPECT_EQ(FoldText("ELÉTRICA elétrica Eletrica"), "eletrica eletrica eletrica");
    EXPECT_EQ(FoldText("ÀÁÂÃÄ çÇ ÑñÜü ÍÓÚ õ"), "aaaaa cc nnuu iou o");
    EXPECT_EQ(FoldText("50% _x_ ß € 日本"), "50% _x_ ß € 日本");  // no letter of ours: unchanged
}

// The same rule, run by SQLite on a real database: which histories each
// search finds.
TEST(ContainsText, FindsTheSameEntriesWhateverTheCaseAndAccents) {
    testing::TempDir dir;
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    auto& d = **db;
    ASSERT_TRUE(d.Exec("DELETE FROM fluxo"));
    // The pairs "50%" and "500", "a_b" and "axb" differ just where an unescaped LIKE wildcard
    // would match both. The nullptr becomes a NULL history.
    const char* histories[] = {"Conta ELÉTRICA", "conta eletrica", "Energia elétrica", "Desconto 50%",
                               "Desconto 500", "a_b", "axb", nullptr};
    int64_t code = 1;
    for (const char* h : histories) {
        Arg value = h ? Arg(std::string(h)) : Arg(nullptr);
        ASSERT_TRUE(d.Exec("INSERT INTO fluxo (codigofluxo, historico) VALUES (?, ?)", {code++, value}));
    }
    // found is a number of rows. The negated search expects 5: eight rows less the three with
    // "eletrica". A plain NOT would give 4, because a comparison with NULL is NULL and drops the
    // row.
    struct Case {
        const char* search;
        bool negate;
        int64_t found;
    } cases[] = {
        {"ELÉTRICA", false, 3}, {"eletrica", false, 3}, {"elétrica", false, 3}, {"Elétrica", false, 3},
        {"50%", false, 1},      {"a_b", false, 1},      {"%", false, 1},        {"_", false, 1},
        {"eletrica", true, 5},  // NULL counts as not containing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.search) + (c.negate ? " (not)" : ""));
        auto cond = ContainsText("historico", c.search, c.negate);
        auto n = d.QueryInt("SELECT COUNT(*) FROM fluxo WHERE " + cond.sql, {cond.arg});
        ASSERT_TRUE(n) << n.error().message;
        EXPECT_EQ(*n, c.found);
    }
    // Equality folds too but needs the whole text: the first two histories match, "Energia
    // elétrica" does not.
    auto eq = EqualsText("historico", "CONTA elétrica");
    EXPECT_EQ(*d.QueryInt("SELECT COUNT(*) FROM fluxo WHERE " + eq.sql, {eq.arg}), 2);
}

}  // namespace
}  // namespace orlix::db
