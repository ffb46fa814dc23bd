// GET /api/previsao: the forecast's JSON, field by field.
#include <gtest/gtest.h>

#include "internal/server/ledger/previsao_api.h"
#include "tests/ledger/server_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

class ForecastApi : public LedgerServer {
protected:
    httplib::Response Get(const char* dias) {
        FakeRequest r("GET");
        if (dias) r.Query("dias", dias);
        httplib::Response res;
        server::handlePrevisaoAPI(*server_, *r, res);
        return res;
    }
};

TEST_F(ForecastApi, AnswersTheDaysOverdueAndFirstNegativeDay) {
    testing::PinnedClock clock(testing::UtcInstant(2027, 3, 10, 12), "UTC0");
    AddBox(1, "Banco");
    Exec(
        "INSERT INTO fluxo (codigocontas, datamovimento, historico, valorentrada, valorsaida, confirmacao, excluido) "
        "VALUES (1, '2027-03-01 00:00:00', 'saldo', 1000, 0, 1, 'N'), (1, '2027-03-05 00:00:00', 'atrasado', 0, "
        "200.5, 0, 'N'), (1, '2027-03-11 00:00:00', 'aluguel', 0, 5009.5, 0, 'N')");
    auto res = Get("3");
    ASSERT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"saldo_inicial":1000.00,"dias":[)"
                        R"({"data":"2027-03-10","entradas":0.00,"saidas":200.50,"saldo":799.50},)"
                        R"({"data":"2027-03-11","entradas":0.00,"saidas":5009.50,"saldo":-4210.00},)"
                        R"({"data":"2027-03-12","entradas":0.00,"saidas":0.00,"saldo":-4210.00}],)"
                        R"("atrasados":{"quantidade":1,"entradas":0.00,"saidas":200.50},)"
                        R"("primeiro_negativo":{"data":"2027-03-11","saldo":-4210.00}})");
    EXPECT_NE(Get(nullptr).body.find("\"2027-04-08\""), std::string::npos);  // 30 days by default
    for (const char* bad : {"0", "366", "x"}) EXPECT_EQ(Get(bad).status, 400) << bad;
    EXPECT_NE(Get("365").body.find("\"2028-03-08\""), std::string::npos);
}

}  // namespace
}  // namespace orlix::ledgertest
