// The command-line runner over a real database: the legacy fixtures arrive
// with the counts and sums their README states, through Access and CSV alike.
#include <gtest/gtest.h>

#include <fstream>

#include "internal/db/holder.h"
#include "internal/db/init.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/import/import_runner.h"
#include "tests/import/legacy_fixtures.h"
#include "tests/support/temp_dir.h"

namespace orlix::importer {
namespace {
using namespace orlix::testing;  // the legacy fixtures

// The order matters: the runner takes the tables as listed, and the failure test relies on contas
// coming before planodecontas and fluxo after it.
const std::vector<std::string> kAllTables = {"contas", "planodecontas", "fluxo"};

// Each test starts from a new database in its own directory, so counts never carry over from one
// test to another.
class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = db::InitDB(dir_.File("orlix.sqlite"));
        ASSERT_TRUE(db) << db.error().message;
        // The repository is built on *holder_, so the holder comes first.
        holder_ = std::make_unique<db::Holder>(*db);
        repo_ = std::make_unique<repository::FluxoRepository>(*holder_);
    }

    // Runs the import and answers its error ("" on success) and its console lines.
    std::pair<std::string, std::string> Run(const std::string& file, const std::vector<std::string>& tables,
                                            TableImporter importer = nullptr) {
        ::testing::internal::CaptureStdout();
        // Without an importer of its own, a test writes through the real repository; passing one
        // lets it imitate a failing write.
        auto st = RunMDBImport(importer ? importer : ImporterOf(*repo_), file, tables, true);
        // The capture has to be closed before the next Run, as gtest allows one capture of stdout
        // at a time.
        std::string out = ::testing::internal::GetCapturedStdout();
        return {st ? "" : st.error().message, out};
    }

    // Flattens a result into one string for a single comparison: cells joined by |, each row ended
    // by ; and NULL shown as ∅, as in "3|1|0|∅;". A query that fails is reported here, and the
    // text gathered so far is returned.
    std::string Query(const std::string& sql) {
        std::string out;
        auto lease = holder_->Use();
        auto st = lease->Query(sql, {}, [&](const db::Row& r) -> Status {
            for (int i = 0; i < r.Columns(); ++i) out += (i ? "|" : "") + (r.IsNull(i) ? "∅" : r.Text(i));
            out += ";";
            return Ok();
        });
        EXPECT_TRUE(st) << st.error().message;
        return out;
    }

    // Every stored cell of every entry, as text with its storage class.
    std::string FluxoDump() {
        // quote() writes text in quotes, numbers bare and NULL as a word, so a value stored as
        // text by one route and as a number by another shows up as a difference. The fixed order
        // keeps two dumps comparable.
        return Query(
            "SELECT codigofluxo, codigocontas, quote(datamovimento), quote(numerodocumento), quote(historico), "
            "codigoplanodecontas, quote(valorentrada), quote(valorsaida), quote(dataocorrencia), quote(datacadastro), "
            "quote(confirmacao), quote(observacao), quote(usuario), quote(dataatualizacao), quote(datainclusao), "
            "quote(excluido), quote(conta) FROM fluxo ORDER BY codigofluxo");
    }

