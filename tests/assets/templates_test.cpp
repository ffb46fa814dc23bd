// The content of the generated templates: the sheets, labels, markers and
// formulas that report programmes and users rely on.
#include <gtest/gtest.h>

#include "internal/assets/spreadsheets.h"
#include "internal/workbook/workbook.h"

namespace orlix::assets {
namespace {

using orlix::xlsx::Workbook;
using Names = std::vector<std::string>;

// Both failures are recorded without ending the test, and the empty workbook returned lets the
// caller's checks run on and fail normally.
Workbook Open(std::string_view name) {
    auto bytes = OpenSpreadsheetReader(name);
    EXPECT_TRUE(bytes);
    auto workbook = Workbook::OpenBytes(bytes ? *bytes : "");
    EXPECT_TRUE(workbook) << workbook.error().message;
    return workbook ? std::move(*workbook) : Workbook::NewEmpty();
}

struct Expectation {
    std::string sheet;
    std::string ref;
    std::optional<std::string> value;  // none: not checked
    std::optional<std::string> formula;  // none: the cell has no formula
};

// The two optionals differ when empty: an empty value skips the comparison, while an empty formula
// asserts that the cell has none. An entry with both empty, such as C4, therefore checks just that
// no formula sits there.
void Check(const Workbook& workbook, const std::vector<Expectation>& cells) {
    for (const Expectation& e : cells) {
        SCOPED_TRACE(e.sheet + "!" + e.ref);
        if (e.value) {
            EXPECT_EQ(workbook.CellValue(e.sheet, e.ref), e.value);
        }
        EXPECT_EQ(workbook.CellFormula(e.sheet, e.ref), e.formula);
    }
}

// Pads to three digits, so 5 gives "VARIAVEL 005". The number must stay within 0 to 999: with four
// digits the unsigned subtraction wraps and the string constructor throws.
std::string Marker(int number) {
    std::string digits = std::to_string(number);
    return "VARIAVEL " + std::string(3 - digits.size(), '0') + digits;
}

// The layout both check sheets of programacao.xlsx share.
void CheckTurnoverLayout(const Workbook& workbook, const std::string& sheet, int first_marker) {
    // The markers run on through F7, F8, F11 and F12, so a first marker of 5 expects 005 to 008.
    // The second difference is taken the other way round: with E7=100, E8=10, E11=5 and E12=45, E9
    // is 90, E13 is 40 and E15 is 50.
    Check(workbook, {
        {sheet, "B4", "Data Inicial :", {}}, {sheet, "B5", "Data Final :", {}},
        {sheet, "C4", {}, {}},               {sheet, "C5", {}, {}},
        {sheet, "F7", Marker(first_marker), {}},      {sheet, "F8", Marker(first_marker + 1), {}},
        {sheet, "F11", Marker(first_marker + 2), {}}, {sheet, "F12", Marker(first_marker + 3), {}},
        {sheet, "E9", {}, "E7-E8"},          {sheet, "E13", {}, "E12-E11"},
        {sheet, "E15", {}, "E9-E13"},
    });
    EXPECT_TRUE(workbook.CellValue(sheet, "B2").has_value());  // the title
}

TEST(BuiltInTemplates, ProgramacaoHasTwoCheckSheetsAndAnEmptyOne) {
    Workbook workbook = Open("programacao.xlsx");
    // The parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(workbook.SheetNames(), (Names{"ABA 001", "ABA 002", "ABA 003"}));
    CheckTurnoverLayout(workbook, "ABA 001", 1);
    CheckTurnoverLayout(workbook, "ABA 002", 5);
    // A1 stands in for the whole sheet here; other cells are not looked at.
    EXPECT_EQ(workbook.CellValue("ABA 003", "A1"), std::nullopt);
}

TEST(BuiltInTemplates, Programacao2HasTheFirstTwoSheets) {
    Workbook workbook = Open("programacao_2.xlsx");
    EXPECT_EQ(workbook.SheetNames(), (Names{"ABA 001", "ABA 002"}));
    CheckTurnoverLayout(workbook, "ABA 001", 1);
    // Starts at 5 because the first sheet uses 1 to 4.
    CheckTurnoverLayout(workbook, "ABA 002", 5);
}

TEST(BuiltInTemplates, Programacao4IsATaxCheck) {
    Workbook workbook = Open("programacao_4.xlsx");
    EXPECT_EQ(workbook.SheetNames(), (Names{"ABA 001"}));
    // G12 is what remains of G6 after the other three amounts, and column F gives each as a share
    // of G6, with 0 when G6 is 0 to avoid a division by zero. With G6=1000, G4=180, G8=100 and
    // G10=20, G12 is 700, F4 is 0.18 and F12 is 0.7.
    Check(workbook, {
        {"ABA 001", "B4", "Data Inicial :", {}}, {"ABA 001", "B5", "Data Final :", {}},
        {"ABA 001", "E4", "ICMS", {}},           {"ABA 001", "E6", "Faturamento", {}},
        {"ABA 001", "G4", {}, {}},               {"ABA 001", "G6", {}, {}},
        {"ABA 001", "G8", {}, {}},               {"ABA 001", "G10", {}, {}},
        {"ABA 001", "G12", {}, "G6-G4-G8-G10"},
        {"ABA 001", "F4", {}, "IF($G$6=0,0,G4/$G$6)"},   {"ABA 001", "F8", {}, "IF($G$6=0,0,G8/$G$6)"},
        {"ABA 001", "F10", {}, "IF($G$6=0,0,G10/$G$6)"}, {"ABA 001", "F12", {}, "IF($G$6=0,0,G12/$G$6)"},
    });
}

}  // namespace
}  // namespace orlix::assets
