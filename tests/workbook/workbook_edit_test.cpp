// Setting cells in the built-in templates and in new sheets, and reading the
// results back both through the API and from the saved XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "internal/workbook/workbook.h"
#include "xlsx_fixtures.h"

namespace orlix::xlsx {
namespace {

using testing::OpenTemplate;
using testing::PartOf;
using testing::Saved;
using testing::XmlPartOf;

// The part that holds "ABA 001", the template's first sheet, or the first sheet of a new workbook.
constexpr const char* kSheet1 = "xl/worksheets/sheet1.xml";

// Finds a cell by its r attribute. Without a match pugixml returns a null node, whose attributes
// and children read as empty, so a missing cell fails the comparison instead of crashing. The
// query names plain elements and does not match a sheet written with a namespace prefix.
pugi::xml_node CellNode(const pugi::xml_document& sheet, const char* ref) {
    return sheet.select_node(("//c[@r='" + std::string(ref) + "']").c_str()).node();
}

// Lists references in the order the XML holds them, which is the order under test; sorting here
// would hide a misplaced cell.
std::vector<std::string> CellOrder(const pugi::xml_document& sheet) {
    std::vector<std::string> refs;
    for (auto node : sheet.select_nodes("//sheetData/row/c")) refs.push_back(node.node().attribute("r").value());
    return refs;
}

// Saves to memory and opens the result, so the checks see what was written and not the state of
// the edited object. If opening fails, an empty workbook is returned: the failure is recorded and
// the caller's checks fail without touching a missing value.
Workbook Reopened(const Workbook& workbook) {
    auto reopened = Workbook::OpenBytes(Saved(workbook));
    EXPECT_TRUE(reopened) << reopened.error().message;
    return reopened ? std::move(*reopened) : Workbook::NewEmpty();
}

TEST(WorkbookEdit, ValuesWrittenIntoTheTemplateReadBackAfterSaving) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.SetText("ABA 001", "C4", "01/01/2026"));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E7", 100));
    // The lowercase reference addresses the same cell as "E8", which is how it is read back below.
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "e8", 30.25));
    ASSERT_TRUE(workbook.SetNumber("ABA 002", "E12", -0.1));

    Workbook reopened = Reopened(workbook);
    EXPECT_EQ(reopened.CellValue("ABA 001", "C4"), "01/01/2026");
    EXPECT_EQ(reopened.CellValue("ABA 001", "E7"), "100");
    EXPECT_EQ(reopened.CellValue("ABA 001", "E8"), "30.25");
    EXPECT_EQ(reopened.CellValue("ABA 002", "E12"), "-0.1");
    // Untouched template content, held in the shared string table.
    EXPECT_EQ(reopened.CellValue("ABA 001", "B4"), "Data Inicial :");
    EXPECT_EQ(reopened.CellValue("ABA 001", "F7"), "VARIAVEL 001");
    // A cell that holds nothing gives no value at all, which is different from a cell holding
    // empty text.
    EXPECT_EQ(reopened.CellValue("ABA 001", "A1"), std::nullopt);
}

// A symbolic link at the name to save is refused, never written through:
// the file it points to keeps its content. A plain name is written.
TEST(WorkbookEdit, SavingThroughASymbolicLinkIsRefused) {
    testing::TempDir dir;
    const std::string outside = dir.File("fora.txt");
    // The temporary stream is destroyed at the end of the statement, which closes the file, so its
    // content is on disk before the link is made and the save is tried.
    std::ofstream(outside) << "keep me";
    const std::string link = dir.File("relatorio.xlsx");
    std::filesystem::create_symlink(outside, link);
    Workbook workbook = OpenTemplate("programacao.xlsx");
    EXPECT_FALSE(workbook.SaveFile(link));
    std::stringstream kept;
    kept << std::ifstream(outside).rdbuf();
    EXPECT_EQ(kept.str(), "keep me");

    // The same workbook saved under a plain name in the same folder works, so the refusal above
    // can only come from the link.
    const std::string plain = dir.File("proprio.xlsx");
    ASSERT_TRUE(workbook.SaveFile(plain));
    EXPECT_TRUE(Workbook::OpenFile(plain));
}

// Covers both changes of type. Text replaced by a number must lose its type mark and its inline
// string; a number replaced by text must lose its v element. Leftovers of the old kind would make
// the cell contradict itself.
TEST(WorkbookEdit, LaterWritesReplaceEarlierOnesInTheSameCell) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.SetText("ABA 001", "E7", "texto"));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E7", 12.5));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E8", 3));
    ASSERT_TRUE(workbook.SetText("ABA 001", "E8", "depois"));

    std::string saved = Saved(workbook);
    auto sheet = XmlPartOf(saved, kSheet1);
    pugi::xml_node e7 = CellNode(*sheet, "E7");
    // A missing attribute reads as "", so this asks for no type mark, the form of a numeric cell.
    EXPECT_STREQ(e7.attribute("t").value(), "");
    EXPECT_FALSE(e7.child("is"));
    EXPECT_STREQ(e7.child_value("v"), "12.5");
    pugi::xml_node e8 = CellNode(*sheet, "E8");
    EXPECT_STREQ(e8.attribute("t").value(), "inlineStr");
    EXPECT_FALSE(e8.child("v"));
    // The second write has to reuse the cell; appending another E7 would leave two cells with one
    // reference.
    EXPECT_EQ(sheet->select_nodes("//c[@r='E7']").size(), 1u);
}

