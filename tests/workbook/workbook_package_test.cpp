// Package-level behaviour on workbooks written by other producers: calculation
// chains, namespace prefixes and rows or cells without explicit references.
#include <gtest/gtest.h>

#include "internal/workbook/workbook.h"
#include "xlsx_fixtures.h"

namespace orlix::xlsx {
namespace {

using testing::PartOf;
using testing::Saved;
using testing::WithPart;

// Replaces the first occurrence only. If the marker is absent, the test is marked as failed and
// the text is returned unchanged, which avoids calling replace() with an invalid position.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The template with a calculation chain, as spreadsheet programs write one.
std::string TemplateWithCalcChain() {
    // A calculation chain shows up in three places: the workbook's relationships, the content
    // types and the part itself. All three are added, since a package with only some of them would
    // not be consistent. The new entries go in just before each closing tag.
    std::string xlsx = testing::TemplateBytes("programacao.xlsx");
    std::string rels = Replaced(PartOf(xlsx, "xl/_rels/workbook.xml.rels"), "</Relationships>",
                                R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>)");
    std::string types = Replaced(PartOf(xlsx, "[Content_Types].xml"), "</Types>",
                                 R"(<Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>)");
    // WithPart returns the new package, so each result is passed on to the next call; dropping one
    // would lose that change.
    xlsx = WithPart(xlsx, "xl/_rels/workbook.xml.rels", rels);
    xlsx = WithPart(xlsx, "[Content_Types].xml", types);
    return WithPart(xlsx, "xl/calcChain.xml",
                    R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="E9" i="1"/></calcChain>)");
}

TEST(WorkbookPackage, ChangingAWorkbookDropsItsCalculationChain) {
    auto workbook = Workbook::OpenBytes(TemplateWithCalcChain());
    ASSERT_TRUE(workbook) << workbook.error().message;
    ASSERT_TRUE(workbook->SetNumber("ABA 001", "E7", 1));

    std::string saved = Saved(*workbook);
    // The chain must vanish from all three places. A relationship or content type left behind
    // would name a part that is no longer in the package.
    EXPECT_FALSE(testing::HasPart(saved, "xl/calcChain.xml"));
    EXPECT_EQ(PartOf(saved, "xl/_rels/workbook.xml.rels").find("calcChain"), std::string::npos);
    EXPECT_EQ(PartOf(saved, "[Content_Types].xml").find("calcChain"), std::string::npos);
    EXPECT_TRUE(Workbook::OpenBytes(saved));
}

// Uses the same input as the test above but makes no write. Only a change may drop the chain and
// the cached results; without one these parts must keep their exact bytes.
TEST(WorkbookPackage, UnchangedWorkbookIsSavedAsItCame) {
    std::string original = TemplateWithCalcChain();
    auto workbook = Workbook::OpenBytes(original);
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->CellValue("ABA 001", "E9"), "0");  // the cached result is still there
    std::string saved = Saved(*workbook);
    for (const char* part : {"xl/calcChain.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml", "[Content_Types].xml"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(PartOf(saved, part), PartOf(original, part));
    }
}

// The worksheet namespace is bound to the prefix x instead of being the default, which XML treats
// as equal. B1 carries a formula and its cached result 2, so the loss of that result can be
// checked as well.
constexpr const char* kPrefixedSheet =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<x:dimension ref="A1:B1"/><x:sheetData>)"
    R"(<x:row r="1"><x:c r="A1"><x:v>1</x:v></x:c><x:c r="B1"><x:f>A1+1</x:f><x:v>2</x:v></x:c></x:row>)"
    R"(</x:sheetData></x:worksheet>)";

TEST(WorkbookPackage, PrefixedElementsAreReadAndWrittenWithTheirPrefix) {
    Workbook base = Workbook::NewEmpty();
    ASSERT_TRUE(base.AddSheet("Plan"));
    // The package around the sheet comes from a saved new workbook; only the sheet's XML is
    // exchanged.
    auto workbook = Workbook::OpenBytes(WithPart(Saved(base), "xl/worksheets/sheet1.xml", kPrefixedSheet));
    ASSERT_TRUE(workbook) << workbook.error().message;
    EXPECT_EQ(workbook->CellValue("Plan", "A1"), "1");
    EXPECT_EQ(workbook->CellFormula("Plan", "B1"), "A1+1");

    // Row 2 does not exist yet, so this creates a row, a cell and an inline string, and each new
    // element needs the prefix. Without it they would fall outside the worksheet's namespace.
    ASSERT_TRUE(workbook->SetText("Plan", "C2", "novo"));
    ASSERT_TRUE(workbook->SetNumber("Plan", "A1", 5));
    std::string sheet = PartOf(Saved(*workbook), "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find(R"(<x:row r="2"><x:c r="C2" t="inlineStr"><x:is><x:t>novo</x:t></x:is></x:c></x:row>)"),
              std::string::npos) << sheet;
    // A1 has its new value, while B1 keeps its formula and loses the cached 2, which was computed
    // from the old A1.
    EXPECT_NE(sheet.find(R"(<x:c r="A1"><x:v>5</x:v></x:c><x:c r="B1"><x:f>A1+1</x:f></x:c>)"), std::string::npos)
        << sheet;
    // C2 extends the stored range A1:B1 by one column and one row.
    EXPECT_NE(sheet.find(R"(<x:dimension ref="A1:C2"/>)"), std::string::npos) << sheet;
}

// The r attribute is optional, and a row or cell without it takes the place after the one before.
// The first row is therefore row 1 with A1 and B1, and the cell after B3 is C3.
TEST(WorkbookPackage, RowsAndCellsWithoutReferencesFollowTheirPredecessors) {
    Workbook base = Workbook::NewEmpty();
    ASSERT_TRUE(base.AddSheet("Plan"));
    auto workbook = Workbook::OpenBytes(WithPart(
        Saved(base), "xl/worksheets/sheet1.xml",
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row><c><v>11</v></c><c><v>12</v></c></row><row r="3"><c r="B3"><v>32</v></c><c><v>33</v></c></row>)"
        R"(</sheetData></worksheet>)"));
    ASSERT_TRUE(workbook) << workbook.error().message;
    EXPECT_EQ(workbook->CellValue("Plan", "B1"), "12");
    EXPECT_EQ(workbook->CellValue("Plan", "C3"), "33");

    // Row 2 goes between a row without a number and row 3, and A3 goes in front of B3. Both
    // insertions put new elements next to ones known only by position, so they could shift them.
    ASSERT_TRUE(workbook->SetNumber("Plan", "A2", 21));
    ASSERT_TRUE(workbook->SetNumber("Plan", "A3", 31));
    auto reopened = Workbook::OpenBytes(Saved(*workbook));
    ASSERT_TRUE(reopened);
    // The old cells must still be found under their former references after saving. C3 had none of
    // its own and depends on B3 before it.
    for (auto [ref, value] : {std::pair{"A1", "11"}, {"B1", "12"}, {"A2", "21"}, {"A3", "31"}, {"B3", "32"}, {"C3", "33"}}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(reopened->CellValue("Plan", ref), value);
    }
}

}  // namespace
}  // namespace orlix::xlsx
