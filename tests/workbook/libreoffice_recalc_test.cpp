// Opens produced workbooks in LibreOffice (headless) and reads what it
// computes: the proof that formulas recompute when a changed template is
// opened, and that new workbooks are files a spreadsheet program accepts.
#include <gtest/gtest.h>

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
    // Starts with one open row, so rows.back() is valid from the first character on, even for
    // empty text.
    Grid rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, and the extra ++i
            // skips its second half: "a""b" in quotes gives a"b. This test has to come before the
            // one for a closing quote, which would otherwise end the field too early.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // A moved-from string has an unspecified value, so it is cleared before the next field
            // is collected.
            rows.back().push_back(std::move(field)), field.clear();
        } else if (c == '\n') {
            rows.back().push_back(std::move(field)), field.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    // Text that ends in a newline leaves an empty last row, which gets no field. Without that
    // newline the last field is still pending and is added here; after a trailing comma it is
    // added even when empty, because its row already has fields.
    if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
    return rows;
}

// Takes one uppercase column letter followed by the row number: "C4" becomes column 2, row 3, both
// counted from zero. A position outside the grid reads as empty text, so rows shorter than the one
// asked for need no special care.
std::string At(const Grid& grid, const char* a1) {
    size_t column = static_cast<size_t>(a1[0] - 'A');
    size_t row = static_cast<size_t>(std::atoi(a1 + 1)) - 1;
    if (row >= grid.size() || column >= grid[row].size()) return "";
    return grid[row][column];
}

// A missing or non-numeric cell gives 0, as strtod does when it finds no number. Expected values
// should therefore differ from 0, or a lost cell would pass unnoticed.
double NumberAt(const Grid& grid, const char* a1) {
    std::string shown = At(grid, a1);
    std::erase(shown, ',');  // thousands separators of the "#,##0.00" format
    return std::strtod(shown.c_str(), nullptr);
}

// Fills in inputs only. The cells with formulas, E9, E13 and E15, are left alone so that their
// results can come only from a recalculation.
Workbook ChangedTurnoverTemplate() {
    Workbook workbook = testing::OpenTemplate("programacao.xlsx");
    EXPECT_TRUE(workbook.SetText("ABA 001", "C4", "01/01/2026"));
    EXPECT_TRUE(workbook.SetNumber("ABA 001", "E7", 100));
    EXPECT_TRUE(workbook.SetNumber("ABA 001", "E8", 30));
    EXPECT_TRUE(workbook.SetNumber("ABA 001", "E12", 50));
    EXPECT_TRUE(workbook.SetNumber("ABA 001", "E11", 5));
    return workbook;
}

Workbook ChangedTaxTemplate() {
    Workbook workbook = testing::OpenTemplate("programacao_4.xlsx");
    // The spelled-out std::pair gives the list its element type and the entries in bare braces
    // follow it, so one entry has to keep it.
    for (auto [ref, value] : {std::pair{"G4", 180.0}, {"G6", 1000.0}, {"G8", 20.0}, {"G10", 400.0}})
        EXPECT_TRUE(workbook.SetNumber("ABA 001", ref, value)) << ref;
    return workbook;
}

// The three cells share no row or column, so a shifted row or column shows up in the CSV. The
// accented text also checks the character encoding on the way through.
Workbook NewWorkbook() {
    Workbook workbook = Workbook::NewEmpty();
    EXPECT_TRUE(workbook.AddSheet("Sheet1"));
    EXPECT_TRUE(workbook.SetText("Sheet1", "A1", "Relatório"));
    EXPECT_TRUE(workbook.SetNumber("Sheet1", "B2", 1234.5));
    EXPECT_TRUE(workbook.SetText("Sheet1", "C3", "fim"));
    return workbook;
}

// Starting LibreOffice costs seconds, so every workbook is converted by one
// run; its private profile keeps parallel test runs apart.
class LibreOfficeRecalc : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests afterwards only read the CSV files
    // left in dir_, so they do not depend on each other's order.
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir();
        std::vector<std::pair<std::string, Workbook>> workbooks;
        workbooks.emplace_back("programacao", ChangedTurnoverTemplate());
        workbooks.emplace_back("programacao_4", ChangedTaxTemplate());
        workbooks.emplace_back("novo", NewWorkbook());
        std::string files;
        for (const auto& [stem, workbook] : workbooks) {
            // LibreOffice names its output after the input file, so the stem used here is also the
            // name that Computed() looks up with ".csv".
            std::string path = dir_->File(stem + ".xlsx");
            EXPECT_TRUE(workbook.SaveFile(path)) << path;
            files += " '" + path + "'";
        }
        // ParseCsv splits on commas and understands double quotes, so the filter options here and
        // that parser have to change together. Paths are in single quotes to let the shell pass
        // spaces through.
        std::string command = "soffice -env:UserInstallation=file://" + dir_->File("profile") +
                              " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1'" + " --outdir '" +
                              dir_->path().string() + "'" + files + " >/dev/null 2>&1";
        // The program's own output is discarded, so a failure prints the command for a run by
        // hand. EXPECT does not stop the suite; the tests still run and report their missing CSV.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // The first sheet of a converted workbook as LibreOffice computed it.
    static Grid Computed(const std::string& stem) {
        // An ASSERT cannot be used in a function that returns a value. When the file is missing
        // the text stays empty, and At() then yields "" for the cells asked for.
        std::ifstream csv(dir_->File(stem + ".csv"));
        EXPECT_TRUE(csv.good()) << "no CSV for " << stem;
        std::stringstream text;
        text << csv.rdbuf();
        return ParseCsv(text.str());
    }

private:
    static testing::TempDir* dir_;
};

testing::TempDir* LibreOfficeRecalc::dir_ = nullptr;

TEST_F(LibreOfficeRecalc, ChangedTemplateFormulasRecomputeOnOpening) {
    Grid grid = Computed("programacao");
    // E9 is E7 - E8 = 100 - 30 = 70, E13 is E12 - E11 = 50 - 5 = 45, and E15 is E9 - E13 = 70 - 45
    // = 25. E15 builds on two other formulas, so it is right only if the whole chain was computed.
    EXPECT_EQ(NumberAt(grid, "E9"), 70);
    EXPECT_EQ(NumberAt(grid, "E13"), 45);
    EXPECT_EQ(NumberAt(grid, "E15"), 25);
    EXPECT_EQ(At(grid, "C4"), "01/01/2026");
    EXPECT_EQ(At(grid, "B4"), "Data Inicial :");
}

TEST_F(LibreOfficeRecalc, TaxTemplateComputesMarginAndShares) {
    Grid grid = Computed("programacao_4");
    // G12 is G6 - G4 - G8 - G10 = 1000 - 180 - 20 - 400 = 400. The shares are relative to G6: 180
    // / 1000 shows as 18.00% and 400 / 1000 as 40.00%. They are compared as text, which checks the
    // cell's percent format too.
    EXPECT_EQ(NumberAt(grid, "G12"), 400);
    EXPECT_EQ(At(grid, "F4"), "18.00%");
    EXPECT_EQ(At(grid, "F12"), "40.00%");
}

TEST_F(LibreOfficeRecalc, NewWorkbookOpensWithItsValues) {
    Grid grid = Computed("novo");
    EXPECT_EQ(At(grid, "A1"), "Relatório");
    EXPECT_EQ(NumberAt(grid, "B2"), 1234.5);
    EXPECT_EQ(At(grid, "C3"), "fim");
}

}  // namespace
}  // namespace orlix::xlsx