    void ExpectReadmeFigures() {
        // 60 entries numbered between 3 and 76 leave gaps, so the file's own codes were kept and
        // not counted anew.
        EXPECT_EQ(Query("SELECT COUNT(*), MIN(codigofluxo), MAX(codigofluxo) FROM fluxo"), "60|3|76;");
        // Leaves out the deleted entries in whichever form the flag is stored: number, text or
        // letter.
        const std::string live = " FROM fluxo WHERE excluido NOT IN (1, '1', 'S')";
        EXPECT_EQ(Query("SELECT COUNT(*), printf('%.2f', SUM(valorentrada)), printf('%.2f', SUM(valorsaida))" + live),
                  "57|157524.61|102909.12;");
        // The boxes must add up to the totals above: 23 + 31 + 3 = 57 entries, and 3316.67 +
        // 154207.94 + 0.00 = 157524.61 received.
        EXPECT_EQ(Query("SELECT codigocontas, COUNT(*), printf('%.2f', SUM(valorentrada)), "
                        "printf('%.2f', SUM(valorsaida))" + live + " GROUP BY codigocontas"),
                  "1|23|3316.67|35686.93;2|31|154207.94|49714.78;4|3|0.00|17507.41;");
        // The deleted entries are included this time, so the sums are larger than the live ones.
        EXPECT_EQ(Query("SELECT printf('%.2f', SUM(valorentrada)), printf('%.2f', SUM(valorsaida)) FROM fluxo"),
                  "158620.18|108253.70;");
        // 54 + 3 + 3 = 60. The three N entries are live as well, which gives the 57 counted above.
        EXPECT_EQ(Query("SELECT excluido, COUNT(*) FROM fluxo GROUP BY excluido ORDER BY 1"), "0|54;1|3;N|3;")
            << "S and N become 1 and 0; a NULL takes the column's default";
        // Joining with '' makes the date plain text. Entry 10 falls on a leap day, and entry 27
        // has no occurrence date, which must stay NULL.
        EXPECT_EQ(Query("SELECT datamovimento || '', dataocorrencia IS NULL FROM fluxo WHERE codigofluxo IN (10, 27)"),
                  "2024-02-29 00:00:00|0;" "2024-09-06 00:00:00|1;");
        // Entry 40 lacks both cells and entry 50 just the document number: a missing cell is
        // stored as NULL and not as empty text.
        EXPECT_EQ(Query("SELECT numerodocumento IS NULL, usuario IS NULL FROM fluxo WHERE codigofluxo IN (40, 50)"),
                  "1|1;1|0;");
    }

    // Declared first and so destroyed last, after the repository and the holder that use the
    // database inside it.
    testing::TempDir dir_;
    std::unique_ptr<db::Holder> holder_;
    std::unique_ptr<repository::FluxoRepository> repo_;
};

TEST_F(Runner, AccessFileImportsEveryTableWithTheFixtureFigures) {
    auto [error, out] = Run(kLegacyMdb, kAllTables);
    ASSERT_EQ(error, "");
    std::string file = kLegacyMdb;
    // The std::string wrappers give the elements one type, without which the braced list could not
    // be looped over. Each line is searched for on its own, so their order is not checked.
    for (const auto& line : {"➜ Extraindo tabela 'contas' de '" + file + "'...\n",
                             std::string("➜ Inserindo 3 registros na tabela 'contas'...\n"),
                             std::string("✔ Tabela 'contas': 3 registros inseridos com sucesso!\n"),
                             std::string("✔ Tabela 'planodecontas': 8 registros inseridos com sucesso!\n"),
                             "➜ Extraindo tabela 'fluxo' de '" + file + "'...\n",
                             std::string("✔ Tabela 'fluxo': 60 registros inseridos com sucesso!\n")}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
    }
    // Code 3 is absent, so here too the codes come from the file. The administrator flag is stored
    // as 1 or 0.
    EXPECT_EQ(Query("SELECT codigocontas, descricao, administrador FROM contas ORDER BY 1"),
              "1|Caixa Escritório|0;2|Conta Corrente Banco|0;4|Caixa Diretoria|1;");
    EXPECT_EQ(Query("SELECT CodigoPlanoDeContas, mostrar, Administrador, CorFundo FROM planodecontas "
                    "WHERE CodigoPlanoDeContas IN (3, 10) ORDER BY 1"),
              "3|1|0|∅;10|0|1|#f3f4f6;");
    ExpectReadmeFigures();
}

TEST_F(Runner, AccdbCsvAndMdbGiveTheSameLedger) {
    // The .mdb result is the reference for the other two. The three imports go into the same
    // database, and the figures must still show 60 entries at the end.
    ASSERT_EQ(Run(kLegacyMdb, {"fluxo"}).first, "");
    std::string fromMdb = FluxoDump();
    ASSERT_EQ(Run(kLegacyAccdb, {"fluxo"}).first, "");
    EXPECT_EQ(FluxoDump(), fromMdb);
    ASSERT_EQ(Run(kLegacyCsv, {"fluxo"}).first, "");
    EXPECT_EQ(FluxoDump(), fromMdb);
    ExpectReadmeFigures();
}

