// The recurring entries window's routes, called directly.
#include <gtest/gtest.h>

#include "internal/server/ledger/recorrencias_page.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

class RecurrenceRoutes : public LedgerServer {
protected:
    void SetUp() override {
        LedgerServer::SetUp();
        AddBox(1, "Banco");
    }
    // Fills in a complete valid form for a new recurrence: code 0, 2500 out each month from
    // 2027-01-10, ending after three entries. Tests change single fields of it, so whatever is
    // refused comes from the changed field.
    static void Fill(FakeRequest& r) {
        r.Form("codigo", "0").Form("codigocontas", "1").Form("historico", "Aluguel da loja").Form("lang", "pt");
        r.Form("valorsaida", "2.500,00").Form("inicio", "2027-01-10").Form("intervalo", "mensal");
        r.Form("termino", "quantidade").Form("quantidade", "3");
    }
    // Runs a handler without going through routing. Success and refusal both answer with a 303
    // redirect, so the outcome can be told only from the msg code in the returned Location.
    std::string Call(void (*h)(server::Server&, server::Request&, server::Response&), FakeRequest& r) {
        httplib::Response res;
        h(*server_, *r, res);
        EXPECT_EQ(res.status, 303);
        return res.get_header_value("Location");
    }
};

TEST_F(RecurrenceRoutes, SaveListAndEnd) {
    FakeRequest r;
    Fill(r);
    EXPECT_EQ(Call(server::handleSalvarRecorrencia, r), "/recorrencias?msg=recurrence_saved");
    // Saving writes the entries at once, one for each of the three occurrences, with "2.500,00"
    // read as 2500.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo WHERE valorsaida = 2500 AND historico = 'Aluguel da loja'"), 3);

    FakeRequest get("GET");
    httplib::Response page;
    server::handleRecorrencias(*server_, *get, page);
    EXPECT_NE(page.body.find("Aluguel da loja"), std::string::npos) << page.body.substr(0, 300);

    FakeRequest end;
    // The code is read back from the table, which holds just the recurrence saved above.
    end.Form("codigo", std::to_string(Int("SELECT codigo FROM recorrencia")));
    EXPECT_EQ(Call(server::handleEncerrarRecorrencia, end), "/recorrencias?msg=recurrence_ended");
    // Ending is not repeatable: the same request sent again no longer finds a recurrence to end.
    EXPECT_EQ(Call(server::handleEncerrarRecorrencia, end), "/recorrencias?msg=recurrence_not_found");
}

TEST_F(RecurrenceRoutes, ThePickersAreTheEditors) {
    AddLine(1, "Aluguel", "ALU");
    AddLine(2, "Antiga", "ANT");
    Exec("UPDATE planodecontas SET mostrar = (CodigoPlanoDeContas = 1)");
    FakeRequest get("GET");
    httplib::Response page;
    server::handleRecorrencias(*server_, *get, page);
    EXPECT_NE(page.body.find("<option value=\"1\">Banco</option>"), std::string::npos);
    EXPECT_NE(page.body.find("<option value=\"1\">Aluguel</option>"), std::string::npos);
    // A line kept out of the pickers stays in the list, hidden, for a recurrence that names it.
    EXPECT_NE(page.body.find("<option value=\"2\" data-hidden=\"1\" hidden>Antiga</option>"), std::string::npos);
    EXPECT_NE(page.body.find("<option value=\"semanal\">"), std::string::npos);
    EXPECT_NE(page.body.find("<option value=\"anual\">"), std::string::npos);
}

TEST_F(RecurrenceRoutes, RefusalsSaveNothing) {
    // Each case overrides a few fields of the valid form. The dates sit right at the edge:
    // February 30 does not exist, and 2027-01-09 is one day before the start.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> set;
        const char* code;
    } cases[] = {
        {"no box", {{"codigocontas", ""}}, "entry_box_required"},
        {"no history", {{"historico", ""}}, "entry_history_required"},
        {"no amount", {{"valorsaida", ""}}, "entry_one_value"},
        {"bad start", {{"inicio", "2027-02-30"}}, "entry_date_invalid"},
        {"unknown interval", {{"intervalo", "diario"}}, "installments_interval_invalid"},
        {"every zero days", {{"intervalo", "dias"}, {"intervalo_dias", "0"}}, "installments_interval_invalid"},
        {"no count", {{"quantidade", "0"}}, "recurrence_end_invalid"},
        {"ends before it starts", {{"termino", "data"}, {"fim", "2027-01-09"}}, "recurrence_end_invalid"},
        {"unknown recurrence", {{"codigo", "77"}}, "recurrence_not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r;
        Fill(r);
        // Must come after Fill, whose values it replaces.
        for (auto [k, v] : c.set) r.Set(k, v);
        EXPECT_EQ(Call(server::handleSalvarRecorrencia, r), std::string("/recorrencias?msg=") + c.code);
        // Both tables are checked because a save writes to both, and a refusal must not leave
        // entries without their recurrence or the reverse.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);
        EXPECT_EQ(Int("SELECT COUNT(*) FROM recorrencia"), 0);
    }
}

}  // namespace
}  // namespace orlix::ledgertest
