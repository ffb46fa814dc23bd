// index.html as handleIndex renders it: the rows' classes, colours and data
// attributes, the empty-grid messages, the paging indicator, the menus per
// profile and the window messages; hostile texts stay inert everywhere.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/i18n/i18n.h"
#include "internal/server/ledger/ledger_grid_part.h"
#include "internal/server/ledger/ledger_index.h"
#include "page_fixture.h"

namespace orlix::pagetest {
namespace {

using server::Fields;

// The text from `from` up to the next `to`.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    // The result begins with the from text itself. The search for the end starts after it, so an
    // end text inside from does not count. Without from the result is empty, and without to it
    // runs to the end of the page.
    size_t b = text.find(from);
    if (b == std::string::npos) return "";
    size_t e = text.find(to, b + from.size());
    return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Tests render the whole page through the handler and search the HTML. RowTag narrows a search to
// one entry's row, so an attribute found there cannot belong to another entry.
class IndexPage : public PageDb {
protected:
    void SetUp() override {
        PageDb::SetUp();
        AddBox(1, "Caixa Central");
        AddBox(2, "Diretoria Reservada", true);
        AddLine(1, "Vendas", "VND", "#fde68a");
        AddLine(2, "Aluguel", "ALG", "#ffffff");
    }

    std::string Render(models::SessionUser user, Fields query = {}) {
        FakeRequest req(std::move(user), std::move(query));
        httplib::Response res;
        server::handleIndex(S(), *req, res);
        EXPECT_EQ(res.status, 200) << res.body;
        return res.body;
    }
    // The <tr ...> opening tag of the row of an entry.
    static std::string RowTag(const std::string& html, int64_t codigo) {
        // The closing quote is part of the mark, so code 1 does not match the row of entry 10.
        std::string mark = "data-codigofluxo=\"" + std::to_string(codigo) + "\"";
        size_t at = html.find(mark);
        if (at == std::string::npos) return "";
        // The attribute lies inside the tag, so the tag starts at the nearest "<tr" before it and
        // ends at the next ">". This relies on attribute values having their own ">" written as
        // "&gt;".
        size_t b = html.rfind("<tr", at);
        return html.substr(b, html.find('>', at) - b + 1);
    }
};

TEST_F(IndexPage, HostileTextsShowLiterallyInCellsAndAttributes) {
    // The text holds all five characters that HTML treats specially: less-than, greater-than,
    // double quote, ampersand and apostrophe.
    const std::string evil = R"(<script>alert("x")</script> & 'q')";
    AddEntry(1, "2027-01-10", 10, 0, 1, 1, "N", evil);
    // The same text serves as the filter, so it comes back in the filter field as well as in the
    // entry's row.
    std::string html = Render(Admin(), {{"historico", evil}});
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    // Inside an attribute the quotes matter most: a raw double quote would close the value and let
    // the rest be read as further attributes.
    EXPECT_NE(html.find(R"(data-historico="&lt;script&gt;alert(&#34;x&#34;)&lt;/script&gt; &amp; &#39;q&#39;")"),
              std::string::npos);
    EXPECT_NE(html.find(R"(&lt;script&gt;alert(&#34;x&#34;)&lt;/script&gt; &amp; &#39;q&#39;</td>)"), std::string::npos);
    // The filter field shows it back as typed.
    EXPECT_NE(html.find(R"(name="historico" value="&lt;script&gt;)"), std::string::npos);
}

TEST_F(IndexPage, RowsCarryTheirClassColourAndDataAttributes) {
    AddEntry(1, "2027-01-10", 1234.5, 0, 1, 1, "N", "", 1);  // coloured line, confirmed
    AddEntry(2, "2027-01-11", 0, 99, 1, 2);                 // white line
    AddEntry(3, "2027-01-12", 5, 0, 1, 1, "1");             // deleted
    AddEntry(4, "2027-01-13", 7, 0, 1, 1, "S");             // deleted in another encoding
    // Deleted entries are listed only when asked for, so rows 3 and 4 depend on this parameter.
    std::string html = Render(Admin(), {{"mostrar_excluidos", "1"}});

    // The colour appears three times: as the row's style, as data-bg and as data-corfundo. Amounts
    // in the data attributes are plain numbers, "1234.5", while the visible cell has the formatted
    // "1.234,50" checked further down.
    std::string coloured = RowTag(html, 1);
    EXPECT_NE(coloured.find(R"(class="row-mov")"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find(R"(style="background-color: #fde68a")"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find(R"(data-bg="#fde68a")"), std::string::npos) << coloured;
    for (const char* attr : {R"(data-codigocontas="1")", R"(data-codigoplanodecontas="1")",
                             R"(data-caixanome="Caixa Central")", R"(data-plano="VND")",
                             R"(data-datamovimento="2027-01-10")", R"(data-dataocorrencia="2027-01-10")",
                             R"(data-numerodocumento="DOC1")", R"(data-valorentrada="1234.5")",
                             R"(data-valorsaida="0")", R"(data-baixado="1")", R"(data-excluido="0")",
                             R"(data-corfundo="#fde68a")"}) {
        EXPECT_NE(coloured.find(attr), std::string::npos) << attr << " in " << coloured;
    }

    // A white line writes neither a style nor data-bg, so the row keeps the look of the
    // stylesheet.
    std::string white = RowTag(html, 2);
    EXPECT_EQ(white.find("data-bg"), std::string::npos) << white;
    EXPECT_EQ(white.find("style="), std::string::npos) << white;

    // Every deleted encoding is shown and handled as deleted.
    for (int code : {3, 4}) {
        SCOPED_TRACE(code);
        std::string deleted = RowTag(html, code);
        EXPECT_NE(deleted.find(R"(class="row-excluido row-mov")"), std::string::npos) << deleted;
        // The stored marks "1" and "S" both come out as "1", so whatever reads the attribute has
        // one value to test.
        EXPECT_NE(deleted.find(R"(data-excluido="1")"), std::string::npos) << deleted;
        EXPECT_EQ(deleted.find("data-bg"), std::string::npos) << deleted;
    }

    // Exactly two: one badge and, below, one restore icon for each deleted row, and none for the
    // live ones.
    EXPECT_EQ(Count(html, "badge-deleted\">"), 2u);
    EXPECT_EQ(Count(html, "class=\"status-icon status-restore js-restore\""), 2u);
    // The icon's hint names the opposite action: a confirmed entry offers to be undone and an open
    // one to be confirmed.
    EXPECT_NE(html.find(i18n::T("pt", "cleared") + " — Clique para Estornar"), std::string::npos);
    EXPECT_NE(html.find(i18n::T("pt", "open") + " — Clique para Baixar"), std::string::npos);
    EXPECT_NE(html.find("1.234,50"), std::string::npos);
}

TEST_F(IndexPage, PreviousBalanceRowHasNoDataAttributes) {
    // This entry lies before the period, so it is not listed itself and its 100 becomes the
    // previous balance. Entry 2 is inside the period and must not be added to it.
    AddEntry(1, "2027-01-05", 100, 0);
    AddEntry(2, "2027-02-05", 10, 0);
    std::string html = Render(Admin(), {{"periodo_mov_ini", "2027-02-01"}, {"saldo_anterior", "1"}});
    std::string row = Between(html, "<tr class=\"row-saldo\">", "</tr>");
    // Fatal, because the search for "data-" in an empty text would find nothing and pass without a
    // row.
    ASSERT_FALSE(row.empty());
    // The row stands for no entry, so it must not carry the attributes that identify one.
    EXPECT_EQ(row.find("data-"), std::string::npos);
    EXPECT_NE(row.find("SALDO ANTERIOR"), std::string::npos);
    EXPECT_NE(row.find("100,00"), std::string::npos);
}

TEST_F(IndexPage, EmptyGridMessages) {
    // A live entry makes sure that the first message comes from the filter on deleted entries and
    // not from an empty ledger.
    AddEntry(1, "2027-01-10", 10, 0);
    std::string onlyDeleted = Render(Admin(), {{"somente_excluidos", "1"}});
    EXPECT_NE(onlyDeleted.find("grid-empty text-danger\"><strong>" + i18n::T("pt", "no_deleted_found_all")),
              std::string::npos);
    // With nothing listed the totals bar is left out of the page altogether.
    EXPECT_EQ(onlyDeleted.find("id=\"totals-bar\""), std::string::npos);

    std::string none = Render(Admin(), {{"historico", "nada disso"}});
    // The message cell spans all fourteen columns of the grid.
    EXPECT_NE(none.find("<td colspan=\"14\" class=\"grid-empty\" id=\"grid-empty\">" + i18n::T("pt", "no_records_found")),
              std::string::npos);
}

TEST_F(IndexPage, PagingIndicatorOffersMoreUntilTheLastPage) {
    // With 100 rows to a page, 230 entries make pages of 100, 100 and 30.
    for (int i = 1; i <= 230; ++i) AddEntry(i, "2027-01-10", 1, 0);
    std::string first = Render(Admin());
    // The text stops after the class, so it counts entry rows whether or not a style follows.
    EXPECT_EQ(Count(first, "<tr class=\"row-mov\""), 100u);
    EXPECT_NE(first.find(R"(data-pagina="1" data-total-paginas="3")"), std::string::npos);
    EXPECT_NE(first.find("id=\"btn-load-more\""), std::string::npos);
    EXPECT_NE(first.find(i18n::T("pt", "scroll_to_load")), std::string::npos);

    std::string last = Render(Admin(), {{"pagina", "3"}});
    EXPECT_EQ(Count(last, "<tr class=\"row-mov\""), 30u);
    // On the last page the button is gone and the closing text takes its place.
    EXPECT_EQ(last.find("id=\"btn-load-more\""), std::string::npos);
    EXPECT_NE(last.find("paging-done\">" + i18n::T("pt", "all_records_loaded")), std::string::npos);
}

TEST_F(IndexPage, OrdinaryUsersNeverSeeTheReservedBox) {
    AddEntry(1, "2027-01-10", 10, 0, 1);
    AddEntry(2, "2027-01-10", 20, 0, 2);
    // The administrator's page is checked first to show that box and entry really are there to be
    // hidden.
    std::string admin = Render(Admin());
    std::string user = Render(Ordinary());
    EXPECT_NE(admin.find("Diretoria Reservada"), std::string::npos);
    EXPECT_NE(admin.find(R"(data-codigofluxo="2")"), std::string::npos);
    // The name is searched for in the whole page, so it may not turn up in a picker or a window
    // either, not only in the grid.
    EXPECT_EQ(user.find("Diretoria Reservada"), std::string::npos);
    EXPECT_EQ(user.find(R"(data-codigofluxo="2")"), std::string::npos);
    // Box 1 is still offered, so the absences above are not due to an empty page.
    EXPECT_NE(user.find(R"(name="caixa[]" value="1")"), std::string::npos);
}

TEST_F(IndexPage, RegistrationsMenuFollowsTheProfile) {
    // Counts only between the starts of this menu and the next. The class is left without its
    // closing quote, so items with further classes count too.
    auto menuItems = [](const std::string& html) {
        return Count(Between(html, "id=\"menu-cadastros\"", "id=\"menu-relatorios\""), "class=\"menu-item");
    };
    std::string user = Render(Ordinary());
    EXPECT_EQ(menuItems(user), 5u);  // chart lines, boxes, reconciliation, recurring entries, password
    // The windows an ordinary user may not use are absent from the HTML, not merely hidden.
    EXPECT_EQ(user.find("id=\"usuarios-modal\""), std::string::npos);
    EXPECT_EQ(user.find("id=\"backup-modal\""), std::string::npos);
    EXPECT_EQ(user.find("id=\"import-modal\""), std::string::npos);

    std::string admin = Render(Admin());
    EXPECT_EQ(menuItems(admin), 10u);  // no import entry without the switch
    EXPECT_EQ(admin.find("data-action=\"import\""), std::string::npos);
    EXPECT_NE(admin.find("id=\"usuarios-modal\""), std::string::npos);
}

TEST_F(IndexPage, ImportEntryFollowsTheSwitchInTheWorkingDirectory) {
    testing::TempDir work;
    // The working directory belongs to the whole process, so it is remembered here and put back
    // for the tests that follow.
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(work.path());
    // The file is empty: its presence is the switch. The unnamed stream closes at the end of the
    // statement, so the file exists before either page is rendered.
    std::ofstream(work.File("importar.txt")) << "";
    std::string admin = Render(Admin());
    std::string user = Render(Ordinary());
    // Put back before the checks and before the temporary directory goes away at the end of the
    // test; the process must not be left inside a removed directory.
    std::filesystem::current_path(previous);

    EXPECT_NE(admin.find("data-action=\"import\""), std::string::npos);
    // The switch alone is not enough: an ordinary user gets no import entry even with the file in
    // place.
    EXPECT_EQ(user.find("data-action=\"import\""), std::string::npos);
}

TEST_F(IndexPage, WindowMessagesAreShownInTheirWindows) {
    std::string html = Render(Admin(), {{"modal_senha", "1"}, {"senha_msg", "auth_passwords_dont_match"}});
    // The search is confined to one window, so a message shown elsewhere on the page would not
    // satisfy it.
    std::string senha = Between(html, "id=\"senha-modal\"", "</form>");
    EXPECT_NE(senha.find("message window-message error"), std::string::npos);
    EXPECT_NE(senha.find(i18n::T("pt", "auth_passwords_dont_match")), std::string::npos);

    html = Render(Admin(), {{"modal_planos", "1"}, {"planos_msg", "plan_cannot_delete_has_flow"}});
    EXPECT_NE(Between(html, "id=\"planos-modal\"", "</form>").find("message window-message error"), std::string::npos);

    html = Render(Admin(), {{"modal_contas", "1"}, {"contas_msg", "account_cannot_delete_has_flow"}});
    EXPECT_NE(Between(html, "id=\"contas-modal\"", "</form>").find(i18n::T("pt", "account_cannot_delete_has_flow")),
              std::string::npos);

    // The import error is free text taken from the address, so its markup has to come out escaped.
    html = Render(Admin(), {{"modal_import", "1"}, {"import_error", "Formato não suportado (.pdf) <b>"}});
    EXPECT_NE(html.find("<strong>Erro:</strong><span>Formato não suportado (.pdf) &lt;b&gt;</span>"),
              std::string::npos);
}

// The grid part is the full page's grid, byte for byte (rows, totals,
// paging, the outcome notice), marked so the page can tell it from any other
// answer; the address's other parameters apply to it as to the page.
TEST_F(IndexPage, GridPartIsThePagesOwnGrid) {
    // Amounts 10, 20 and 30 on the 11th, 12th and 13th: sorting by amount descending gives the
    // reverse of the date order.
    for (int i = 1; i <= 3; ++i) AddEntry(i, "2027-01-1" + std::to_string(i), 10 * i, 0, 1, 1, "N", "Venda " + std::to_string(i));
    // Does not match the filter, so its absence shows that the filter applies to the part.
    AddEntry(9, "2027-01-19", 0, 7, 1, 2, "N", "Aluguel");
    const server::Fields query = {{"historico", "venda"}, {"sort_cols", "f.valorentrada_DESC"},
                                  {"fluxo_msg", "entry_saved"}, {"fluxo_saved", "2"}};
    const std::string page = Render(Admin(), query);
    // The part is asked for with the page's own query plus one parameter, so any difference in the
    // grid would come from that parameter.
    server::Fields partQuery = query;
    partQuery.emplace("parte", "grade");
    FakeRequest req(Admin(), partQuery);
    httplib::Response res;
    server::handleIndex(S(), *req, res);
    ASSERT_EQ(res.status, 200) << res.body;
    // The header is what tells the part from another answer with status 200; no-store keeps a
    // stale grid from being served from a cache.
    EXPECT_EQ(res.get_header_value("X-Orlix-Part"), "grade");
    EXPECT_EQ(res.get_header_value("Cache-Control"), "no-store");
    auto expected = server::GridPart(page);
    // GridPart may find no grid, so the result is checked before it is dereferenced.
    ASSERT_TRUE(expected);
    EXPECT_EQ(res.body, *expected);
    EXPECT_NE(res.body.find("id=\"page-notice\""), std::string::npos);
    EXPECT_NE(res.body.find("id=\"totals-bar\""), std::string::npos);
    // Entry 3, with 30, comes before entry 1, with 10: the sort parameter was obeyed.
    EXPECT_LT(res.body.find("data-codigofluxo=\"3\""), res.body.find("data-codigofluxo=\"1\""));
    EXPECT_EQ(res.body.find("Aluguel"), std::string::npos);
    // The filter form lies outside the grid, so finding it here would mean that the whole page had
    // been sent.
    EXPECT_EQ(res.body.find("id=\"filter-form\""), std::string::npos);

    struct Case {
        const char* name;
        const char* page;
        std::optional<std::string_view> part;
    } cases[] = {
        {"both marks", "<div id=\"grid-container\">rows<i id=\"grid-end\" hidden></i></div>", "rows"},
        {"no end mark", "<div id=\"grid-container\">rows</div>", std::nullopt},
        {"no container", "rows<i id=\"grid-end\" hidden></i>", std::nullopt},
    };
    // Both marks are needed, and the marks themselves are not part of the result. A missing mark
    // gives no value, which a caller can tell apart from a grid that is merely empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server::GridPart(c.page), c.part);
    }
}

TEST_F(IndexPage, RendersInEachLanguage) {
    for (const char* lang : {"pt", "en", "es"}) {
        SCOPED_TRACE(lang);
        models::SessionUser user = Admin();
        // The language comes from the session's user and has to reach the html tag, the column
        // headings and the script's data alike.
        user.Lang = lang;
        std::string html = Render(user);
        EXPECT_NE(html.find("<html lang=\"" + std::string(lang) + "\">"), std::string::npos);
        EXPECT_NE(html.find(i18n::T(lang, "col_movement_date")), std::string::npos);
        EXPECT_NE(html.find("\"lang\": \"" + std::string(lang) + "\""), std::string::npos);  // the script's data
        EXPECT_NE(html.find("</html>"), std::string::npos);  // rendered to the end
    }
}

}  // namespace
}  // namespace orlix::pagetest