TEST_F(Runner, ACsvFileAskedForEveryTableFillsOnlyFluxo) {
    // The extension is recognised in upper case too. As the last line shows, a single table asked
    // for by name is kept even for a CSV file.
    EXPECT_EQ(TablesForFile("x/export.CSV", kAllTables), std::vector<std::string>{"fluxo"});
    EXPECT_EQ(TablesForFile("x/dravik.mdb", kAllTables), kAllTables);
    EXPECT_EQ(TablesForFile("x/export.csv", (std::vector<std::string>{"contas"})), std::vector<std::string>{"contas"});
}

TEST_F(Runner, HeaderOnlyCsvWarnsForEachTableAndImportsNothing) {
    std::string path = dir_.File("vazio.csv");
    std::ofstream(path) << "codigofluxo;historico\r\n";
    std::string before = FluxoDump();
    // The list goes straight to the runner without TablesForFile, so contas is not dropped and
    // both tables must give their warning. A file with no rows is not an error.
    auto [error, out] = Run(path, {"fluxo", "contas"});
    EXPECT_EQ(error, "");
    EXPECT_NE(out.find("\u26A0\uFE0F  Tabela 'fluxo' não possui registros no arquivo.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\u26A0\uFE0F  Tabela 'contas' não possui registros no arquivo.\n"), std::string::npos) << out;
    EXPECT_EQ(FluxoDump(), before);
}

TEST_F(Runner, StopsAtTheFirstFailureKeepingEarlierTables) {
    // The patched file gets a directory apart from the one that holds the database.
    testing::TempDir other;
    std::string patched = PatchedWithoutPlanoDeContas(other);
    auto [error, out] = Run(patched, kAllTables);
    EXPECT_EQ(error,
              "falha ao extrair tabela 'planodecontas': erro ao ler arquivo Access: tabela 'planodecontas' não "
              "encontrada no arquivo (tabelas já importadas: contas)");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM contas"), "3;") << "contas was finished before the failure";
    // The lines that announce a table carry its name in quotes, so the missing 'fluxo' shows that
    // its extraction was not even started.
    EXPECT_EQ(out.find("'fluxo'"), std::string::npos) << "nothing after the failing table runs";

    // An importer that refuses whatever it is given. The file is still read properly, so the error
    // comes from the inserting step and has that step's wording; no earlier table was finished, so
    // none is listed.
    TableImporter refusing = [](const std::string&, const std::vector<std::string>&, const repository::RecordSource&,
                                bool, const repository::ImportProgress&) -> Expected<int64_t> {
        return Error("disco cheio");
    };
    EXPECT_EQ(Run(kLegacyMdb, {"contas"}, refusing).first, "erro ao inserir registros na tabela 'contas': disco cheio");

    std::string ragged = dir_.File("torto.csv");
    std::ofstream(ragged) << "a;b\n1;2\n3\n";
    EXPECT_EQ(Run(ragged, {"fluxo"}).first,
              "falha ao extrair tabela 'fluxo': erro ao analisar CSV: registro na linha 3: número errado de campos");
}

TEST(ProgressLine, PrintsAtMostOncePerSecondWithTheRate) {
    using Clock = ProgressLine::Clock;
    // The progress line reads this variable as its clock, so the test decides how time passes and
    // never has to wait.
    Clock::time_point now{};
    ProgressLine progress("fluxo", [&] { return now; });
    ::testing::internal::CaptureStdout();
    for (int64_t n = 1; n <= 8192; ++n) {
        // Time moves by 600 ms at each multiple of 1024 and stands still in between. At 1024 just
        // 0.6 s have passed, too little for a line; at 2048 it is 1.2 s, and 2048 / 1.2 = 1706.67
        // is printed as 1706, the fraction dropped.
        if (n % 1024 == 0) now += std::chrono::milliseconds(600);
        progress(n);
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    // Eight clock reads 600 ms apart: lines at 1.2 s, 2.4 s, 3.6 s and 4.8 s.
    EXPECT_EQ(out,
              "   … tabela 'fluxo': 2048 registros gravados (1706 registros/s)\n"
              "   … tabela 'fluxo': 4096 registros gravados (1706 registros/s)\n"
              "   … tabela 'fluxo': 6144 registros gravados (1706 registros/s)\n"
              "   … tabela 'fluxo': 8192 registros gravados (1706 registros/s)\n");
}

}  // namespace
}  // namespace orlix::importer