TEST(WorkbookEdit, CellStylesAndUntouchedPartsAreKept) {
    std::string original = testing::TemplateBytes("programacao.xlsx");
    // The reference state is taken from the untouched template bytes and not from a saved copy, so
    // that saving itself is under test.
    auto before = XmlPartOf(original, kSheet1);
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E7", 1));
    ASSERT_TRUE(workbook.SetText("ABA 001", "C5", "31/01/2026"));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E9", 2));  // a formula cell

    std::string saved = Saved(workbook);
    auto after = XmlPartOf(saved, kSheet1);
    for (const char* ref : {"E7", "C5", "E9", "B4"}) {
        SCOPED_TRACE(ref);
        std::string style = CellNode(*before, ref).attribute("s").value();
        // Guards the comparison below, which would also succeed if neither side had a style.
        EXPECT_FALSE(style.empty());
        EXPECT_EQ(CellNode(*after, ref).attribute("s").value(), style);
    }
    // These parts are compared byte for byte. The shared string table stays the same although C5
    // received new text, because written text is stored inline in its cell.
    for (const char* part : {"xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet3.xml", "xl/theme/theme1.xml"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(PartOf(saved, part), PartOf(original, part));
    }
}

TEST(WorkbookEdit, FormulasStayAndLoseTheirCachedResultsSoReadersRecompute) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    // One changed input is enough: E9 depends on E7 directly and E15 through E9, and a cached
    // result kept in either would be out of date.
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E7", 100));

    std::string saved = Saved(workbook);
    Workbook reopened = Reopened(workbook);
    for (const char* sheet : {"ABA 001", "ABA 002"}) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(reopened.CellFormula(sheet, "E9"), "E7-E8");
        EXPECT_EQ(reopened.CellFormula(sheet, "E13"), "E12-E11");
        EXPECT_EQ(reopened.CellFormula(sheet, "E15"), "E9-E13");
        EXPECT_EQ(reopened.CellValue(sheet, "E9"), std::nullopt);
    }
    // The second sheet was not written to, but its formulas read the first's
    // inputs as far as any reader knows, so its cached results go as well.
    auto second = XmlPartOf(saved, "xl/worksheets/sheet2.xml");
    // Selects the v element of any cell that also has a formula. The set must be empty, while
    // cells with plain values may keep theirs.
    EXPECT_TRUE(second->select_nodes("//c[f]/v").empty());
    auto book = XmlPartOf(saved, "xl/workbook.xml");
    // Asks the program that opens the file to compute all formulas on load, which fills in the
    // results removed above.
    EXPECT_STREQ(book->select_node("//calcPr").node().attribute("fullCalcOnLoad").value(), "1");
}

// Once the formula is gone, the 5 is an ordinary value. It must survive saving, unlike the cached
// result of a cell that still has its formula.
TEST(WorkbookEdit, WritingOverAFormulaReplacesIt) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E9", 5));
    Workbook reopened = Reopened(workbook);
    EXPECT_EQ(reopened.CellFormula("ABA 001", "E9"), std::nullopt);
    EXPECT_EQ(reopened.CellValue("ABA 001", "E9"), "5");
}

TEST(WorkbookEdit, NewCellsKeepRowsAndCellsInOrder) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.AddSheet("Dados"));
    // The references come in scrambled order on purpose. In the file they must be sorted by row
    // first and then by column, giving B1, A3, A5, B5, C5.
    for (const char* ref : {"C5", "A5", "B1", "B5", "A3"}) ASSERT_TRUE(workbook.SetNumber("Dados", ref, 1)) << ref;
    ASSERT_TRUE(workbook.SetText("ABA 001", "C7", "entre B7 e E7"));
    ASSERT_TRUE(workbook.SetText("ABA 001", "A16", "depois da última linha"));
    ASSERT_TRUE(workbook.SetText("ABA 001", "A1", "antes da primeira"));

    std::string saved = Saved(workbook);
    // The template has three sheets, so the added one is stored as the fourth.
    auto added = XmlPartOf(saved, "xl/worksheets/sheet4.xml");
    EXPECT_EQ(CellOrder(*added), (std::vector<std::string>{"B1", "A3", "A5", "B5", "C5"}));
    // No A1 cell exists here; the corner comes from column A of A3 and A5 and row 1 of B1, the
    // other corner from C5.
    EXPECT_STREQ(added->select_node("//dimension").node().attribute("ref").value(), "A1:C5");

    auto first = XmlPartOf(saved, kSheet1);
    std::vector<std::string> order = CellOrder(*first);
    EXPECT_EQ(order.front(), "A1");
    EXPECT_EQ(order.back(), "A16");
    auto b7 = std::find(order.begin(), order.end(), "B7");
    ASSERT_NE(b7, order.end());
    // C7 has to land between B7 and E7. The four cells counted from B7 also show that nothing else
    // was added to the row.
    EXPECT_EQ(std::vector<std::string>(b7, b7 + 4), (std::vector<std::string>{"B7", "C7", "E7", "F7"}));
    EXPECT_STREQ(first->select_node("//dimension").node().attribute("ref").value(), "A1:F16");
    // The spans attribute is an optional hint about the columns a row uses. A row that gained a
    // cell must not carry one, so it cannot disagree with the content.
    EXPECT_FALSE(first->select_node("//row[@r='7']").node().attribute("spans"));
}

