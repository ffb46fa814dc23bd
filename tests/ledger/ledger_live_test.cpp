// The ledger routes through a running orlix: who may reach them, where they
// send the browser back to, and the CSV download as a browser receives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

size_t Lines(const std::string& body) { return std::count(body.begin(), body.end(), '\n'); }

// The Portuguese header, after the UTF-8 byte-order mark.
const char* const kHeader =
    "\xEF\xBB\xBF"
    "Código;Código do Caixa;Caixa;Data Movimento;Documento;Histórico;Código da Conta;Conta;Entrada;Saída;"
    "Data Ocorrência;Baixado;Excluído;Usuário;Data Cadastro;Data Atualização\n";

class LedgerLive : public ::testing::Test {
protected:
    LiveOrlix orlix;
};

TEST_F(LedgerLive, RoutesNeedASession) {
    ASSERT_TRUE(orlix.ok());
    for (const char* path : {"/fluxo/salvar", "/fluxo/excluir", "/contas/salvar", "/planos/excluir", "/contas",
                             "/api/export/csv", "/previsao/minimo"}) {
        SCOPED_TRACE(path);
        Answer a = orlix.Post(path, {{"id", "1"}, {"descricao", "x"}});
        EXPECT_EQ(a.status, 303);
        EXPECT_EQ(a.location, "/login");
    }
    EXPECT_EQ(orlix.QueryInt("SELECT COUNT(*) FROM contas WHERE descricao = ?", "x"), 0);
}

// A page of another site cannot set a box's minimum through the user's
// session: the post is refused before the route, and nothing is stored.
TEST_F(LedgerLive, MinimumIsSetOnlyFromOwnPages) {
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    ASSERT_FALSE(admin.empty());
    httplib::Client cli("127.0.0.1", orlix.port());
    const httplib::Params form = {{"codigocontas", "5858"}, {"minimo", "100,00"}};
    struct Case {
        const char* name;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"another site's origin", {{"Origin", "http://evil.example"}}, 403},
        {"a cross-site fetch", {{"Sec-Fetch-Site", "cross-site"}}, 403},
        {"its own page", {{"Origin", "http://127.0.0.1:" + std::to_string(orlix.port())}}, 200},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.headers.emplace("Cookie", admin);
        auto res = cli.Post("/previsao/minimo", c.headers, form);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(orlix.QueryInt("SELECT COUNT(*) FROM previsao_minimo"), c.status == 200 ? 1 : 0);
    }
}

TEST_F(LedgerLive, SaveReturnsToTheFilteredPage) {
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    ASSERT_FALSE(admin.empty());
    Answer a = orlix.Post("/fluxo/salvar",
                          {{"codigocontas", "5858"}, {"historico", "AO VIVO"}, {"valorentrada", "10,5"},
                           {"datamovimento", "2027-03-01"}, {"redirect", "/?historico=VIVO&pagina=1"}},
                          admin);
    EXPECT_EQ(a.status, 303);
    int64_t saved = orlix.QueryInt("SELECT codigofluxo FROM fluxo WHERE historico = ?", "AO VIVO");
    EXPECT_EQ(a.location, "/?historico=VIVO&pagina=1&fluxo_msg=entry_saved&fluxo_saved=" + std::to_string(saved));
    EXPECT_EQ(orlix.QueryText("SELECT CAST(valorentrada AS TEXT) FROM fluxo WHERE historico = ?", "AO VIVO"), "10.5");

    Answer offsite = orlix.Post("/fluxo/excluir", {{"id", "1"}, {"redirect", "/\t/evil.example"}}, admin);
    EXPECT_EQ(offsite.location, "/");
}

TEST_F(LedgerLive, CsvDownloadStreamsWhatTheUserMaySee) {
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    int64_t live = orlix.QueryInt("SELECT COUNT(*) FROM fluxo WHERE excluido = 'N'");
    ASSERT_GT(live, 0);  // the starter entries of a new database
    Answer a = orlix.Get("/api/export/csv", admin);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.Header("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(a.Header("Content-Disposition"), "attachment; filename=fluxo_de_caixa.csv");
    EXPECT_EQ(a.Header("Transfer-Encoding"), "chunked");
    EXPECT_EQ(a.body.rfind(kHeader, 0), 0u);
    EXPECT_EQ(Lines(a.body), 1u + static_cast<size_t>(live));

    // Once the starter box is reserved, an ordinary user's file holds none of its entries.
    orlix.Post("/contas/salvar", {{"codigocontas", "5858"}, {"descricao", "Caixa Principal"}, {"administrador", "1"}},
               admin);
    orlix.CreateUser("ana", "ana-pw-1", "usuario");
    std::string ana = orlix.Login("ana", "ana-pw-1");
    ASSERT_FALSE(ana.empty());
    int64_t hidden = orlix.QueryInt("SELECT COUNT(*) FROM fluxo WHERE codigocontas = 5858 AND excluido = 'N'");
    Answer own = orlix.Get("/api/export/csv", ana);
    EXPECT_EQ(own.status, 200);
    EXPECT_EQ(Lines(own.body), 1u + static_cast<size_t>(live - hidden));
    EXPECT_EQ(own.body.find("Caixa Principal"), std::string::npos);
}

}  // namespace
}  // namespace orlix::testing
