// Writing legacy tables into the database: replace and merge, the key rules,
// the empty-cell rules, and all-or-nothing.
#include <gtest/gtest.h>

#include "internal/db/holder.h"
#include "internal/db/fluxo_summary.h"
#include "internal/db/init.h"
#include "internal/db/search_index.h"
#include "internal/db/search_text.h"
#include "internal/repository/fluxo_repository.h"
#include "tests/support/temp_dir.h"

namespace orlix::repository {
namespace {

using Records = std::vector<ImportRecord>;

// Each test gets a fresh database file, a holder over it and a repository built on that holder.
// InitDB leaves rows in fluxo, so most tests start with a replacing import to have known contents.
class ImportTable : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use holder_ and
    // repo_ without checking them.
    void SetUp() override {
        auto db = db::InitDB(dir_.File("orlix.sqlite"));
        ASSERT_TRUE(db) << db.error().message;
        holder_ = std::make_unique<db::Holder>(*db);
        repo_ = std::make_unique<FluxoRepository>(*holder_);
    }

    // Each row's columns as text joined by "|", NULL shown as "∅", rows by ";".
    std::string Rows(const std::string& sql) {
        // An empty text cell adds nothing between the bars, so it stays distinct from NULL's "∅".
        // A query that finds no rows gives an empty string.
        std::string out;
        auto lease = holder_->Use();
        auto st = lease->Query(sql, {}, [&](const db::Row& r) -> Status {
            for (int i = 0; i < r.Columns(); ++i) out += (i ? "|" : "") + (r.IsNull(i) ? "∅" : r.Text(i));
            out += ";";
            return Ok();
        });
        // EXPECT is used because ASSERT needs a function returning void. After a failed query the
        // rows gathered so far are still returned.
        EXPECT_TRUE(st) << st.error().message;
        return out;
    }

    // A failed query gives -1, which no real count can equal, so it cannot pass for an empty
    // table.
    int64_t Count(const std::string& table) {
        auto lease = holder_->Use();
        return lease->QueryInt("SELECT COUNT(*) FROM " + table).value_or(-1);
    }

    // The summaries count what the ledger holds, and every entry's history
    // is found through the search index.
    void ExpectDerivedDataInStep() {
        // The ASSERTs below leave only this helper. The calling test is marked as failed but
        // carries on.
        auto lease = holder_->Use();
        auto conn = lease->Acquire();
        ASSERT_TRUE(conn);
        auto mismatches = db::SummaryMismatches(**conn);
        ASSERT_TRUE(mismatches) << mismatches.error().message;
        EXPECT_EQ(*mismatches, 0);
        // Histories under three characters are not looked up: the bulk load test's "a" and "b" are
        // passed over, while its "Café coado" is searched for.
        auto st = (*conn)->Query("SELECT codigofluxo, historico FROM fluxo WHERE length(historico) >= 3", {},
                                 [&](const db::Row& r) -> Status {
                                     // The stored history is folded before it becomes a query, so
                                     // accents and case have to be treated alike on both sides for
                                     // the entry to be found.
                                     const std::string q = db::IndexQuery(db::FoldText(r.Text(1)));
                                     // The rowid condition ties the search to this one entry, so
                                     // other entries with the same history cannot raise the count.
                                     // 0 means the entry is absent from the index, and -1 that the
                                     // query itself failed.
                                     auto hits = (*conn)->QueryInt(
                                         "SELECT COUNT(*) FROM fluxo_busca_historico WHERE fluxo_busca_historico "
                                         "MATCH ? AND rowid = ?",
                                         {q, r.Int(0)});
                                     EXPECT_EQ(hits.value_or(-1), 1) << r.Text(1);
                                     return Ok();
                                 });
        ASSERT_TRUE(st) << st.error().message;
    }

    // Returns the number of records written, or -1 with a recorded failure. The failure is not
    // fatal, so tests that ignore the result go on to their own checks.
    int64_t MustImport(const std::string& table, const std::vector<std::string>& header, const Records& records,
                       bool replace) {
        auto n = repo_->ImportTableRows(table, header, records, replace);
        EXPECT_TRUE(n) << n.error().message;
        return n.value_or(-1);
    }

