// Sheets, new workbooks, and opening and saving files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "internal/workbook/workbook.h"
#include "internal/workbook/zip_io.h"
#include "xlsx_fixtures.h"

namespace orlix::xlsx {
namespace {

using testing::OpenTemplate;
using testing::Saved;
using Names = std::vector<std::string>;

// Checks the order twice, in the edited object and after reopening, because a sheet could be
// listed correctly in memory and still be written in the wrong place.
TEST(WorkbookSheets, AddedSheetComesLastAndSurvivesSaving) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.AddSheet("RESUMO"));
    ASSERT_TRUE(workbook.SetNumber("RESUMO", "B2", 42));
    EXPECT_EQ(workbook.SheetNames(), (Names{"ABA 001", "ABA 002", "ABA 003", "RESUMO"}));

    auto reopened = Workbook::OpenBytes(Saved(workbook));
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_EQ(reopened->SheetNames(), (Names{"ABA 001", "ABA 002", "ABA 003", "RESUMO"}));
    EXPECT_EQ(reopened->CellValue("RESUMO", "B2"), "42");
    EXPECT_EQ(reopened->CellValue("ABA 001", "B4"), "Data Inicial :");
}

TEST(WorkbookSheets, NamesMatchWithoutRegardToCase) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    EXPECT_TRUE(workbook.HasSheet("ABA 001"));
    EXPECT_TRUE(workbook.HasSheet("aba 001"));
    EXPECT_FALSE(workbook.HasSheet("ABA 004"));
    // The write uses the lowercase name and the read the stored one, so both must reach the same
    // sheet.
    ASSERT_TRUE(workbook.SetNumber("aba 002", "E7", 7));
    EXPECT_EQ(workbook.CellValue("ABA 002", "E7"), "7");
}

TEST(WorkbookSheets, InvalidOrDuplicateNamesAreRefused) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    for (const char* name : {"", "a:b", "a/b", "a\\b", "a?", "a*", "[a]", "'a", "a'", "ABA 001", "aba 002",
                             "12345678901234567890123456789012"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(workbook.AddSheet(name));
        EXPECT_FALSE(workbook.RenameSheet("ABA 003", name));
    }
    // None of the refused calls may have left a sheet or a new name behind.
    EXPECT_EQ(workbook.SheetNames(), (Names{"ABA 001", "ABA 002", "ABA 003"}));
    EXPECT_TRUE(workbook.AddSheet("1234567890123456789012345678901"));  // 31 characters
    // An apostrophe inside the name is fine; only the first and last positions are refused.
    EXPECT_TRUE(workbook.AddSheet("Relatório d'água"));
}

TEST(WorkbookSheets, RenameKeepsPositionAndContent) {
    Workbook workbook = OpenTemplate("programacao.xlsx");
    ASSERT_TRUE(workbook.RenameSheet("ABA 001", "Faturamento"));
    // The new name equals the sheet's own old name when case is ignored, so the check for
    // duplicates has to leave out the sheet being renamed.
    ASSERT_TRUE(workbook.RenameSheet("ABA 002", "Aba 002"));  // only the case changes
    auto missing = workbook.RenameSheet("ABA 009", "X");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "planilha não encontrada: \"ABA 009\"");

    auto reopened = Workbook::OpenBytes(Saved(workbook));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->SheetNames(), (Names{"Faturamento", "Aba 002", "ABA 003"}));
    // The old name must be gone after the rename and not remain as a second way to reach the
    // sheet.
    EXPECT_FALSE(reopened->HasSheet("ABA 001"));
    EXPECT_EQ(reopened->CellValue("Faturamento", "F7"), "VARIAVEL 001");
}

