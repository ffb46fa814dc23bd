// The CSV download, driven through its content provider as the HTTP server
// would drive it.
#include <gtest/gtest.h>

#include <fstream>

#include "internal/repository/fluxo_repository.h"
#include "internal/server/ledger/export_csv.h"
#include "internal/import/import_source.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

// Portuguese form: a UTF-8 byte order mark, which lets spreadsheets recognise the encoding, then
// semicolons, because the comma is the decimal mark in this form.
const std::string kHeader =
    "\xEF\xBB\xBF"
    "Código;Código do Caixa;Caixa;Data Movimento;Documento;Histórico;Código da Conta;Conta;Entrada;Saída;"
    "Data Ocorrência;Baixado;Excluído;Usuário;Data Cadastro;Data Atualização\n";
// English form: the same mark and the same sixteen columns, separated by commas since amounts use
// a decimal point.
const std::string kEnglishHeader =
    "\xEF\xBB\xBF"
    "Code,Cash Box Code,Cash Box,Movement Date,Document,History,Account Code,Account,Entry,Exit,Due Date,Cleared,"
    "Deleted,User,Created At,Updated At\n";

// What a client would have received. When the handler answers with a plain body, finished and cut
// both stay false and chunks stays 0.
struct Download {
    int status = 0;
    std::string contentType, disposition, body;
    bool finished = false;  // the provider ended the body normally
    bool cut = false;       // the provider asked to drop the connection
    int chunks = 0;
};

class Export : public LedgerServer {
protected:
    // Calls the handler directly and then plays the server's part: it invokes the content provider
    // again and again, each time with the number of bytes received so far, until the provider
    // calls done or returns false.
    Download Get(const models::SessionUser& user, std::vector<std::pair<std::string, std::string>> query = {}) {
        FakeRequest r("GET", user);
        for (const auto& [k, v] : query) r.Query(k, v);
        httplib::Response res;
        server::handleExportCSV(*server_, *r, res);
        Download d;
        d.status = res.status;
        d.contentType = res.get_header_value("Content-Type");
        d.disposition = res.get_header_value("Content-Disposition");
        // Answers without a provider, such as the 500 below, carry their text in the plain body.
        if (!res.content_provider_) {
            d.body = res.body;
            return d;
        }
        httplib::DataSink sink;
        // Accepts every write, like a client that keeps up, so a cut can come only from the
        // provider itself.
        sink.write = [&](const char* data, size_t n) {
            d.body.append(data, n);
            ++d.chunks;
            return true;
        };
        sink.done = [&] { d.finished = true; };
        sink.is_writable = [] { return true; };
        size_t offset = 0;
        // The limit on chunks stops a provider that keeps writing without ever calling done, which
        // would otherwise hang the test.
        while (!d.finished && d.chunks < 100000) {
            size_t before = d.body.size();
            if (!res.content_provider_(offset, 0, sink)) {
                d.cut = true;
                break;
            }
            // Advances by what this call really wrote, which may be nothing or several chunks.
            offset += d.body.size() - before;
        }
        return d;
    }
    // Counts newline bytes, header included. A newline inside a quoted cell would count as well,
    // so the tests that use this keep their texts on one line.
    size_t Lines(const std::string& body) { return std::count(body.begin(), body.end(), '\n'); }
};

TEST_F(Export, EmptyLedgerGivesTheHeaderOnly) {
    auto d = Get(Admin());
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.contentType, "text/csv; charset=utf-8");
    EXPECT_EQ(d.disposition, "attachment; filename=fluxo_de_caixa.csv");
    EXPECT_TRUE(d.finished);
    // The header alone already ends with a newline, so an empty ledger still gives a complete
    // file.
    EXPECT_EQ(d.body, kHeader);
}

