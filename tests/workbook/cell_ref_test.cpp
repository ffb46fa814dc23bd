/*
 * Checks the conversion between cell references such as "AA10" and one-based column and row
 * numbers, in both directions. One table pins down accepted texts, another the refused ones
 * together with the exact error message. A loop over the whole column range then parses what the
 * formatter wrote, so the two must agree.
 */
#include "internal/workbook/cell_ref.h"

#include <gtest/gtest.h>

namespace orlix::xlsx {
namespace {

TEST(CellRef, ParsesReferencesUpToTheGridLimits) {
    struct Case {
        const char* text;
        // Column first, then row: "AA10" is {27, 10}, because AA is 1 * 26 + 1. In the same way ZZ
        // is 26 * 26 + 26 = 702, and AAA follows as 703.
        CellRef expected;
    } cases[] = {
        {"A1", {1, 1}},   {"e7", {5, 7}},       {"Z9", {26, 9}}, {"AA10", {27, 10}},
        {"zz1", {702, 1}}, {"AAA1", {703, 1}}, {"XFD1048576", {kMaxColumn, kMaxRow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto ref = ParseCellRef(c.text);
        ASSERT_TRUE(ref) << ref.error().message;
        EXPECT_EQ(*ref, c.expected);
    }
}

TEST(CellRef, RejectsMalformedAndOutOfGridReferences) {
    for (const char* text : {"A0", "1A", "", "XFE1", "A1048577", "A01", "A", "7", "$A$1", "AAAA1", " A1", "A1 ",
                             "A-1", "A1:B2", "A99999999999", "Ä1"}) {
        SCOPED_TRACE(text);
        auto ref = ParseCellRef(text);
        ASSERT_FALSE(ref);
        EXPECT_EQ(ref.error().message, "referência de célula inválida: \"" + std::string(text) + "\"");
    }
}

TEST(CellRef, EveryColumnNameReadsBackAsItsNumber) {
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(26), "Z");
    EXPECT_EQ(ColumnLetters(27), "AA");
    EXPECT_EQ(ColumnLetters(kMaxColumn), "XFD");
    for (uint32_t column = 1; column <= kMaxColumn; ++column) {
        auto ref = ParseCellRef(FormatCellRef({column, 3}));
        ASSERT_TRUE(ref) << column;
        ASSERT_EQ(ref->column, column);
    }
}

}  // namespace
}  // namespace orlix::xlsx