// A workbook without sheets can exist in memory but not be saved. Writing to an unknown sheet
// fails as well and does not create it, so AddSheet has to come first.
TEST(WorkbookNew, EmptyWorkbookNeedsASheetBeforeSaving) {
    Workbook workbook = Workbook::NewEmpty();
    EXPECT_TRUE(workbook.SheetNames().empty());
    EXPECT_FALSE(workbook.SaveBytes());
    EXPECT_FALSE(workbook.SetNumber("Sheet1", "A1", 1));

    ASSERT_TRUE(workbook.AddSheet("Sheet1"));
    ASSERT_TRUE(workbook.SetText("Sheet1", "A1", "Data"));
    ASSERT_TRUE(workbook.SetNumber("Sheet1", "B1", 1234.5));
    ASSERT_TRUE(workbook.AddSheet("Sheet2"));

    auto reopened = Workbook::OpenBytes(Saved(workbook));
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_EQ(reopened->SheetNames(), (Names{"Sheet1", "Sheet2"}));
    EXPECT_EQ(reopened->CellValue("Sheet1", "A1"), "Data");
    EXPECT_EQ(reopened->CellValue("Sheet1", "B1"), "1234.5");
}

TEST(WorkbookFiles, SavedFileOpensWithTheSameValues) {
    testing::TempDir dir;
    std::string path = dir.File("relatorio_1_20260131_174502.xlsx");
    Workbook workbook = OpenTemplate("programacao_4.xlsx");
    ASSERT_TRUE(workbook.SetNumber("ABA 001", "G6", 1000));
    ASSERT_TRUE(workbook.SetText("ABA 001", "C4", "01/01/2026"));
    ASSERT_TRUE(workbook.SaveFile(path));

    auto reopened = Workbook::OpenFile(path);
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_EQ(reopened->CellValue("ABA 001", "G6"), "1000");
    EXPECT_EQ(reopened->CellValue("ABA 001", "C4"), "01/01/2026");
    // This formula was not touched, so it must come through the file with its text intact, next to
    // the new G6 it reads.
    EXPECT_EQ(reopened->CellFormula("ABA 001", "G12"), "G6-G4-G8-G10");
}

TEST(WorkbookFiles, MissingFilesAndFoldersAreReportedWithThePath) {
    testing::TempDir dir;
    std::string missing = dir.File("nao_existe.xlsx");
    auto opened = Workbook::OpenFile(missing);
    ASSERT_FALSE(opened);
    // The whole message is compared: the operation, the full path and the system's reason in
    // lowercase. Changing any of them breaks this test and the one for saving below.
    EXPECT_EQ(opened.error().message, "open " + missing + ": no such file or directory");

    // The folder "sem" is never created, so the save fails because of the missing parent; SaveFile
    // is expected to report this and not to make the folder.
    std::string unwritable = dir.File("sem/pasta.xlsx");
    auto saved = OpenTemplate("programacao.xlsx").SaveFile(unwritable);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "create " + unwritable + ": no such file or directory");
}