TEST_F(Export, EachLanguageWritesTheFormItsSpreadsheetsRead) {
    // The semicolon in the name forces quotes in the Portuguese form but not in the English one,
    // where it is an ordinary character.
    AddBox(1, "Caixa; Central");
    AddLine(4, "Luz", "LZ");
    AddEntry(1, "2024-03-01 00:00:00", 0, 1234.5, 1, 4, "N", "Conta \"luz\", março");
    // The leading space must survive, so both forms write this document number in quotes.
    Exec("UPDATE fluxo SET numerodocumento = ' NF 1', confirmacao = 1, dataatualizacao = '2024-03-05 14:30:00' "
         "WHERE codigofluxo = 1");
    // The last field of the user is the language, which picks separator, decimal mark and date
    // form: 1234.5 is written 1234.50 here and 1234,50 in Portuguese.
    auto en = Get({1, "Admin", "admin", "admin", "en"});
    EXPECT_TRUE(en.finished);
    EXPECT_EQ(en.body, kEnglishHeader +
                           "1,1,Caixa; Central,2024-03-01,\" NF 1\",\"Conta \"\"luz\"\", março\",4,LZ,0.00,1234.50,"
                           "2024-03-01,1,0,admin,2024-03-01 00:00:00,2024-03-05 14:30:00\n");
    auto pt = Get(Admin());
    EXPECT_EQ(pt.body, kHeader +
                           "1;1;\"Caixa; Central\";01/03/2024;\" NF 1\";\"Conta \"\"luz\"\", março\";4;LZ;0,00;1234,50;"
                           "01/03/2024;1;0;admin;01/03/2024 00:00:00;05/03/2024 14:30:00\n");
    auto es = Get({1, "Admin", "admin", "admin", "es"});
    // Comparing from the first newline onwards skips the headers, which are in different
    // languages.
    EXPECT_EQ(es.body.substr(es.body.find('\n')), pt.body.substr(pt.body.find('\n')));  // Spanish: the same form
    // rfind with position 0 matches only at the start of the body, so this is a prefix test.
    EXPECT_EQ(es.body.rfind("\xEF\xBB\xBF" "Código;Código de Caja;Caja;Fecha Movimiento", 0), 0u);
}

// A text cell that a spreadsheet would take as a formula starts with an
// apostrophe; amounts (even negative ones) and ordinary texts are untouched.
TEST_F(Export, TextsThatLookLikeFormulasAreWrittenAsText) {
    AddBox(1, "=Caixa");
    AddLine(4, "Luz", "@LZ");
    // Pairs a typed history with the cell expected in the file. "\ry" gets the apostrophe and also
    // quotes, since a bare carriage return could end the record; "'citado'" already starts with an
    // apostrophe and gets no second one.
    struct Case {
        const char* historico;
        const char* written;
    } cases[] = {{"=SUM(A1:A9)", "'=SUM(A1:A9)"}, {"+5511", "'+5511"},          {"-2 parcelas", "'-2 parcelas"},
                 {"@cmd", "'@cmd"},               {"\tx", "'\tx"},           {"\ry", "\"'\ry\""},
                 {"a=b", "a=b"},                 {"'citado'", "'citado'"},   {"", ""}};
    int64_t code = 1;
    for (const auto& c : cases) AddEntry(code++, "2024-03-01 00:00:00", 0, 7.5, 1, 4, "N", c.historico);
    // A negative amount starts with a minus sign just like "-2 parcelas", but must stay a plain
    // number in the file.
    Exec("UPDATE fluxo SET valorentrada = -3.25 WHERE codigofluxo = 1");
    auto d = Get({1, "Admin", "admin", "admin", "en"});
    ASSERT_TRUE(d.finished);
    code = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.historico);
        // Box name and chart line mnemonic are guarded as well. For code 1 this builds
        // 1,1,'=Caixa,2024-03-01,DOC1,'=SUM(A1:A9),4,'@LZ,-3.25,7.50, and stops before the
        // remaining columns.
        const std::string record = std::to_string(code) + ",1,'=Caixa,2024-03-01,DOC" + std::to_string(code) + "," +
                                   c.written + ",4,'@LZ," + (code == 1 ? "-3.25" : "0.00") + ",7.50,";
        // The newline in front ties the match to the start of a record.
        EXPECT_NE(d.body.find("\n" + record), std::string::npos) << d.body;
        ++code;
    }
}