    // Members are destroyed in reverse order: the repository goes before the holder it was built
    // on, and the directory object goes last.
    testing::TempDir dir_;
    std::unique_ptr<db::Holder> holder_;
    std::unique_ptr<FluxoRepository> repo_;
};

// Every case asks for a replace, so a refusal has to come before the table is emptied. The "
// Contas " case also shows that the name is trimmed and lower-cased before it appears in the
// message.
TEST_F(ImportTable, RefusesWhatCannotBeImported) {
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> header;
        Records records;
        const char* error;
    } cases[] = {
        {"no header", "fluxo", {}, {{"1"}}, "nenhum dado para importar"},
        {"no records", "fluxo", {"historico"}, {}, "nenhum dado para importar"},
        {"other table", "usuarios", {"usuario"}, {{"x"}}, "tabela 'usuarios' não permitida para importação"},
        {"nothing matches", " Contas ", {"foo", "[bar]"}, {{"1", "2"}},
         "nenhum coluna do arquivo corresponde às colunas da tabela contas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto n = repo_->ImportTableRows(c.table, c.header, c.records, true);
        // Fatal, because reading error() on the next line makes sense only when the import was
        // refused.
        ASSERT_FALSE(n);
        EXPECT_EQ(n.error().message, c.error);
    }
    // Nothing has been imported in this test, so the rows counted here are the ones InitDB left.
    EXPECT_GT(Count("fluxo"), 0) << "a refused import must not touch the table";
}

TEST_F(ImportTable, ReplaceWritesConvertedValuesAndSkipsBlankRecords) {
    std::vector<std::string> header = {" \"CodigoFluxo\" ", "[Historico]", "valorEntrada", "ValorSaida", "CodigoContas",
                                       "Confirmacao", "Excluido", "DataMovimento", "CentroCusto"};
    Records records = {
        {"10", "Venda", "R$ 1.234,56", "", "", "1", "", "05/03/2024 00:00:00", "X"},
        {"  ", "", " ", "", "", "", "", "", ""},  // blank: skipped, not counted
        {"11", "", "NULL", "12,5", "2", "", "S", "5/3/24 14:30", "Y"},
        {"12", "'Aspas'", "$300"},  // shorter than the header: missing cells are empty
    };
    // Four records go in and the blank one is not counted, which leaves 3.
    EXPECT_EQ(MustImport(" FLUXO ", header, records, true), 3);
    // An empty cell is stored according to its column: 0.0 for money, 0 for codigocontas and
    // confirmacao, "N" for excluido, NULL for the history and the date. The word "NULL" counts as
    // empty too, while an "S" in excluido becomes 1. The CAST shows the date as stored, without
    // any rewriting on read.
    EXPECT_EQ(Rows("SELECT codigofluxo, historico, valorentrada, valorsaida, codigocontas, confirmacao, excluido, "
                   "CAST(datamovimento AS TEXT) FROM fluxo ORDER BY codigofluxo"),
              "10|Venda|1234.56|0.0|0|1|N|2024-03-05 00:00:00;"
              "11|∅|0.0|12.5|2|0|1|2024-03-05 14:30;"
              "12|Aspas|300.0|0.0|0|0|N|∅;");
    // The cells arrive as text, so this makes sure that numbers were stored, and not text that
    // merely looks the same.
    EXPECT_EQ(Rows("SELECT typeof(valorentrada), typeof(codigocontas) FROM fluxo WHERE codigofluxo = 10"),
              "real|integer;");
}

// In fluxo a code already in use means a new entry, not an update. Code 7 is taken, so "repetido"
// gets 8, then 9 is still free for "novo". Both records count as written.
TEST_F(ImportTable, MergeIntoFluxoAddsNewEntriesAndKeepsExistingOnes) {
    std::vector<std::string> header = {"codigofluxo", "historico"};
    MustImport("fluxo", header, {{"7", "original"}}, true);
    EXPECT_EQ(MustImport("fluxo", header, {{"7", "repetido"}, {"9", "novo"}}, false), 2);
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo ORDER BY historico"),
              "9|novo;7|original;8|repetido;");
}

