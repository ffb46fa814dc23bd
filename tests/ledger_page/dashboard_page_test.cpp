// handleDashboard: which parameters it reads, the selection captions, the
// language links that keep the query, and the rendered page.
#include "internal/i18n/i18n.h"
#include "internal/server/ledger/dashboard_page.h"
#include "page_fixture.h"

namespace orlix::pagetest {
namespace {

using server::Fields;

// Data stops at the values prepared for the template, which suits checks on single fields. Render
// goes through the handler and returns the finished HTML.
class DashboardPage : public PageDb {
protected:
    tmpl::Map Data(Fields query, models::SessionUser user = Admin()) {
        FakeRequest req(std::move(user), std::move(query));
        return server::DashboardPageData(S(), *req);
    }
    std::string Render(Fields query, models::SessionUser user = Admin()) {
        FakeRequest req(std::move(user), std::move(query));
        req->path = "/dashboard";
        httplib::Response res;
        server::handleDashboard(S(), *req, res);
        EXPECT_EQ(res.status, 200) << res.body;
        return res.body;
    }
};

// Names come out sorted, but repeated ones keep the order they were sent in, so box 3 stays before
// box 1. The old set_lang is replaced, not repeated. A space becomes "+", and "é" becomes its two
// UTF-8 bytes, %C3%A9.
TEST(LangSwitchUrl, ReplacesTheLanguageAndEncodesTheRestInNameOrder) {
    Fields query{{"set_lang", "pt"}, {"data_ini", "2027-02-01"}, {"caixas[]", "3"}, {"caixas[]", "1"},
                 {"x", "a b&c=é"}};
    EXPECT_EQ(server::LangSwitchUrl(query, "en"),
              "?caixas%5B%5D=3&caixas%5B%5D=1&data_ini=2027-02-01&set_lang=en&x=a+b%26c%3D%C3%A9");
    // Without other parameters the link holds the language alone.
    EXPECT_EQ(server::LangSwitchUrl({}, "es"), "?set_lang=es");
}

TEST_F(DashboardPage, CaptionsCountTheValuesOfTheFirstListSent) {
    struct Case {
        Fields query;
        std::string caixa, plano;
    } cases[] = {
        {{}, i18n::T("pt", "all_cash_boxes"), i18n::T("pt", "all_plans")},
        {{{"caixas[]", "1"}, {"caixas[]", ""}, {"caixa[]", "9"}},
         i18n::T("pt", "cash_boxes_selected", {{"count", "2"}}), i18n::T("pt", "all_plans")},
        {{{"caixa[]", "1"}, {"plano_contas", "4"}},
         i18n::T("pt", "cash_boxes_selected", {{"count", "1"}}), i18n::T("pt", "plans_selected", {{"count", "1"}})},
        {{{"caixas", "2"}, {"caixa", "5"}, {"planos[]", "1"}, {"planos[]", "2"}, {"planos[]", "3"}},
         i18n::T("pt", "cash_boxes_selected", {{"count", "1"}}), i18n::T("pt", "plans_selected", {{"count", "3"}})},
    };
    // The first list name present decides and the others are ignored: "caixas[]" sent twice counts
    // 2, its blank value included, and the "caixa[]" beside it adds nothing. In the last case
    // "caixas" likewise wins over "caixa".
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.query));
        auto data = Data(c.query);
        EXPECT_EQ(Field(Field(data, "Data"), "CaixaText").AsString(), c.caixa);
        EXPECT_EQ(Field(Field(data, "Data"), "PlanoText").AsString(), c.plano);
    }
}

TEST_F(DashboardPage, BoxListFallsBackToCaixaWhenCaixasIsAbsent) {
    AddBox(1, "Caixa");
    AddBox(2, "Banco");
    AddLine(1, "Vendas");
    AddEntry(1, "2027-02-10", 10, 0, 1);
    AddEntry(2, "2027-02-10", 20, 0, 2);
    auto data = Data({{"data_ini", "2027-02-01"}, {"data_fim", "2027-02-28"}, {"caixa[]", "2"}});
    // 20 is the entry of box 2 alone; without the fallback both boxes would count and give 30.
    EXPECT_DOUBLE_EQ(Field(Field(data, "Data"), "TotalEntradas").AsFloat(), 20);
    // The link keeps the box under the name it arrived with, "caixa[]", so following it selects
    // the same box again.
    EXPECT_EQ(Field(data, "LangUrlEs").AsString(),
              "?caixa%5B%5D=2&data_fim=2027-02-28&data_ini=2027-02-01&set_lang=es");
}

TEST_F(DashboardPage, EmptyPeriodRendersZeroCardsAndEmptyArrays) {
    std::string html = Render({{"data_ini", "2027-02-01"}, {"data_fim", "2027-02-28"}});
    EXPECT_NE(html.find("\"despesas\": [],"), std::string::npos);
    EXPECT_NE(html.find("\"receitas\": [],"), std::string::npos);
    EXPECT_NE(html.find("\"evolucao\": [],"), std::string::npos);
    // One zero for each of the three cards: entries, exits and balance.
    EXPECT_EQ(Count(html, ">R$ 0,00</div>"), 3u);
    // In Portuguese the period is shown day first, although the parameters arrive year first.
    EXPECT_NE(html.find("01/02/2027 " + i18n::T("pt", "to") + " 28/02/2027"), std::string::npos);
    EXPECT_NE(html.find("/static/vendor/chart.js/chart.umd.js"), std::string::npos);
}

TEST_F(DashboardPage, EnglishShowsDollarsAndMonthFirstDates) {
    AddBox(1, "Caixa");
    // The name holds a closing script tag, which inside the page's script data would end the
    // script early if it were written as it stands.
    AddLine(1, "Rent </script>");
    AddEntry(1, "2027-02-10", 0, 1234.5, 1, 1);
    models::SessionUser user = Admin();
    // The language is taken from the user of the session; the query carries none.
    user.Lang = "en";
    std::string html = Render({{"data_ini", "2027-02-01"}, {"data_fim", "2027-02-28"}}, user);
    EXPECT_NE(html.find("02/01/2027 " + i18n::T("en", "to") + " 02/28/2027"), std::string::npos);
    // The only entry is an exit of 1234.5, so the balance is negative. The sign goes before the
    // currency, with two decimals and no thousands separator.
    EXPECT_NE(html.find("-$ 1234.50"), std::string::npos);
    EXPECT_NE(html.find("\"lang\": \"en\""), std::string::npos);
    // The chart line's name reaches the script's data as JSON, unable to end it.
    EXPECT_NE(html.find(R"("despesas": [{"plano":"Rent \u003c/script\u003e","total":1234.5}],)"), std::string::npos);
    EXPECT_NE(html.find("class=\"active\"><svg"), std::string::npos);
}

}  // namespace
}  // namespace orlix::pagetest