TEST(WorkbookEdit, InvalidReferencesAreRejectedAndChangeNothing) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    // Saved before any write, so the sheet still has its cached formula results. The comparison at
    // the end then also shows that a refused call does not count as a change, since a change would
    // drop those results.
    std::string before = PartOf(Saved(workbook), kSheet1);
    for (const char* ref : {"A0", "1A", "", "XFE1", "A1048577"}) {
        SCOPED_TRACE(ref);
        auto text = workbook.SetText("ABA 001", ref, "x");
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, "referência de célula inválida: \"" + std::string(ref) + "\"");
        EXPECT_FALSE(workbook.SetNumber("ABA 001", ref, 1));
        // Reading with an invalid reference gives no value and reports no error, unlike the two
        // setters.
        EXPECT_EQ(workbook.CellValue("ABA 001", ref), std::nullopt);
    }
    EXPECT_EQ(PartOf(Saved(workbook), kSheet1), before);
}

TEST(WorkbookEdit, UnknownSheetsAndUnwritableNumbersAreErrors) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    auto missing = workbook.SetText("RESUMO", "A1", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "planilha não encontrada: \"RESUMO\"");
    // Sheet and reference are both valid here, so the value alone causes the refusal.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(workbook.SetNumber("ABA 001", "E7", value));
    }
}

TEST(WorkbookEdit, TextRoundTripsExactly) {
    // Each text is at risk in its own way: outer spaces can be trimmed, line breaks altered, and
    // control characters such as \x01 are not allowed in XML 1.0. "_x0041_" looks like the
    // spreadsheet escape for "A" and must come back as its seven characters. The last entry must
    // read back as empty text, not as a missing value.
    const char* texts[] = {"Conferência de Impostos", "  espaços nas pontas  ", "linha 1\nlinha 2",
                           "controle \x01 e \x1f", "literal _x0041_ fica", "<&\"'>", ""};
    Workbook workbook = Workbook::NewEmpty();
    ASSERT_TRUE(workbook.AddSheet("Textos"));
    int row = 1;
    for (const char* text : texts) ASSERT_TRUE(workbook.SetText("Textos", "A" + std::to_string(row++), text));

    Workbook reopened = Reopened(workbook);
    // Counts from A1 again, so each text meets the cell it was written to.
    row = 1;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(reopened.CellValue("Textos", "A" + std::to_string(row++)), text);
    }
}

// In a shared formula the first cell holds the text and the range, here B1 with "A1*2" for B1:B2,
// while B2 refers to it only by the index 0. Overwriting B1 would leave B2 pointing at a formula
// that no longer exists.
TEST(WorkbookEdit, FirstCellOfASharedFormulaCannotBeOverwritten) {
    Workbook base = Workbook::NewEmpty();
    ASSERT_TRUE(base.AddSheet("Plan"));
    std::string xlsx = testing::WithPart(
        Saved(base), "xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B2" si="0">A1*2</f><v>2</v></c></row>)"
        R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>4</v></c></row>)"
        R"(</sheetData></worksheet>)");
    auto workbook = Workbook::OpenBytes(xlsx);
    ASSERT_TRUE(workbook) << workbook.error().message;

    auto master = workbook->SetNumber("Plan", "B1", 9);
    ASSERT_FALSE(master);
    // Only the cell's name is required in the message, so its wording may change freely.
    EXPECT_NE(master.error().message.find("B1"), std::string::npos);
    // The refusal must leave the cell as it was, with its formula in place.
    EXPECT_EQ(workbook->CellFormula("Plan", "B1"), "A1*2");
    EXPECT_TRUE(workbook->SetNumber("Plan", "B2", 9));  // a dependent cell is an ordinary cell
    EXPECT_EQ(workbook->CellValue("Plan", "B2"), "9");
}

}  // namespace
}  // namespace orlix::xlsx
