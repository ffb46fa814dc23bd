// Pairing statement lines with ledger entries.
#include <gtest/gtest.h>

#include "internal/bank/chart_rules.h"
#include "internal/bank/matching.h"

namespace orlix::bank {
namespace {

core::Day Jan(unsigned d) { return core::Day{std::chrono::year{2026}, std::chrono::January, std::chrono::day{d}}; }

StatementLine Line(unsigned day, int64_t cents, std::string doc = "") {
    StatementLine l;
    l.date = Jan(day);
    l.amount = core::Money::FromCents(cents);
    l.document = std::move(doc);
    return l;
}

// Entries are pending unless a case says otherwise, since a settled one ranks lower in the
// matching.
LedgerEntry Entry(int64_t codigo, unsigned day, int64_t cents, std::string doc = "", bool pending = true) {
    return {codigo, Jan(day), core::Money::FromCents(cents), std::move(doc), pending};
}

// What one line should get. A suggestion means a single best entry, ties mean equally good ones
// left to the user, and both empty mean that nothing fits or that the entry went to a better line.
struct Want {
    std::optional<int64_t> suggestion;
    std::vector<int64_t> ties;
};

// The cases pin down the rules in turn. The amount must agree to the cent and in sign, and the
// days may differ by at most three: the 17th fits the 20th, the 14th does not fit the 10th. Among
// the entries left, a matching document ("0778" equals "778") or a pending state beats a nearer
// day. Ties are listed by ascending code, so entries given as 7 and 3 come back as {3, 7}.
TEST(MatchLines, Cases) {
    struct Case {
        const char* name;
        std::vector<StatementLine> lines;
        std::vector<LedgerEntry> entries;
        std::vector<Want> want;
    } cases[] = {
        {"exact day and amount", {Line(10, -5000)}, {Entry(1, 10, -5000)}, {{1, {}}}},
        {"three days either side",
         {Line(10, -5000), Line(20, 700)},
         {Entry(1, 13, -5000), Entry(2, 17, 700)},
         {{1, {}}, {2, {}}}},
        {"four days is too far", {Line(10, -5000)}, {Entry(1, 14, -5000)}, {{std::nullopt, {}}}},
        {"one cent off never matches", {Line(10, -5000)}, {Entry(1, 10, -5001)}, {{std::nullopt, {}}}},
        {"a credit never matches a debit", {Line(10, 5000)}, {Entry(1, 10, -5000)}, {{std::nullopt, {}}}},
        {"two equally good entries are a tie",
         {Line(10, -5000)},
         {Entry(7, 11, -5000), Entry(3, 9, -5000)},
         {{std::nullopt, {3, 7}}}},
        {"the nearer day wins", {Line(10, -5000)}, {Entry(7, 12, -5000), Entry(3, 9, -5000)}, {{3, {}}}},
        {"a matching document wins over a nearer day",
         {Line(10, -5000, "0778")},
         {Entry(1, 10, -5000), Entry(2, 12, -5000, "778")},
         {{2, {}}}},
        {"a pending entry wins over a settled one",
         {Line(10, -5000)},
         {Entry(1, 10, -5000, "", false), Entry(2, 11, -5000)},
         {{2, {}}}},
        {"settled entries still match when alone", {Line(10, -5000)}, {Entry(1, 10, -5000, "", false)}, {{1, {}}}},
        {"two lines wanting one entry equally: neither guessed",
         {Line(10, -5000), Line(10, -5000)},
         {Entry(1, 10, -5000)},
         {{std::nullopt, {1}}, {std::nullopt, {1}}}},
        {"the closer line takes the entry, the other is left",
         {Line(8, -5000), Line(10, -5000)},
         {Entry(1, 10, -5000)},
         {{std::nullopt, {}}, {1, {}}}},
        {"a pairing frees the next line from its tie",
         {Line(10, -5000, "55"), Line(10, -5000)},
         {Entry(1, 10, -5000, "55"), Entry(2, 11, -5000)},
         {{1, {}}, {2, {}}}},
        {"two equal lines and two equal entries stay a tie",
         {Line(10, -100), Line(10, -100)},
         {Entry(4, 10, -100), Entry(5, 10, -100)},
         {{std::nullopt, {4, 5}}, {std::nullopt, {4, 5}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = MatchLines(c.lines, c.entries);
        // Fatal on purpose, because the loop below indexes both lists with the same i.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].suggestion, c.want[i].suggestion);
            EXPECT_EQ(got[i].ties, c.want[i].ties);
        }
    }
}

TEST(SuggestChartLine, LongestRuleFoundIgnoringCase) {
    // "tarifa pix enviado" contains both "tarifa" and "TARIFA PIX"; the longer text wins and gives
    // 11, whatever the order of the rules. The third rule checks that case is ignored for accented
    // letters too, as "elétrica" must be found in "ELÉTRICA".
    std::vector<ChartRule> rules = {
        {1, "tarifa", 10}, {2, "TARIFA PIX", 11}, {3, "energia elétrica", 12}, {4, " ", 13}};
    struct Case {
        const char* description;
        std::optional<int64_t> want;
    } cases[] = {
        {"Tarifa bancária", 10},
        {"tarifa pix enviado", 11},
        {"CONTA ENERGIA ELÉTRICA JAN", 12},
        {"Depósito", std::nullopt},
    };
    // The description is traced because a failure would otherwise show just two optional numbers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(SuggestChartLine(c.description, rules), c.want);
    }
}

}  // namespace
}  // namespace orlix::bank
