// Reading bank statements: OFX through libofx, CSV through the program's reader.
#include <gtest/gtest.h>

#include <fstream>

#include "internal/bank/csv_statement.h"
#include "internal/bank/ofx_reader.h"
#include "tests/bank/statement_files.h"
#include "tests/support/temp_dir.h"

namespace orlix::bank {
namespace {

using testing::OfxTxn;

// Writes to one fixed name inside dir, so a later call replaces the earlier file. Binary mode
// keeps NULs and line ends as given, and the temporary stream closes at the end of its statement,
// so the file is complete before the path is returned.
std::string Write(const testing::TempDir& dir, const std::string& bytes) {
    std::string path = dir.File("extrato.ofx");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

struct Want {
    std::string date, description, document, fitid;
    int64_t cents;
};

// Checks the lines in order against want. The sizes are compared first because the loop indexes
// both lists. Ids are positions counted from 1, so the first line must carry "1".
void ExpectLines(const Statement& s, const std::vector<Want>& want) {
    ASSERT_EQ(s.lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.lines[i].id, std::to_string(i + 1));
        EXPECT_EQ(core::IsoDay(s.lines[i].date), want[i].date);
        EXPECT_EQ(s.lines[i].description, want[i].description);
        EXPECT_EQ(s.lines[i].document, want[i].document);
        EXPECT_EQ(s.lines[i].fitid, want[i].fitid);
        EXPECT_EQ(s.lines[i].amount.Cents(), want[i].cents);
    }
}

// The three distinct transactions add up to 849.74: -150.25 + 1000.00 - 0.01. Both files are given
// that closing balance.
const std::vector<OfxTxn> kTxns = {
    {"20260105", "-150.25", "F1", "Pão de Açúcar", "000778"},
    {"20260106", "1000.00", "F2", "Depósito em conta", ""},
    {"20260106", "-0.01", "F3", "Tarifa", ""},
    {"20260105", "-150.25", "F1", "Pão de Açúcar", "000778"},  // the bank sent the first line twice
};
// Three lines from four transactions: the last one repeats FITID F1, so the reader has to keep a
// single line for it. Amounts are signed cents, -150.25 being -15025.
const std::vector<Want> kWant = {
    {"2026-01-05", "Pão de Açúcar", "000778", "F1", -15025},
    {"2026-01-06", "Depósito em conta", "", "F2", 100000},
    {"2026-01-06", "Tarifa", "", "F3", -1},
};

TEST(ReadOfxFile, BothVersionsGiveTheSameLinesInUtf8) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"1.x SGML in Latin-1", testing::Ofx1Latin1(kTxns, "849.74")},
        {"2.x XML in UTF-8", testing::Ofx2Xml(kTxns, "849.74")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = ReadOfxFile(Write(dir, c.bytes));
        ASSERT_TRUE(read.statement) << read.problem.key;
        ExpectLines(*read.statement, kWant);
        EXPECT_EQ(read.statement->lines[0].key, "fitid:F1");
        ASSERT_TRUE(read.statement->closingBalance);
        EXPECT_EQ(read.statement->closingBalance->Cents(), 84974);
    }
}

