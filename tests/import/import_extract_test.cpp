// Choosing the reader by extension, and reading the legacy Access fixtures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "internal/import/import_extract.h"
#include "tests/import/legacy_fixtures.h"
#include "tests/support/temp_dir.h"

namespace orlix::importer {
namespace {
using namespace orlix::testing;  // the legacy fixtures

// The extension is compared without regard to case, and a dot in a folder name does not count:
// old.files/data has no extension, so the message ends with nothing after the colon. The file
// notes.pdf is not created, which shows that the extension is refused without needing the file.
TEST(ExtractTableData, ChoosesTheReaderByTheLastElementsExtension) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / "old.files");
    std::ofstream(dir.File("export.TXT")) << "a;b\n1;2\n";
    std::ofstream(dir.File("old.files/data")) << "a;b\n1;2\n";
    std::filesystem::copy_file(kLegacyMdb, dir.File("X.MDB"));

    // The table name plays no part in reading a CSV file, so a made-up one is accepted.
    auto csv = ExtractTableData(dir.File("export.TXT"), "qualquer");
    ASSERT_TRUE(csv) << csv.error().message;
    EXPECT_EQ(csv->records.size(), 1u);

    auto access = ExtractTableData(dir.File("X.MDB"), "contas");
    ASSERT_TRUE(access) << access.error().message;
    EXPECT_EQ(access->records.size(), 3u);

    struct Case {
        std::string path;
        const char* error;
    } cases[] = {
        {dir.File("old.files/data"), "formato não suportado: "},
        {dir.File("notes.pdf"), "formato não suportado: .pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto r = ExtractTableData(c.path, "fluxo");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, c.error);
    }
}

// The parameter is the path of the Access file, so both file formats must meet the same
// expectations.
class AccessFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(AccessFixture, YieldsEveryTableWithTheStoredForms) {
    struct Count {
        const char* table;
        size_t rows;
        size_t columns;
        const char* firstColumn;
    } counts[] = {{"contas", 3, 3, "CodigoContas"},
                  {"planodecontas", 8, 7, "CodigoPlanoDeContas"},
                  {"planosubcontas", 4, 4, "cd_subconta"},
                  {"fluxo", 60, 18, "CodigoContas"}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.table);
        auto t = ExtractMDB(GetParam(), c.table);
        ASSERT_TRUE(t) << t.error().message;
        EXPECT_EQ(t->records.size(), c.rows);
        ASSERT_EQ(t->header.size(), c.columns);
        EXPECT_EQ(t->header[0], c.firstColumn);
    }

    // Blanks around the table name and its letter case are ignored.
    auto fluxo = ExtractMDB(GetParam(), " Fluxo ");
    ASSERT_TRUE(fluxo) << fluxo.error().message;
    // Finds a cell by the code in the second column and by the column name. An unknown column
    // gives an index equal to the header size, so at() throws instead of reading past the record.
    // An unknown code gives a marker text that matches none of the expected values.
    auto cell = [&](const std::string& code, const std::string& column) {
        size_t col = std::find(fluxo->header.begin(), fluxo->header.end(), column) - fluxo->header.begin();
        for (const auto& r : fluxo->records)
            if (r[1] == code) return r.at(col);
        return std::string("<sem registro>");
    };
    // Dates come out with a time even at midnight, and amounts with four decimals.
    EXPECT_EQ(cell("10", "DataMovimento"), "2024-02-29 00:00:00");
    EXPECT_EQ(cell("76", "DataCadastro"), "2025-12-31 23:59:59");
    EXPECT_EQ(cell("22", "ValorEntrada"), "125691.9100");
    EXPECT_EQ(cell("32", "ValorEntrada"), "");  // NULL
    EXPECT_EQ(cell("29", "Historico"), "Frete – Transportadora São Cristóvão, ref. nº 45");
    EXPECT_EQ(cell("18", "Observacao"), "Pago em dinheiro no caixa.\r\nConferido por Ana em 31/05/2024.");
    std::string memo = cell("61", "Observacao");
    // The size is in bytes: 2045 characters take 2076 bytes because accented letters need more
    // than one byte each in UTF-8.
    EXPECT_EQ(memo.size(), 2076u) << "the 2045-character memo must arrive whole";
    EXPECT_EQ(memo.find("Histórico da negociação"), 0u);

    auto contas = ExtractMDB(GetParam(), "contas");
    ASSERT_TRUE(contas);
    EXPECT_EQ(contas->records[2], (std::vector<std::string>{"4", "Caixa Diretoria", "1"}));
}

INSTANTIATE_TEST_SUITE_P(Legacy, AccessFixture, ::testing::Values(kLegacyMdb, kLegacyAccdb));

// A table outside the permitted set is refused with its own message, without the prefix for read
// errors. A text file renamed to .accdb gives the same message start as a file that does not
// exist, while a database that opens but lacks the table is reported differently.
TEST(ExtractMdb, Failures) {
    testing::TempDir dir;
    std::filesystem::copy_file(ORLIX_LEGACY_FIXTURES "/README.md", dir.File("texto.accdb"));
    struct Case {
        std::string path;
        const char* table;
        const char* error;  // prefix
    } cases[] = {
        {kLegacyMdb, "usuarios", "tabela 'usuarios' não permitida para importação"},
        {dir.File("nada.mdb"), "fluxo", "erro ao ler arquivo Access: não foi possível abrir"},
        {dir.File("texto.accdb"), "fluxo", "erro ao ler arquivo Access: não foi possível abrir"},
        {PatchedWithoutPlanoDeContas(dir), "planodecontas",
         "erro ao ler arquivo Access: tabela 'planodecontas' não encontrada no arquivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.table);
        auto r = ExtractMDB(c.path, c.table);
        ASSERT_FALSE(r);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(r.error().message.rfind(c.error, 0), 0u) << r.error().message;
    }
}

}  // namespace
}  // namespace orlix::importer
