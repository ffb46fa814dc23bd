// The CSV reader of the legacy exports.
#include <gtest/gtest.h>

#include <fstream>

#include "internal/import/import_csv.h"
#include "internal/import/import_extract.h"
#include "tests/support/temp_dir.h"

namespace orlix::importer {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Binary mode keeps CRLF and byte-order marks exactly as given. Opening truncates, so the cases
// can reuse one file name, and the temporary stream is closed before the path is returned for
// reading.
std::string WriteFile(const testing::TempDir& dir, const std::string& name, const std::string& bytes) {
    std::string path = dir.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The most frequent candidate wins. On a tie the comma beats the semicolon, as in "a,b;c", and the
// semicolon beats the tab, as in "a;b\tc". With no candidate at all the comma is the default.
TEST(ChooseSeparator, CountsOnTheFirstLineOnly) {
    struct Case {
        const char* text;
        char want;
    } cases[] = {
        {"codigo;historico;valor,extra\n", ';'},
        {"a,b;c\n", ','},
        {"a\tb\tc,d\n", '\t'},
        {"a;b\tc\n", ';'},
        {"a,b\nc;d;e;f\n", ','},  // later lines do not count
        {"sem separador", ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChooseSeparator(c.text), c.want);
    }
}

// A quote opens a quoted field only at the field's start, after leading blanks, and closes it only
// before a separator or a line end; hence "ab"c" yields ab"c. Blanks after an unquoted value stay.
// With tabs as separators, dropping leading white space must not swallow an empty field: "1\t\t3"
// has three fields.
TEST(ReadCsvFile, ParsesTheFormsLegacyExportsUse) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> header;
        Rows records;
    } cases[] = {
        {"semicolon wins over one comma", "codigo;historico;valor,extra\n1;a;2,5\n", {"codigo", "historico", "valor,extra"},
         {{"1", "a", "2,5"}}},
        {"comma when semicolons are fewer", "a,b;c\n1,2\n", {"a", "b;c"}, {{"1", "2"}}},
        {"tab", "a\tb\tc,d\n1\t\t3\n", {"a", "b", "c,d"}, {{"1", "", "3"}}},
        {"quoted separators, doubled quotes, CRLF kept inside quotes",
         "h1;h2\r\n\"a;b\";\"diz \"\"oi\"\"\"\r\n\"linha1\r\nlinha2\";x\r\n",
         {"h1", "h2"}, {{"a;b", "diz \"oi\""}, {"linha1\r\nlinha2", "x"}}},
        {"stray quotes are literal", "a,b,c\nx\"y,\"ab\"c\",z\n", {"a", "b", "c"}, {{"x\"y", "ab\"c", "z"}}},
        {"leading white space dropped", "a, b,  \"c\"\n 1,\t2, 3 \n", {"a", "b", "c"}, {{"1", "2", "3 "}}},
        {"empty lines skipped, last line without end", "a;b\n\n\r\n1;2\r\n\n3;4", {"a", "b"}, {{"1", "2"}, {"3", "4"}}},
        {"quote left open runs to the end", "a;b\n1;\"aberto\nfim", {"a", "b"}, {{"1", "aberto\nfim"}}},
        {"empty fields", ";;\n;;\n", {"", "", ""}, {{"", "", ""}}},
        {"header only", "codigofluxo;historico\r\n", {"codigofluxo", "historico"}, {}},
        // Spreadsheet programs start UTF-8 exports with a byte-order mark; it
        // must not become part of the first column's name.
        {"byte-order mark dropped", "\xEF\xBB\xBF" "codigo;x\n1;2\n", {"codigo", "x"}, {{"1", "2"}}},
        {"byte-order mark before a comma header", "\xEF\xBB\xBF" "a,b\n\xEF\xBB\xBF" "1,2\n", {"a", "b"},
         {{"\xEF\xBB\xBF" "1", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = readCSVFile(WriteFile(dir, "t.csv", c.text));
        // A failed read carries an error instead of a table, so the test has to stop here before
        // the table is accessed.
        ASSERT_TRUE(table) << table.error().message;
        EXPECT_EQ(table->header, c.header);
        EXPECT_EQ(table->records, c.records);
    }
}

TEST(ReadCsvFile, Failures) {
    testing::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"record shorter than the header", "a;b;c\n1;2;3\n\n4;5\n", "erro ao analisar CSV: registro na linha 4: número errado de campos"},
        {"record wider than the header", "a,b\n\"x\ny\",2,3\n", "erro ao analisar CSV: registro na linha 2: número errado de campos"},
        {"empty file", "", "o arquivo CSV está vazio"},
        {"only empty lines", "\n\r\n\n", "o arquivo CSV está vazio"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "o arquivo CSV está vazio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = readCSVFile(WriteFile(dir, "t.csv", c.text));
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().message, c.error);
    }
    // Only the start of the message is fixed here; the actual text is printed if the comparison
    // fails.
    auto missing = readCSVFile(dir.File("nada.csv"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message.rfind("erro ao ler arquivo CSV: ", 0), 0u) << missing.error().message;
}

// Records crossing the reader's 1 MiB chunks, one with a quoted line break
// right where a chunk may end.
TEST(ReadCsvFile, RecordsAcrossReadChunks) {
    testing::TempDir dir;
    std::string text = "n;texto\n";
    const int rows = 40000;
    // A row takes 20 bytes plus its number twice, so 40000 rows come to about 1.18 million bytes,
    // just enough to pass one chunk boundary. Fewer or shorter rows could fit in a single chunk
    // and leave the crossing untested.
    for (int i = 0; i < rows; ++i) text += std::to_string(i) + ";\"linha " + std::to_string(i) + "\r\ncontinua\"\n";
    auto table = readCSVFile(WriteFile(dir, "grande.csv", text));
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->records.size(), static_cast<size_t>(rows));
    // The first two rows lie before the boundary and the last one after it.
    for (int i : {0, 12345, rows - 1}) {
        EXPECT_EQ(table->records[i][0], std::to_string(i));
        EXPECT_EQ(table->records[i][1], "linha " + std::to_string(i) + "\r\ncontinua");
    }
}

TEST(ReadCsvFile, TheLegacyFluxoExport) {
    auto table = readCSVFile(ORLIX_LEGACY_FIXTURES "/fluxo_export.csv");
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->header.size(), 18u);
    EXPECT_EQ(table->header[0], "CodigoContas");
    EXPECT_EQ(table->header[17], "CentroCusto");
    ASSERT_EQ(table->records.size(), 60u);
    // Looks a record up by its second column. An unknown code marks the test as failed but still
    // returns the first record, so the reference stays valid; this needs at least one record,
    // which the size check above ensures.
    auto byCode = [&](const std::string& code) -> const std::vector<std::string>& {
        for (const auto& r : table->records)
            if (r[1] == code) return r;
        ADD_FAILURE() << "no record " << code;
        return table->records[0];
    };
    // These four cells cover doubled quotes with a comma, a semicolon inside a value, a line break
    // inside quotes, and an empty field.
    EXPECT_EQ(byCode("8")[4], "Pagamento \"urgente\", fornecedor Distribuidora Ribeirão");
    EXPECT_EQ(byCode("25")[4], "Pagamento de boleto; juros de mora inclusos");
    EXPECT_EQ(byCode("18")[11], "Pago em dinheiro no caixa.\r\nConferido por Ana em 31/05/2024.");
    EXPECT_EQ(byCode("50")[3], "");
}

}  // namespace
}  // namespace orlix::importer