// In contas the same code means the same row, and the whole row is replaced. The second header has
// no administrador, so box 1 loses its "1" and reads NULL instead of keeping the old value. Box 2
// is not in the file and stays.
TEST_F(ImportTable, MergeIntoContasReplacesTheRowAndMissingColumnsTakeDefaults) {
    MustImport("contas", {"codigocontas", "descricao", "administrador"}, {{"1", "Caixa", "1"}, {"2", "Banco", "0"}},
               true);
    EXPECT_EQ(MustImport("contas", {"CodigoContas", "Descricao"}, {{"1", "Caixa Novo"}}, false), 1);
    EXPECT_EQ(Rows("SELECT codigocontas, descricao, administrador FROM contas ORDER BY codigocontas"),
              "1|Caixa Novo|∅;2|Banco|0;");
}

// The two key rules also hold inside a single file: fluxo keeps both records and moves the second
// to 6, while in contas the last record wins.
TEST_F(ImportTable, ReplaceWithRepeatedCodes) {
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"5", "a"}, {"5", "b"}}, true);
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo ORDER BY codigofluxo"), "5|a;6|b;");

    MustImport("contas", {"codigocontas", "descricao"}, {{"3", "primeira"}, {"3", "segunda"}}, true);
    EXPECT_EQ(Rows("SELECT codigocontas, descricao FROM contas"), "3|segunda;");
}

// A repeated code gets the next free key; a later record that names that
// very number must become a new entry too, not overwrite it.
TEST_F(ImportTable, AKeyTheDatabaseAssignedIsNotOverwrittenLater) {
    // The first record takes 5, the second finds 5 taken and gets 6, and the third finds 6 taken
    // and gets 7. This works only if assigned keys are remembered along with those read from the
    // file.
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"5", "a"}, {"5", "b"}, {"6", "c"}}, true);
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo ORDER BY codigofluxo"), "5|a;6|b;7|c;");
}

// Keys far beyond the legacy range follow the same rules as small ones.
TEST_F(ImportTable, LargeKeysAreKnownToo) {
    // 90000000000 does not fit in 32 bits, so keys have to be kept as 64-bit values throughout.
    MustImport("contas", {"codigocontas", "descricao"}, {{"90000000000", "grande"}, {"67108864", "limite"}}, true);
    // A separate merge has to find both keys already in the table and replace their rows.
    MustImport("contas", {"codigocontas", "descricao"}, {{"90000000000", "trocada"}, {"67108864", "trocada"}}, false);
    EXPECT_EQ(Rows("SELECT codigocontas, descricao FROM contas ORDER BY 1"), "67108864|trocada;90000000000|trocada;");

    // The repeated 67108863 makes the database assign 67108864, so the assigned key lies just past
    // the one in the file.
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"67108863", "a"}, {"67108863", "b"}}, true);
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo ORDER BY 1"), "67108863|a;67108864|b;");
}

TEST_F(ImportTable, UnusableCodesLetTheDatabaseAssignTheKey) {
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"40", "base"}}, true);
    // Letters, a negative number and zero are not used as keys. The records are still kept, and
    // numbering goes on from the highest key, 40, to give 41, 42 and 43.
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"abc", "letras"}, {"-3", "negativo"}, {"0", "zero"}}, false);
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo ORDER BY codigofluxo"),
              "40|base;41|letras;42|negativo;43|zero;");
}

TEST_F(ImportTable, AFailingRecordLeavesTheTableAsItWas) {
    MustImport("fluxo", {"codigofluxo", "historico"}, {{"1", "antes"}}, true);
    {
        auto lease = holder_->Use();
        // The trigger lets record 2 in and rejects record 3, so the failure comes when the table
        // has already been emptied and partly refilled.
        ASSERT_TRUE(lease->Exec("CREATE TRIGGER recusa BEFORE INSERT ON fluxo WHEN NEW.historico = 'falha' "
                                "BEGIN SELECT RAISE(ABORT, 'registro recusado'); END"));
    }
    auto n = repo_->ImportTableRows("fluxo", {"codigofluxo", "historico"}, {{"2", "ok"}, {"3", "falha"}, {"4", "ok"}},
                                    true);
    ASSERT_FALSE(n);
    EXPECT_EQ(n.error().message, "erro ao inserir registro: registro recusado");
    // The old row has to be back as well as record 2 gone, so emptying the table and inserting
    // must share one transaction.
    EXPECT_EQ(Rows("SELECT codigofluxo, historico FROM fluxo"), "1|antes;");
}

