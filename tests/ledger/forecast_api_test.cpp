// GET /api/previsao: the forecast's JSON, field by field; POST
// /previsao/minimo: a cash box's minimum as the user types it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "internal/server/ledger/previsao_api.h"
#include "internal/server/ledger/previsao_minimo.h"
#include "tests/ledger/server_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

// The route's handler is called here as a plain function on the fixture's server object, so a test
// reads the status and body it left in the response. The tests below and the minimum route's
// fixture both fetch the forecast through Get.
class ForecastApi : public LedgerServer {
protected:
    // A null dias leaves the parameter out of the query altogether, which is how the tests reach
    // the default window; an empty string would be a parameter that is present.
    httplib::Response Get(const char* dias) {
        FakeRequest r("GET");
        if (dias) r.Query("dias", dias);
        httplib::Response res;
        server::handlePrevisaoAPI(*server_, *r, res);
        return res;
    }
};

TEST_F(ForecastApi, AnswersTheDaysOverdueAndFirstNegativeDay) {
    // Today is 2027-03-10 for as long as this object lives. Every date in the expected text is
    // counted from it, so it has to come before the first call to the handler.
    testing::PinnedClock clock(testing::UtcInstant(2027, 3, 10, 12), "UTC0");
    AddBox(1, "Banco");
    // The settled 1000 makes the opening balance. The unsettled 200.5 of 5 March is overdue and is
    // counted on today: 1000 - 200.50 = 799.50. Tomorrow's 5009.50 then gives 799.50 - 5009.50 =
    // -4210.00, the first negative day.
    Exec(
        "INSERT INTO fluxo (codigocontas, datamovimento, historico, valorentrada, valorsaida, confirmacao, excluido) "
        "VALUES (1, '2027-03-01 00:00:00', 'saldo', 1000, 0, 1, 'N'), (1, '2027-03-05 00:00:00', 'atrasado', 0, "
        "200.5, 0, 'N'), (1, '2027-03-11 00:00:00', 'aluguel', 0, 5009.5, 0, 'N')");
    auto res = Get("3");
    ASSERT_EQ(res.status, 200);
    // The body is compared as text, so the order of the keys and the two decimals of each amount
    // are held fixed too. With no minimum set, the first alert repeats the first negative day and
    // its box fields are null.
    EXPECT_EQ(res.body, R"({"saldo_inicial":1000.00,"dias":[)"
                        R"({"data":"2027-03-10","entradas":0.00,"saidas":200.50,"saldo":799.50},)"
                        R"({"data":"2027-03-11","entradas":0.00,"saidas":5009.50,"saldo":-4210.00},)"
                        R"({"data":"2027-03-12","entradas":0.00,"saidas":0.00,"saldo":-4210.00}],)"
                        R"("atrasados":{"quantidade":1,"entradas":0.00,"saidas":200.50},)"
                        R"("primeiro_negativo":{"data":"2027-03-11","saldo":-4210.00},)"
                        R"("minimos":[],"primeiro_alerta":{"data":"2027-03-11","saldo":-4210.00,)"
                        R"("codigocontas":null,"nome":null}})");
    // Today is the first of the 30 days, so the last one is 29 days on: 10 March + 29 = 8 April.
    EXPECT_NE(Get(nullptr).body.find("\"2027-04-08\""), std::string::npos);  // 30 days by default
    // 366 is one more than the longest window accepted on the next line.
    for (const char* bad : {"0", "366", "x"}) EXPECT_EQ(Get(bad).status, 400) << bad;
    // The last of 365 days is 364 days after today. The window crosses 29 February 2028, so it
    // ends on 8 March and not on the 9th.
    EXPECT_NE(Get("365").body.find("\"2028-03-08\""), std::string::npos);
}

// Box 2 has quotation marks in its name so that the forecast's JSON has to escape them, and box 9
// is reserved, for the cases where an ordinary user is refused.
class ForecastMinimumRoute : public ForecastApi {
protected:
    void SetUp() override {
        ForecastApi::SetUp();
        AddBox(1, "Banco");
        AddBox(2, "Caixa \"X\"");
        AddBox(9, "Cofre", true);
    }
    // The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. A body that is not JSON makes parse throw, which also fails the test.
    nlohmann::json Post(const std::string& caixa, const std::string& minimo, models::SessionUser user = Admin(),
                        int status = 200) {
        FakeRequest r("POST", std::move(user));
        r.Form("codigocontas", caixa).Form("minimo", minimo);
        httplib::Response res;
        server::handlePrevisaoMinimo(*server_, *r, res);
        EXPECT_EQ(res.status, status) << res.body;
        return nlohmann::json::parse(res.body);
    }
    // Reads the minimum in whole cents, as text, so 1.250,00 must come back as exactly "125000".
    std::string Stored(int64_t caixa) {
        return Text("SELECT CAST(minimo_centavos AS TEXT) FROM previsao_minimo WHERE codigocontas = ?", {caixa});
    }
};

