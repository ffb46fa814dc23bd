// The editor's installments: the route that splits, dates and saves them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "internal/server/ledger/fluxo_handlers.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

// The tests call the route's handler directly, without a running server, then read the fluxo table
// to see what was stored. A refusal or failure is judged twice: by the code in the redirect and by
// the count of rows left behind.
class Installments : public LedgerServer {
protected:
    void SetUp() override {
        LedgerServer::SetUp();
        AddBox(1, "Caixa");
        // The third argument reserves box 9; AllOrNothing books into it as an ordinary user.
        AddBox(9, "Cofre", true);
    }
    // The editor's fields for an exit of `valor`, plus the plan.
    static void Fill(FakeRequest& r, const std::string& valor, const std::string& parcelas,
                     const std::string& intervalo) {
        r.Form("codigocontas", "1").Form("valorsaida", valor).Form("historico", "Notebook").Form("lang", "pt");
        // The due date lies ten days after the movement date, so a test can tell whether both
        // dates move with each part.
        r.Form("numerodocumento", "NF 88").Form("datamovimento", "2027-01-31").Form("dataocorrencia", "2027-02-10");
        // With valor_total "1" the amount is a total to be split; with "0" each part carries the
        // full amount.
        r.Form("parcelas", parcelas).Form("intervalo", intervalo).Form("valor_total", "1").Form("redirect", "/");
    }
    std::string Call(FakeRequest& r) {
        httplib::Response res;
        server::handleParcelarFluxo(*server_, *r, res);
        EXPECT_EQ(res.status, 303);
        return res.get_header_value("Location");
    }
    // "movement|due|document|amount|confirmed" per row, in code order.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        // Both dates are cut to the day and the amount is fixed at two decimals, so rows compare
        // as plain text. The history closes the string as a sixth field. In SQL a NULL operand
        // makes the whole concatenation NULL.
        auto st = Db().Query(
            "SELECT substr(datamovimento, 1, 10) || '|' || substr(dataocorrencia, 1, 10) || '|' || numerodocumento "
            "|| '|' || printf('%.2f', valorsaida) || '|' || confirmacao || '|' || historico FROM fluxo "
            "ORDER BY codigofluxo",
            {}, [&](const db::Row& row) {
                out.push_back(row.Text(0));
                return Ok();
            });
        EXPECT_TRUE(st);
        return out;
    }
};

// 100000 cents over 12 give 8333 each with 4 left over, which the first part takes: 83.37. Dates
// count from the first one, not from the part before: February is cut to the 28th, yet March
// returns to the 31st.
TEST_F(Installments, TwelveMonthlyPartsOfATotalKeepTheDayAndAddUp) {
    FakeRequest r;
    Fill(r, "1.000,00", "12", "mensal");
    r.Form("confirmacao", "1");  // installments are always pending
    EXPECT_EQ(Call(r), "/?fluxo_msg=entry_saved&fluxo_saved=1");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0], "2027-01-31|2027-02-10|NF 88 1/12|83.37|0|Notebook");
    EXPECT_EQ(rows[1], "2027-02-28|2027-03-10|NF 88 2/12|83.33|0|Notebook");
    EXPECT_EQ(rows[2], "2027-03-31|2027-04-10|NF 88 3/12|83.33|0|Notebook");
    EXPECT_EQ(rows[11], "2027-12-31|2028-01-10|NF 88 12/12|83.33|0|Notebook");
    // Each amount is rounded to whole cents before summing, so floating-point error cannot blur
    // the total.
    EXPECT_EQ(Int("SELECT SUM(CAST(ROUND(valorsaida * 100) AS INTEGER)) FROM fluxo"), 100000);
}

TEST_F(Installments, EachPartAndDayIntervals) {
    FakeRequest weekly;
    Fill(weekly, "10,00", "3", "semanal");
    weekly.Set("valor_total", "0");
    Call(weekly);
    FakeRequest days;
    Fill(days, "10,00", "2", "dias");
    // Starting from January 31, 45 days lead to March 17. With an empty document number the part
    // is stored as plain "1/2", with no leading space.
    days.Form("intervalo_dias", "45").Set("numerodocumento", "");
    Call(days);
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "2027-01-31|2027-02-10|NF 88 1/3|10.00|0|Notebook",
                          "2027-02-07|2027-02-17|NF 88 2/3|10.00|0|Notebook",
                          "2027-02-14|2027-02-24|NF 88 3/3|10.00|0|Notebook",
                          "2027-01-31|2027-02-10|1/2|5.00|0|Notebook",
                          "2027-03-17|2027-03-27|2/2|5.00|0|Notebook",
                      }));
}