TEST(ReadOfxFile, BadFilesAreRefusedWithTheirReason) {
    testing::TempDir dir;
    std::string whole = testing::Ofx1Latin1(kTxns, "1.00");
    std::string utf16;
    // Each byte is followed by a NUL, which turns Latin-1 text into little-endian UTF-16 without a
    // byte order mark.
    for (char c : whole) (utf16 += c) += '\0';
    // A file cut at two thirds has to be told apart from one that is not OFX, while an empty file
    // counts as not OFX. A complete file without transactions is refused as well.
    struct Case {
        const char* name;
        std::string bytes;
        const char* key;
    } cases[] = {
        {"not OFX", "Data;Valor\n01/01/2026;10,00\n", "bank_err_not_ofx"},
        {"cut short", whole.substr(0, whole.size() * 2 / 3), "bank_err_truncated"},
        {"UTF-16", utf16, "bank_err_encoding"},
        {"no lines", testing::Ofx2Xml({}, "0.00"), "bank_err_no_lines"},
        {"empty", "", "bank_err_not_ofx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = ReadOfxFile(Write(dir, c.bytes));
        EXPECT_FALSE(read.statement);
        EXPECT_EQ(read.problem.key, c.key);
    }
}

TEST(ReadCsvStatement, TwoBankStyles) {
    // A Brazilian bank: Latin-1, semicolons, day/month/year, "1.234,56", one signed column.
    std::string brazilian = testing::ToLatin1(
        "Data;Histórico;Documento;Valor\n"
        "05/01/2026;Pão de Açúcar;000778;-150,25\n"
        "06/01/2026;Depósito em conta;;1.000,00\n"
        ";Saldo;;\n"
        "06/01/2026;Tarifa;;-0,01\n"
        "06/01/2026;Tarifa;;-0,01\n");
    // Columns count from 0, so Valor is 3. Credit and debit stay unset because one signed column
    // holds the amount. The Saldo row has neither date nor amount and must be passed over without
    // an error.
    CsvLayout semicolons{
        .separator = ';', .decimal = ',', .header = true, .date = 0, .description = 1, .amount = 3, .document = 2};
    // An exporter in English: commas, ISO dates, credit and debit apart.
    std::string english =
        "date,description,credit,debit,ref\n"
        "2026-01-05,Pão de Açúcar,,150.25,000778\n"
        "2026-01-06,\"Depósito em conta\",\"1,000.00\",,\n"
        "2026-01-06,Tarifa,,-0.01,\n"
        "2026-01-06,Tarifa,,0.01,\n";
    // Amount stays unset here and the two columns give the sign: a debit of 150.25 becomes -15025.
    // A debit already written as -0.01 gives -1, just like 0.01. The quotes keep the comma of
    // 1,000.00 inside its field.
    CsvLayout commas{.separator = ',',
                     .decimal = '.',
                     .header = true,
                     .date = 0,
                     .description = 1,
                     .credit = 2,
                     .debit = 3,
                     .document = 4};
    std::vector<Want> want = {
        {"2026-01-05", "Pão de Açúcar", "000778", "", -15025},
        {"2026-01-06", "Depósito em conta", "", "", 100000},
        {"2026-01-06", "Tarifa", "", "", -1},
        {"2026-01-06", "Tarifa", "", "", -1},
    };
    for (auto [name, bytes, layout] : {std::tuple{"semicolons", brazilian, semicolons}, {"commas", english, commas}}) {
        SCOPED_TRACE(name);
        auto read = ReadCsvStatement(bytes, layout);
        ASSERT_TRUE(read.statement) << read.problem.key << " " << read.problem.detail;
        ExpectLines(*read.statement, want);
        // Two equal lines on one day stay two lines, each with its own key.
        EXPECT_EQ(read.statement->lines[2].key, "2026-01-06|-1|Tarifa|1");
        EXPECT_EQ(read.statement->lines[3].key, "2026-01-06|-1|Tarifa|2");
    }
}

TEST(ReadCsvStatement, Failures) {
    // Separator, decimal sign and header keep their defaults, which have to suit the semicolons,
    // decimal commas and header row of the cases.
    CsvLayout layout{.date = 0, .description = 1, .amount = 2};
    // For a bad value, detail is the line in the file, header included: dez stands in the second
    // data row, so 3 is expected. The binary case passes its length, 6 characters plus 3 NULs,
    // because a plain C string would end at the first NUL.
    struct Case {
        const char* name;
        std::string bytes;
        CsvLayout layout;
        const char* key;
        const char* detail;
    } cases[] = {
        {"amount that does not read", "d;h;v\n01/01/2026;a;1,00\n02/01/2026;b;dez\n", layout, "bank_err_csv_value",
         "3"},
        {"date that does not exist", "d;h;v\n31/02/2026;a;1,00\n", layout, "bank_err_csv_value", "2"},
        {"binary", std::string("d;h;v\n\0\0\0", 9), layout, "bank_err_encoding", ""},
        {"columns not chosen", "d;h;v\n01/01/2026;a;1,00\n", CsvLayout{.date = 0}, "bank_err_csv_columns", ""},
        {"header only", "d;h;v\n", layout, "bank_err_no_lines", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = ReadCsvStatement(c.bytes, c.layout);
        EXPECT_FALSE(read.statement);
        EXPECT_EQ(read.problem.key, c.key);
        EXPECT_EQ(read.problem.detail, c.detail);
    }
}

// The caller names the decimal sign, and the other of comma and point groups thousands. So
// 1.234,56 read with a comma is 123456 cents, while 1,234 is refused for its three decimals. A
// minus may stand before or after the figure, and parentheses also make it negative.
TEST(ParseStatementAmount, Styles) {
    struct Case {
        const char* text;
        char decimal;
        bool ok;
        int64_t cents;
    } cases[] = {
        {"1.234,56", ',', true, 123456}, {"-10,5", ',', true, -1050},     {"R$ 5,00-", ',', true, -500},
        {"(10.00)", '.', true, -1000},   {"1,234.56", '.', true, 123456}, {"+7", '.', true, 700},
        {"1,234", ',', false, 0},        {"abc", ',', false, 0},          {"", ',', false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t cents = 0;
        ASSERT_EQ(ParseStatementAmount(c.text, c.decimal, cents), c.ok);
        if (c.ok) {
            EXPECT_EQ(cents, c.cents);
        }
    }
}

TEST(SampleCsv, GuessesTheSeparatorForThePicker) {
    auto sample = SampleCsv(testing::ToLatin1("Data;Histórico;Valor\n01/01/2026;Café;1,00\n"));
    EXPECT_EQ(sample.separator, ';');
    // The header counts as a row, so Café is in row 1. It must come out as UTF-8 although the
    // input is Latin-1.
    ASSERT_EQ(sample.rows.size(), 2u);
    EXPECT_EQ(sample.rows[1][1], "Café");
}

}  // namespace
}  // namespace orlix::bank