// A load into an emptied table builds the table's indexes, its summaries
// and its search index once at the end: they come back exactly as they were
// and answer for the new rows, and a load that fails leaves them in place
// with the old rows.
TEST_F(ImportTable, ABulkLoadPutsTheIndexesBackAndAFailedOneLeavesThemAsTheyWere) {
    // SQLite stores no SQL text for the indexes it creates by itself, so the NULL filter leaves
    // only those made by a CREATE INDEX statement.
    const std::string indexes =
        "SELECT name, sql FROM sqlite_master WHERE tbl_name = 'fluxo' AND type = 'index' "
        "AND sql IS NOT NULL ORDER BY name";
    const std::string triggers =
        "SELECT name, sql FROM sqlite_master WHERE tbl_name = 'fluxo' AND type = 'trigger' "
        "ORDER BY name";
    const std::string before = Rows(indexes);
    const std::string triggersBefore = Rows(triggers);
    // Without these two checks, comparing an empty list with an empty list would pass.
    ASSERT_NE(before, "");
    ASSERT_NE(triggersBefore, "");

    MustImport("fluxo", {"codigofluxo", "historico", "datamovimento"},
               {{"1", "a", "2024-01-02"}, {"2", "b", "2023-05-06"}}, true);
    EXPECT_EQ(Rows(indexes), before);
    // INDEXED BY makes the query fail if that index is missing or cannot be used, so an answer
    // proves it works. Only entry 1, dated 2024-01-02, lies after the bound.
    EXPECT_EQ(Rows("SELECT codigofluxo FROM fluxo INDEXED BY idx_fluxo_listagem_situacao WHERE datamovimento > '2024-01-01'"),
              "1;");
    EXPECT_EQ(Rows("PRAGMA integrity_check"), "ok;");
    ExpectDerivedDataInStep();

    // 1e999 is beyond the range of a double. The first record is valid, so the load fails after it
    // has begun.
    auto n = repo_->ImportTableRows("fluxo", {"codigofluxo", "valorentrada"}, {{"3", "1"}, {"4", "1e999"}}, true);
    ASSERT_FALSE(n);
    EXPECT_EQ(Rows(indexes), before);
    EXPECT_EQ(Rows(triggers), triggersBefore);
    EXPECT_EQ(Rows("SELECT codigofluxo FROM fluxo ORDER BY 1"), "1;2;");
    ExpectDerivedDataInStep();

    // Added to a full table, rows go through the triggers one by one.
    MustImport("fluxo", {"historico", "valorentrada"}, {{"Café coado", "2,50"}}, false);
    ExpectDerivedDataInStep();
}

TEST_F(ImportTable, StreamReportsProgressAndStopsOnASourceError) {
    Records records = {{"1", "a"}, {"2", "b"}, {"3", "c"}};
    std::vector<int64_t> seen;
    // The callback gets the running total after each record, hence 1, 2, 3 for three records.
    auto n = repo_->ImportTableStream("fluxo", {"codigofluxo", "historico"}, RecordsOf(records), true,
                                      [&](int64_t written) { seen.push_back(written); });
    ASSERT_TRUE(n) << n.error().message;
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 3}));

    int calls = 0;
    // The first call hands out a pointer into records, which has to outlive the import, and the
    // second call fails.
    RecordSource failing = [&]() -> Expected<const ImportRecord*> {
        if (calls++ == 0) return &records[0];
        return Error("erro ao analisar CSV: registro na linha 3: número errado de campos");
    };
    n = repo_->ImportTableStream("fluxo", {"codigofluxo", "historico"}, failing, true);
    ASSERT_FALSE(n);
    // The source's message has to come through unchanged, with no prefix added by the import.
    EXPECT_EQ(n.error().message, "erro ao analisar CSV: registro na linha 3: número errado de campos");
    // The three rows are those of the first load. Keeping the failed one would have left a single
    // row.
    EXPECT_EQ(Count("fluxo"), 3) << "the replace must have been rolled back";
}

}  // namespace
}  // namespace orlix::repository
