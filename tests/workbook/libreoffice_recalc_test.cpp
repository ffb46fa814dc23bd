// Opens produced workbooks in LibreOffice (headless) and reads what it
// computes: the proof that formulas recompute when a changed template is
// opened, and that new workbooks are files a spreadsheet program accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "internal/workbook/workbook.h"
#include "xlsx_fixtures.h"

namespace orlix::xlsx {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// Comma-separated, double-quoted where needed; enough for what LibreOffice writes.
Grid ParseCsv(const std::string& text) {
    Grid rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(field)), field.clear();
        } else if (c == '\n') {
            rows.back().push_back(std::move(field)), field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    return rows;
}

std::string At(const Grid& grid, const char* a1) {
    size_t column = static_cast<size_t>(a1[0] - 'A');
    size_t row = static_cast<size_t>(std::atoi(a1 + 1)) - 1;
    if (row >= grid.size() || column >= grid[row].size()) return "";
    return grid[row][column];
}

double NumberAt(const Grid& grid, const char* a1) {
    std::string shown = At(grid, a1);
    std::erase(shown, ',');  // thousands separators of the "#,##0.00" format
    return std::strtod(shown.c_str(), nullptr);
}

// The first sheet as LibreOffice computes it, through a CSV conversion with a
// private profile so that parallel runs do not share one.
Grid ComputedFirstSheet(const Workbook& workbook, const testing::TempDir& dir, const std::string& stem) {
    std::string xlsx = dir.path() + "/" + stem + ".xlsx";
    EXPECT_TRUE(workbook.SaveFile(xlsx));
    std::string command = "soffice -env:UserInstallation=file://" + dir.path() + "/profile" +
                          " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1'" +
                          " --outdir '" + dir.path() + "' '" + xlsx + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream csv(dir.path() + "/" + stem + ".csv");
    EXPECT_TRUE(csv.good()) << "no CSV produced by: " << command;
    std::stringstream text;
    text << csv.rdbuf();
    return ParseCsv(text.str());
}

TEST(LibreOfficeRecalc, ChangedTemplateFormulasRecomputeOnOpening) {
    testing::TempDir dir;
    Workbook workbook = testing::OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.SetText("ABA 001", "C4", "01/01/2026"));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E7", 100));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E8", 30));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E12", 50));
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "E11", 5));

    Grid grid = ComputedFirstSheet(workbook, dir, "programacao");
    EXPECT_EQ(NumberAt(grid, "E9"), 70);
    EXPECT_EQ(NumberAt(grid, "E13"), 45);
    EXPECT_EQ(NumberAt(grid, "E15"), 25);
    EXPECT_EQ(At(grid, "C4"), "01/01/2026");
    EXPECT_EQ(At(grid, "B4"), "Data Inicial :");
}

TEST(LibreOfficeRecalc, TaxTemplateComputesMarginAndShares) {
    testing::TempDir dir;
    Workbook workbook = testing::OpenTemplate("programacao_4.xlsx");
    for (auto [ref, value] : {std::pair{"G4", 180.0}, {"G6", 1000.0}, {"G8", 20.0}, {"G10", 400.0}})
        ASSERT_TRUE(workbook.SetNumber("ABA 001", ref, value)) << ref;

    Grid grid = ComputedFirstSheet(workbook, dir, "programacao_4");
    EXPECT_EQ(NumberAt(grid, "G12"), 400);
    EXPECT_EQ(At(grid, "F4"), "18.00%");
    EXPECT_EQ(At(grid, "F12"), "40.00%");
}

TEST(LibreOfficeRecalc, NewWorkbookOpensWithItsValues) {
    testing::TempDir dir;
    Workbook workbook = Workbook::NewEmpty();
    ASSERT_TRUE(workbook.AddSheet("Sheet1"));
    ASSERT_TRUE(workbook.SetText("Sheet1", "A1", "Relatório"));
    ASSERT_TRUE(workbook.SetNumber("Sheet1", "B2", 1234.5));
    ASSERT_TRUE(workbook.SetText("Sheet1", "C3", "fim"));

    Grid grid = ComputedFirstSheet(workbook, dir, "novo");
    EXPECT_EQ(At(grid, "A1"), "Relatório");
    EXPECT_EQ(NumberAt(grid, "B2"), 1234.5);
    EXPECT_EQ(At(grid, "C3"), "fim");
}

}  // namespace
}  // namespace orlix::xlsx
