// The CSV download, driven through its content provider as the HTTP server
// would drive it.
#include <gtest/gtest.h>

#include "internal/server/export_csv.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

const std::string kHeader =
    "Caixa,Data Movimento,Documento,Historico,Conta,Entrada,Saida,Data Ocorrencia,Status,Usuario,Data Cadastro,"
    "Data Atualizacao\n";

struct Download {
    int status = 0;
    std::string contentType, disposition, body;
    bool finished = false;  // the provider ended the body normally
    bool cut = false;       // the provider asked to drop the connection
    int chunks = 0;
};

class Export : public LedgerServer {
protected:
    Download Get(const models::SessionUser& user) {
        FakeRequest r("GET", user);
        httplib::Response res;
        server::handleExportCSV(*server_, *r, res);
        Download d;
        d.status = res.status;
        d.contentType = res.get_header_value("Content-Type");
        d.disposition = res.get_header_value("Content-Disposition");
        if (!res.content_provider_) {
            d.body = res.body;
            return d;
        }
        httplib::DataSink sink;
        sink.write = [&](const char* data, size_t n) {
            d.body.append(data, n);
            ++d.chunks;
            return true;
        };
        sink.done = [&] { d.finished = true; };
        sink.is_writable = [] { return true; };
        size_t offset = 0;
        while (!d.finished && d.chunks < 100000) {
            size_t before = d.body.size();
            if (!res.content_provider_(offset, 0, sink)) {
                d.cut = true;
                break;
            }
            offset += d.body.size() - before;
        }
        return d;
    }
    size_t Lines(const std::string& body) { return std::count(body.begin(), body.end(), '\n'); }
};

TEST_F(Export, EmptyLedgerGivesTheHeaderOnly) {
    auto d = Get(Admin());
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.contentType, "text/csv; charset=utf-8");
    EXPECT_EQ(d.disposition, "attachment; filename=fluxo_de_caixa.csv");
    EXPECT_TRUE(d.finished);
    EXPECT_EQ(d.body, kHeader);
}

TEST_F(Export, RecordsAreQuotedAndFormattedLikeTheListing) {
    AddBox(1, "Caixa, Central");
    AddLine(4, "Luz", "LZ");
    AddEntry(1, "2024-03-01 00:00:00", 0, 1234.5, 1, 4, "N", "Conta \"luz\", março");
    Exec("UPDATE fluxo SET numerodocumento = ' NF 1', confirmacao = 1, dataatualizacao = NULL WHERE codigofluxo = 1");
    AddEntry(2, "2024-03-02 00:00:00", 10, 0, 1, 4, "1", "apagada");
    auto en = Get({1, "Admin", "admin", "admin", "en"});
    EXPECT_TRUE(en.finished);
    EXPECT_EQ(en.body, kHeader +
                           "\"Caixa, Central\",2024-03-01T00:00:00Z,\" NF 1\",\"Conta \"\"luz\"\", março\",LZ,0.00,"
                           "1234.50,2024-03-01T00:00:00Z,1,admin,2024-03-01T00:00:00Z,\n");
    EXPECT_EQ(Get(Admin()).body, en.body);  // the language changes nothing
}

TEST_F(Export, EveryVisibleLiveEntryIsExported) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    for (int i = 1; i <= 1150; ++i) AddEntry(i, "2024-01-01 00:00:00", 1, 0, i % 10 == 0 ? 2 : 1);
    AddEntry(2000, "2024-01-01 00:00:00", 1, 0, 1, 1, "S");
    auto admin = Get(Admin());
    EXPECT_TRUE(admin.finished);
    EXPECT_EQ(Lines(admin.body), 1 + 1150u);
    EXPECT_GE(admin.chunks, 3);  // streamed in batches, not built whole
    auto ordinary = Get(Ordinary());
    EXPECT_EQ(Lines(ordinary.body), 1 + 1150u - 115u);
    EXPECT_EQ(ordinary.body.find("\nReservado,"), std::string::npos);
}

TEST_F(Export, HundredAndFiftyEntriesGiveHundredAndFiftyRecords) {
    for (int i = 150; i >= 1; --i) AddEntry(i, "2024-02-" + std::string(i % 2 ? "01" : "02") + " 00:00:00", 1, 0);
    auto d = Get(Admin());
    EXPECT_EQ(Lines(d.body), 151u);
}

TEST_F(Export, AFailureAfterTheFirstBytesCutsTheConnection) {
    for (int i = 1; i <= 700; ++i) AddEntry(i, "2024-01-01 00:00:00", 1, 0);
    Exec("UPDATE fluxo SET valorentrada = 'dez' WHERE codigofluxo = 650");
    auto d = Get(Admin());
    EXPECT_EQ(d.status, 200);
    EXPECT_TRUE(d.cut);
    EXPECT_FALSE(d.finished);
    EXPECT_EQ(d.body.rfind(kHeader, 0), 0u);
}

TEST_F(Export, AFailureBeforeAnyByteAnswers500) {
    Exec("DROP TABLE contas");
    auto d = Get(Ordinary());
    EXPECT_EQ(d.status, 500);
    EXPECT_NE(d.body.find("erro ao consultar fluxo"), std::string::npos) << d.body;
}

}  // namespace
}  // namespace orlix::ledgertest