// Each case spoils a valid plan of three monthly parts. One cent cannot fill two parts, and 24
// monthly parts from 2099-06-01 would end in May 2101.
TEST_F(Installments, RefusalsSaveNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> set;
        const char* code;
    } cases[] = {
        {"one part", {{"parcelas", "1"}}, "installments_count_invalid"},
        {"too many", {{"parcelas", "361"}}, "installments_count_invalid"},
        {"not a number", {{"parcelas", "doze"}}, "installments_count_invalid"},
        {"unknown interval", {{"intervalo", "mensalmente"}}, "installments_interval_invalid"},
        {"yearly is for recurrences", {{"intervalo", "anual"}}, "installments_interval_invalid"},
        {"every zero days", {{"intervalo", "dias"}, {"intervalo_dias", "0"}}, "installments_interval_invalid"},
        {"a cent in two", {{"valorsaida", "0,01"}, {"parcelas", "2"}}, "installments_too_small"},
        {"past 2100", {{"datamovimento", "2099-06-01"}, {"parcelas", "24"}}, "entry_date_invalid"},
        {"no history", {{"historico", " "}}, "entry_history_required"},
        {"both amounts", {{"valorentrada", "5"}}, "entry_one_value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r;
        Fill(r, "100,00", "3", "mensal");
        // Set replaces a value that Fill gave, and also supplies valorentrada, which Fill leaves
        // out.
        for (auto [k, v] : c.set) r.Set(k, v);
        EXPECT_EQ(Call(r), std::string("/?fluxo_msg=") + c.code);
        // The cases share one database, so a row saved by one would fail the later ones too.
        EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);
    }
}

// All parts or none: a failure on the fifth leaves no first four behind, and
// an ordinary user cannot book them into a reserved box.
TEST_F(Installments, AllOrNothing) {
    // The pattern matches only "NF 88 5/12". SQLite's ABORT undoes just the failing statement, so
    // an empty table afterwards shows that the parts inserted before it were rolled back as well.
    Exec(
        "CREATE TRIGGER fail_fifth BEFORE INSERT ON fluxo WHEN NEW.numerodocumento LIKE '% 5/12' "
        "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    FakeRequest r;
    Fill(r, "1.200,00", "12", "mensal");
    EXPECT_EQ(Call(r), "/?fluxo_msg=entry_save_failed");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);
    // The next request produces the same document numbers, so with the trigger still there it
    // would fail for the wrong reason.
    Exec("DROP TRIGGER fail_fifth");

    FakeRequest reserved("POST", Ordinary());
    Fill(reserved, "1.200,00", "12", "mensal");
    reserved.Set("codigocontas", "9");
    EXPECT_EQ(Call(reserved), "/?fluxo_msg=entry_save_failed");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);
}

// Call is not used here because it expects a 303, while a preview answers with JSON.
TEST_F(Installments, PreviewAnswersThePartsAndSavesNothing) {
    FakeRequest r;
    // 10000 cents in three leave one over, so the first part is 33.34. The step is 14 days: two of
    // them take January 31 to February 28, and the due date from February 10 to March 10.
    Fill(r, "100,00", "3", "quinzenal");
    r.Form("previa", "1");
    httplib::Response res;
    server::handleParcelarFluxo(*server_, *r, res);
    // Stops the test before the parse, which throws on a body that is not JSON.
    ASSERT_EQ(res.status, 200);
    auto got = nlohmann::json::parse(res.body);
    ASSERT_EQ(got["parcelas"].size(), 3u);
    EXPECT_EQ(got["parcelas"][0]["valor"], 33.34);
    EXPECT_EQ(got["parcelas"][2]["data"], "2027-02-28");
    EXPECT_EQ(got["parcelas"][2]["vencimento"], "2027-03-10");
    EXPECT_EQ(got["parcelas"][1]["documento"], "NF 88 2/3");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);

    // The form still carries previa, so the refusal comes as a 422 with the code in the body
    // instead of a redirect.
    r.Set("parcelas", "400");
    httplib::Response refused;
    server::handleParcelarFluxo(*server_, *r, refused);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(nlohmann::json::parse(refused.body)["erro"], "installments_count_invalid");
}

}  // namespace
}  // namespace orlix::ledgertest