// What the grid shows is what the file holds: the filter's entries, in its order.
TEST_F(Export, TheCurrentFilterAndOrderAreExported) {
    AddBox(1, "Caixa");
    // Entries 1 and 2 differ in case and accent; the search for "elétrica" must find both.
    AddEntry(1, "2024-03-01 00:00:00", 10, 0, 1, 1, "N", "Venda ELÉTRICA");
    AddEntry(2, "2024-03-02 00:00:00", 20, 0, 1, 1, "N", "venda eletrica");
    AddEntry(3, "2024-03-03 00:00:00", 30, 0, 1, 1, "N", "Aluguel");
    AddEntry(4, "2024-03-04 00:00:00", 40, 0, 1, 1, "1", "eletrica apagada");
    auto d = Get({1, "Admin", "admin", "admin", "en"}, {{"historico", "elétrica"}, {"sort_cols", "f.valorentrada_DESC"}});
    // The header plus entries 2 and 1. Entry 3 does not match and entry 4 is deleted.
    EXPECT_EQ(Lines(d.body), 3u);
    // Descending by entry amount puts the 20 of entry 2 before the 10 of entry 1.
    EXPECT_LT(d.body.find("\n2,"), d.body.find("\n1,"));
    EXPECT_EQ(d.body.find("Aluguel"), std::string::npos);
    EXPECT_EQ(d.body.find("apagada"), std::string::npos);
    auto withDeleted = Get({1, "Admin", "admin", "admin", "en"}, {{"historico", "eletrica"}, {"mostrar_excluidos", "1"}});
    EXPECT_EQ(Lines(withDeleted.body), 4u);
    EXPECT_NE(withDeleted.body.find(",eletrica apagada,1,,40.00,0.00,2024-03-04,0,1,admin,"), std::string::npos)
        << withDeleted.body;
}

// Every form the export writes reads back through the CSV import into the
// same entries.
TEST_F(Export, EveryFormReadsBackThroughTheImport) {
    AddBox(1, "Caixa");
    AddLine(4, "Luz", "LZ");
    // Holds both separators and quotes, so the cell needs quoting whichever form is written.
    AddEntry(1, "2024-03-01 00:00:00", 0, 1234.5, 1, 4, "N", "Conta \"luz\"; março, ELÉTRICA");
    AddEntry(2, "2027-12-31 00:00:00", 0.01, 0, 1, 0, "1", "apagada\nem duas linhas");
    // Texts a spreadsheet would run as formulas are written guarded and come back as typed.
    const char* formulaLike[] = {"=HYPERLINK(\"http://x\";\"y\")", "+55 11 5555", "-10% desconto", "@fulano",
                                 "\tcom tabulação", "\rretorno"};
    int64_t code = 3;
    for (const char* text : formulaLike) AddEntry(code++, "2024-04-01 00:00:00", 5, 0, 1, 4, "N", text);
    // The guard has to come off the document number too, not just the history.
    Exec("UPDATE fluxo SET numerodocumento = '=1+1' WHERE codigofluxo = 3");
    Exec("UPDATE fluxo SET confirmacao = 1, numerodocumento = 'NF 9', dataatualizacao = '2024-03-05 14:30:00' "
         "WHERE codigofluxo = 1");
    // Turns the whole table into one comparable text, in code order. Movement and due dates are
    // cut to the day because the file holds no time for them, amounts are fixed at two decimals,
    // and the different deleted marks are reduced to 0 or 1.
    const std::string snapshot =
        "SELECT group_concat(codigofluxo || '|' || codigocontas || '|' || substr(datamovimento, 1, 10) || '|' || "
        "numerodocumento || '|' || historico || '|' || codigoplanodecontas || '|' || printf('%.2f', valorentrada) || "
        "'|' || printf('%.2f', valorsaida) || '|' || substr(dataocorrencia, 1, 10) || '|' || confirmacao || '|' || "
        "(excluido IN ('1', 'S', 1)) || '|' || usuario || '|' || datacadastro || '|' || dataatualizacao, ' # ') "
        "FROM (SELECT * FROM fluxo ORDER BY codigofluxo)";
    const std::string before = Text(snapshot);
    for (const char* lang : {"pt", "en", "es"}) {
        SCOPED_TRACE(lang);
        // Deleted entries are requested as well; without them entry 2 would be missing after the
        // import.
        auto d = Get({1, "Admin", "admin", "admin", lang}, {{"mostrar_excluidos", "1"}});
        ASSERT_TRUE(d.finished);
        const std::string path = dir_.path().string() + "/export-" + lang + ".csv";
        // Binary mode keeps the line break and carriage return bytes as exported. The temporary
        // stream closes at the end of this statement, so the file is complete before it is opened
        // for import.
        std::ofstream(path, std::ios::binary) << d.body;
        auto table = importer::OpenLegacyTable(path, "fluxo");
        ASSERT_TRUE(table) << table.error().message;
        // Emptied first, so whatever the snapshot finds afterwards came from the file.
        Exec("DELETE FROM fluxo");
        auto written = server_->FluxoRepo->ImportTableStream("fluxo", table->header, table->records(), true);
        ASSERT_TRUE(written) << written.error().message;
        // Entries 1 and 2 plus the six formula-like texts.
        EXPECT_EQ(*written, 8);
        EXPECT_EQ(Text(snapshot), before);
    }
}