TEST(WorkbookFiles, ContentThatIsNotAWorkbookIsRefused) {
    testing::TempDir dir;
    std::string path = dir.File("texto.xlsx");
    // The same text is offered as a file and, in the table below, as bytes, so both ways of
    // opening are covered.
    std::ofstream(path) << "isto não é uma planilha";
    // The cases fail at different depths: the first two are no archive at all, the third is a good
    // archive whose root relationships lead to no workbook, and the last reaches workbook.xml but
    // finds elements that are never closed.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "isto não é uma planilha"},
        {"zip without workbook", testing::WithPart(testing::TemplateBytes("programacao.xlsx"), "_rels/.rels",
                                                    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)")},
        {"broken sheet list", testing::WithPart(testing::TemplateBytes("programacao.xlsx"), "xl/workbook.xml",
                                                "<workbook><sheets>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Workbook::OpenBytes(c.bytes));
    }
    EXPECT_FALSE(Workbook::OpenFile(path));
}

// Text that deflate cannot shrink much (random letters), so the entry limit
// is reached without the ratio limit.
std::string Letters(size_t n) {
    // The fixed seed produces the same letters on each run, so the compressed sizes do not vary.
    // Random letters carry about 4.7 bits each, so deflate cannot even halve them.
    std::mt19937 random(7);
    std::string out(n, 'a');
    for (char& c : out) c = static_cast<char>('a' + random() % 26);
    return out;
}

// Parts are counted as they inflate and reading stops at the first limit:
// one part's size, all parts together, and the compression ratio of a large
// part. Regular parts below the ratio floor and ordinary templates pass.
TEST(WorkbookFiles, ArchivesThatInflatePastTheLimitsAreRefusedWhileRead) {
    // Builds an archive in memory. On failure it records the error and returns an empty string,
    // which keeps the table below from reading a missing result.
    auto zip = [](std::vector<std::pair<std::string, std::string>> parts) {
        std::vector<detail::ZipEntryView> views;
        for (const auto& [name, data] : parts) views.push_back({name, data});
        auto bytes = detail::WriteZip(views);
        EXPECT_TRUE(bytes);
        return bytes ? *bytes : std::string();
    };
    // Limits low enough for small fixtures: 200 KiB for one part and 300 KiB for all. The members
    // not set here keep their defaults, and cases written with {} use the defaults throughout.
    detail::ZipLimits small;
    small.entryBytes = 200 << 10;
    small.totalBytes = 300 << 10;
    struct Case {
        const char* name;
        std::string bytes;
        detail::ZipLimits limits;
        const char* refusal;  // nullptr: read whole
    } cases[] = {
        {"one part past its limit", zip({{"a.xml", Letters(250 << 10)}}), small, "parte maior que o limite"},
        {"parts together past the total", zip({{"a.xml", Letters(150 << 10)}, {"b.xml", Letters(180 << 10)}}), small,
         "conteúdo total maior que o limite"},
        {"zip bomb: 8 MiB of one letter", zip({{"xl/worksheets/sheet1.xml", std::string(8 << 20, 'A')}}), {},
         "compressão exagerada"},
        {"regular part below the ratio floor", zip({{"a.xml", std::string(900 << 10, ' ')}}), {}, nullptr},
        {"within every limit", zip({{"a.xml", Letters(150 << 10)}, {"b.xml", Letters(100 << 10)}}), small, nullptr},
        {"built-in template", testing::TemplateBytes("programacao.xlsx"), {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = detail::ReadZip(c.bytes, c.limits);
        // These cases must be read without error; skipping the rest avoids asking for an error
        // that does not exist.
        if (!c.refusal) {
            EXPECT_TRUE(read) << read.error().message;
            continue;
        }
        ASSERT_FALSE(read);
        // The reason has to match the limit the case is meant for, so being stopped by a different
        // limit also fails the test.
        EXPECT_NE(read.error().message.find(c.refusal), std::string::npos) << read.error().message;
        EXPECT_TRUE(IsTooLarge(read.error()));
    }
}

// Through the public calls: a bomb-like template and a file past the size
// limit are told apart from damaged ones.
TEST(WorkbookFiles, TooLargeWorkbooksAreToldApartFromDamagedOnes) {
    // The part is 8 MiB of "<", which is not well-formed XML either. The expected answer is still
    // "too large", so the size has to be noticed while inflating, before the content is judged.
    const std::string bomb = testing::WithPart(testing::TemplateBytes("programacao.xlsx"), "xl/worksheets/sheet1.xml",
                                               std::string(8 << 20, '<'));
    // Below 200 KiB stored against 8 MiB inflated is a ratio above 40 for this one part.
    EXPECT_LT(bomb.size(), size_t{200} << 10) << "the fixture stays small";
    auto opened = Workbook::OpenBytes(bomb);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(IsTooLarge(opened.error()));

    testing::TempDir dir;
    const std::string huge = dir.File("enorme.xlsx");
    std::ofstream(huge) << "x";
    // One byte past the limit is the smallest size to be refused. The content is no archive, so
    // the answer "too large" has to come from the file's size and not from reading it.
    std::filesystem::resize_file(huge, kMaxFileBytes + 1);  // sparse: no disk used
    auto big = Workbook::OpenFile(huge);
    ASSERT_FALSE(big);
    EXPECT_TRUE(IsTooLarge(big.error()));

    auto damaged = Workbook::OpenBytes("isto não é uma planilha");
    ASSERT_FALSE(damaged);
    // The counterpart: damaged content is refused too, but must not be reported as too large, or
    // callers could not tell the two apart.
    EXPECT_FALSE(IsTooLarge(damaged.error()));
}

}  // namespace
}  // namespace orlix::xlsx