TEST_F(ForecastMinimumRoute, SavesTheTypedAmountAndTheForecastNamesTheBox) {
    testing::PinnedClock clock(testing::UtcInstant(2027, 3, 10, 12), "UTC0");
    // Box 2 opens with 2000 and pays 789.50 on 12 March, which leaves 1210.50: below the minimum
    // of 1250 saved later, yet above zero.
    Exec(
        "INSERT INTO fluxo (codigocontas, datamovimento, historico, valorentrada, valorsaida, confirmacao, excluido) "
        "VALUES (2, '2027-03-01 00:00:00', 'saldo', 2000, 0, 1, 'N'), (2, '2027-03-12 00:00:00', 'fornecedor', 0, "
        "789.5, 0, 'N')");
    struct Case {
        const char* lang;
        const char* typed;
        const char* stored;
    } cases[] = {{"pt", "1.250,00", "125000"}, {"en", "1,250.5", "125050"}, {"es", "1250,75", "125075"}};
    // The user's language decides which sign groups thousands and which marks decimals. All cases
    // write to the same box, so each save also has to replace the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        auto user = Admin();
        user.Lang = c.lang;
        auto answer = Post("2", c.typed, user);
        EXPECT_TRUE(answer["success"].get<bool>());
        EXPECT_EQ(Stored(2), c.stored);
    }
    // The loop leaves 1250.75 behind, so the minimum is set again to a known 1250.00 before the
    // forecast is read.
    auto saved = Post("2", "1.250,00");
    EXPECT_EQ(saved["message"], "Saldo mínimo salvo.");
    auto forecast = nlohmann::json::parse(Get("5").body);
    EXPECT_EQ(forecast["minimos"].dump(), R"([{"codigocontas":2,"minimo":1250.0,"nome":"Caixa \"X\""}])");
    // The parsed object keeps its keys in alphabetical order, so dump gives them in that order
    // whatever the order in the body. 1210.50 is under 1250.00, so box 2 is named on 12 March.
    EXPECT_EQ(forecast["primeiro_alerta"].dump(),
              R"({"codigocontas":2,"data":"2027-03-12","nome":"Caixa \"X\"","saldo":1210.5})");
    EXPECT_TRUE(forecast["primeiro_negativo"].is_null());

    // Blank clears it.
    auto cleared = Post("2", "  ");
    EXPECT_EQ(cleared["message"], "Saldo mínimo retirado.");
    // Clearing removes the row instead of storing 0; a minimum of 0 would still warn when the box
    // itself falls below zero.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM previsao_minimo"), 0);
    EXPECT_TRUE(nlohmann::json::parse(Get("5").body)["primeiro_alerta"].is_null());
}

TEST_F(ForecastMinimumRoute, RefusalsSayWhyInTheUsersLanguageAndStoreNothing) {
    // An unknown, a missing and a reserved box all get the same 404 and the same sentence, so the
    // answer does not tell an ordinary user that a reserved box exists.
    struct Case {
        const char* name;
        const char* lang;
        bool admin;
        const char* caixa;
        const char* minimo;
        int status;
        const char* error;
    } cases[] = {
        {"bad amount", "pt", true, "1", "12,3,4", 400, "Valor inválido: escreva como 1.234,56 ou 1234,56."},
        {"bad amount in English", "en", true, "1", "1.234,56", 400, "Invalid amount: write it as 1,234.56 or 1234.56."},
        {"a sign", "es", true, "1", "-10", 400, "Importe no válido: escríbalo como 1.234,56 o 1234,56."},
        {"too large", "pt", true, "1", "99999999999999999", 400, "Valor acima do limite de 10.000.000.000.000,00."},
        {"unknown box", "pt", true, "77", "10", 404,
         "Escolha um caixa que exista e que você possa ver. Nada foi alterado."},
        {"no box", "en", true, "", "10", 404,
         "Choose a cash box that exists and that you may see. Nothing was changed."},
        {"reserved box for an ordinary user", "pt", false, "9", "10", 404,
         "Escolha um caixa que exista e que você possa ver. Nada foi alterado."},
        {"clearing a reserved box for an ordinary user", "pt", false, "9", "", 404,
         "Escolha um caixa que exista e que você possa ver. Nada foi alterado."},
    };
    // Box 9 starts with the only minimum, written straight to the table. If the reserved-box cases
    // were let through, saving "10" would turn the 500 into 1000 and clearing would bring the
    // count to 0, so the two checks at the end of the loop catch both.
    Exec("INSERT INTO previsao_minimo (codigocontas, minimo_centavos) VALUES (9, 500)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = c.admin ? Admin() : Ordinary();
        user.Lang = c.lang;
        auto answer = Post(c.caixa, c.minimo, user, c.status);
        EXPECT_FALSE(answer["success"].get<bool>());
        EXPECT_EQ(answer["error"], c.error);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM previsao_minimo"), 1);
        EXPECT_EQ(Stored(9), "500");
    }
}

}  // namespace
}  // namespace orlix::ledgertest