TEST_F(Export, EveryVisibleLiveEntryIsExported) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    // Each tenth entry goes to the reserved box: 115 of the 1150, which is what the ordinary
    // user's file must lack.
    for (int i = 1; i <= 1150; ++i) AddEntry(i, "2024-01-01 00:00:00", 1, 0, i % 10 == 0 ? 2 : 1);
    AddEntry(2000, "2024-01-01 00:00:00", 1, 0, 1, 1, "S");
    auto admin = Get(Admin());
    EXPECT_TRUE(admin.finished);
    EXPECT_EQ(Lines(admin.body), 1 + 1150u);
    EXPECT_GE(admin.chunks, 3);  // streamed in batches, not built whole
    auto ordinary = Get(Ordinary());
    EXPECT_EQ(Lines(ordinary.body), 1 + 1150u - 115u);
    // Looks for the box name between the separators of the Portuguese form.
    EXPECT_EQ(ordinary.body.find(";Reservado;"), std::string::npos);
}

TEST_F(Export, HundredAndFiftyEntriesGiveHundredAndFiftyRecords) {
    // Inserted from the highest code down and spread over two days, so insertion order matches
    // neither the dates nor the codes.
    for (int i = 150; i >= 1; --i) AddEntry(i, "2024-02-" + std::string(i % 2 ? "01" : "02") + " 00:00:00", 1, 0);
    auto d = Get(Admin());
    EXPECT_EQ(Lines(d.body), 151u);
}

TEST_F(Export, AFailureAfterTheFirstBytesCutsTheConnection) {
    for (int i = 1; i <= 700; ++i) AddEntry(i, "2024-01-01 00:00:00", 1, 0);
    // A text in the amount column makes this one row fail to read, far enough down that the header
    // and earlier rows have already been sent.
    Exec("UPDATE fluxo SET valorentrada = 'dez' WHERE codigofluxo = 650");
    auto d = Get(Admin());
    // The status went out before the failure and cannot be changed, so dropping the connection is
    // how the client learns that the file is incomplete.
    EXPECT_EQ(d.status, 200);
    EXPECT_TRUE(d.cut);
    EXPECT_FALSE(d.finished);
    EXPECT_EQ(d.body.rfind(kHeader, 0), 0u);
}

TEST_F(Export, AFailureBeforeAnyByteAnswers500) {
    // The query needs this table, so it fails before the first byte and a proper error status can
    // still be sent.
    Exec("DROP TABLE contas");
    auto d = Get(Ordinary());
    EXPECT_EQ(d.status, 500);
    EXPECT_NE(d.body.find("erro ao consultar fluxo"), std::string::npos) << d.body;
}

}  // namespace
}  // namespace orlix::ledgertest
