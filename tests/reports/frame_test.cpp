// The frame shared by the report pages: the filter description, the query
// string that asks for the same report again, the page head, and how the
// handler reads language, kind and filter from a request.
#include <gtest/gtest.h>

#include "internal/reports/html_frame.h"
#include "internal/server/reports/report_handlers.h"
#include "tests/reports/html_rows.h"
#include "tests/reports/report_fixture.h"

namespace orlix::reporttest {
namespace {

using reports::FiltersDescription;
using reports::ReportQueryString;

// Checks both directions between a request and a filter. The first tests hand filters built in
// memory to the description, query string, head and foot functions and compare the text.
// RequestTest instead sends requests through the handler against a small ledger, then takes title,
// filter bar, rows and query string back out of the page. The two halves meet in the field names:
// those ReportQueryString writes, such as filtrar_mov or caixas[], are also the ones the handler
// tests send.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { i18n::LoadDictionaries(); }
};

// Dates are kept as yyyy-mm-dd and the situation as an internal word, which each output turns into
// its own form. The box code is arbitrary, since the description shows only how many boxes are
// chosen.
models::FiltrosFluxo JanuaryOneBoxOpen() {
    models::FiltrosFluxo f;
    f.PeriodoMovIni = "2026-01-01";
    f.PeriodoMovFim = "2026-01-31";
    f.Caixas = {"5858"};
    f.Situacao = "abertos";
    return f;
}

TEST_F(FrameTest, FilterDescriptionInEachLanguage) {
    struct Case {
        std::string lang, expected;
    };
    // English puts the month first, so 2026-01-31 reads 01/31/2026 there and 31/01/2026 in the
    // other two.
    const Case cases[] = {
        {"pt", "Período Movimentação: [01/01/2026 a 31/01/2026] | Caixas: (1 selecionados) | Situação: Abertos"},
        {"en", "Movement Period: [01/01/2026 to 01/31/2026] | Cash Boxes: (1 selected) | Status: Open"},
        {"es", "Período de Movimiento: [01/01/2026 a 31/01/2026] | Cajas: (1 seleccionados) | Situación: Pendientes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EQ(FiltersDescription(c.lang, JanuaryOneBoxOpen()), c.expected);
    }
}

TEST_F(FrameTest, FilterDescriptionPieces) {
    struct Case {
        const char* name;
        models::FiltrosFluxo f;
        std::string expected;
    };
    models::FiltrosFluxo nothing, startOnly, patterns, everything;
    startOnly.PeriodoMovIni = "2026-01-01";
    // Markup is expected back unchanged: the description returns plain text, and escaping happens
    // where it enters the page.
    patterns.Documento = "NF<1>&";
    patterns.Historico = "aluguel";
    patterns.HistoricoNotLike = true;
    patterns.Situacao = "todos";
    everything = JanuaryOneBoxOpen();
    everything.PeriodoOcoIni = "2026-02-01";
    everything.PeriodoOcoFim = "2026-02-28";
    everything.Documento = "X";
    everything.DocumentoNotLike = true;
    everything.PlanosContas = {"1", "2"};
    everything.Situacao = "baixados";
    const Case cases[] = {
        {"nothing", nothing, "Todos"},
        {"start only: the end shows as -", startOnly, "Período Movimentação: [01/01/2026 a -]"},
        {"patterns, text kept as typed", patterns, "Documento: 'NF<1>&' | Histórico (não contém 'aluguel')"},
        {"every piece in order", everything,
         "Período Movimentação: [01/01/2026 a 31/01/2026] | Período Vencimento: [01/02/2026 a 28/02/2026] | "
         "Documento (não contém 'X') | Caixas: (1 selecionados) | Plano de Contas: (2 selecionados) | "
         "Situação: Baixados"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FiltersDescription("pt", c.f), c.expected);
    }
}

TEST_F(FrameTest, QueryStringReproducesTheFilter) {
    struct Case {
        const char* name;
        std::string kind;
        models::FiltrosFluxo f;
        std::string expected;
    };
    models::FiltrosFluxo nothing, startOnly, full, oco;
    startOnly.PeriodoMovIni = "2026-01-01";
    startOnly.Situacao = "todos";
    full.Documento = "NF 1&2";
    full.DocumentoNotLike = true;
    full.Historico = "ção";
    full.Caixas = {"7", "3"};
    full.PlanosContas = {"1"};
    full.Situacao = "baixados";
    oco.PeriodoOcoFim = "2026-02-28";
    oco.Situacao = "abertos";
    const Case cases[] = {
        {"nothing: kind and situation only", "listagem", nothing, "situacao=todos&tipo_relatorio=listagem"},
        {"start only: an empty end is carried", "dre", startOnly,
         "filtrar_mov=1&mov_fim=&mov_ini=2026-01-01&situacao=todos&tipo_relatorio=dre"},
        {"patterns and codes, encoded and sorted", "sintetico", full,
         "caixas%5B%5D=7&caixas%5B%5D=3&documento=NF+1%262&documento_not_like=1&historico=%C3%A7%C3%A3o&"
         "planos%5B%5D=1&situacao=1&tipo_relatorio=sintetico"},
        {"occurrence period, open", "fluxo_futuro", oco,
         "filtrar_oco=1&oco_fim=2026-02-28&oco_ini=&situacao=0&tipo_relatorio=fluxo_futuro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportQueryString(c.kind, c.f), c.expected);
    }
}

TEST_F(FrameTest, HeadUsesLocalAssetsAndEscapesEveryText) {
    std::string head = reports::PageHead("Título <x>", "en", "Document: '<b>&'");
    EXPECT_NE(head.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(head.find("<title>Título &lt;x&gt; - Orlix</title>"), std::string::npos);
    EXPECT_NE(head.find("href=\"/static/vendor/inter/inter.css\""), std::string::npos);
    EXPECT_NE(head.find("href=\"/static/vendor/fontawesome/css/all.min.css\""), std::string::npos);
    EXPECT_EQ(head.find("http"), std::string::npos) << "nothing is loaded from the network";
    // Searches for the raw characters: escaping the filter text breaks up this sequence, and
    // nothing else in the head may contain it.
    EXPECT_EQ(head.find("<b>&"), std::string::npos);
    EXPECT_NE(head.find("Export Excel (.xlsx)"), std::string::npos);
    EXPECT_NE(head.find("class=\"btn-excel\""), std::string::npos);
    EXPECT_EQ(head.find("onclick"), std::string::npos) << "report.js binds the buttons";
}

TEST_F(FrameTest, FootHandsTheQueryAndKindToItsScriptAsAttributes) {
    models::FiltrosFluxo f;
    f.Documento = "\"</script><script>alert(1)//";
    std::string foot = reports::PageFoot("pt", "curva_abc", f);
    EXPECT_EQ(foot.find("</script><script>alert"), std::string::npos);
    EXPECT_EQ(foot.find("\"</"), std::string::npos) << "the typed quote cannot end an attribute";
    EXPECT_NE(foot.find("data-kind=\"curva_abc\""), std::string::npos);
    // The value is percent-encoded as part of the query string: the quote becomes %22, the angle
    // bracket %3C and the slash %2F, which leaves nothing for HTML to interpret.
    EXPECT_NE(foot.find("documento=%22%3C%2Fscript%3E"), std::string::npos) << foot;
    EXPECT_EQ(foot.find("abrir_excel"), std::string::npos);  // the browser downloads it; nothing opens on the desktop
    // Scripts only from files: the page runs under a policy without inline scripts.
    EXPECT_EQ(foot.find("<script>"), std::string::npos);
    for (const char* script : {"/static/download.js", "/static/report.js", "/static/app.js"})
        EXPECT_NE(foot.find(std::string("<script src=\"") + script + "\"></script>"), std::string::npos) << script;
    EXPECT_NE(foot.rfind("</html>"), std::string::npos);
}

// ---- The request, through the handler ----

class RequestTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        Conta(1, "Banco");
        // The two entries lie two months apart, so a period can pick one of them, and their
        // balance is 10 - 4 = 6.
        Add({.conta = 1, .mov = "2026-01-10 00:00:00", .doc = "A", .entrada = 10});
        Add({.conta = 1, .mov = "2026-03-10 00:00:00", .doc = "B", .saida = 4});
    }
    // Cuts from the bar's opening tag to the next closing div, so the bar must not contain a div
    // of its own. Tags are stripped before entities are decoded; the other way round, typed angle
    // brackets would turn into a tag and vanish. On a page without the bar substr throws, which
    // fails the test.
    static std::string FilterBar(const std::string& html) {
        auto start = html.find("<div class=\"filter-bar\">");
        auto end = html.find("</div>", start);
        return Trim(DecodeEntities(RowTextOfBar(html.substr(start, end - start))));
    }
    // Drops everything between angle brackets, relying on literal brackets still being entities at
    // this point.
    static std::string RowTextOfBar(const std::string& s) {
        std::string out;
        bool tag = false;
        for (char c : s) {
            if (c == '<') tag = true;
            else if (c == '>') tag = false;
            else if (!tag) out += c;
        }
        return out;
    }
    static std::string Title(const std::string& html) {
        auto start = html.find("<h1>") + 4;
        return DecodeEntities(html.substr(start, html.find("</h1>") - start));
    }
};

TEST_F(RequestTest, NoParametersListsEverythingTheUserMaySee) {
    auto a = Get({});
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(Title(a.body), "Relatório de Listagem Simples de Movimentações");
    EXPECT_EQ(FilterBar(a.body), "Filtros: Todos");
    auto rows = TableRows(a.body);
    ASSERT_EQ(rows.size(), 4u);  // head, two entries, total
    EXPECT_EQ(rows.back(), "[grand-total-row] RESULTADO->: | 10,00 | 4,00 | Saldo: 6,00");
}

TEST_F(RequestTest, PeriodNeedsItsSwitch) {
    // Dates alone change neither the rows nor the description: heads, both entries and the total
    // remain.
    auto without = Get({{"mov_ini", "2026-03-01"}, {"mov_fim", "2026-03-31"}});
    EXPECT_EQ(FilterBar(without.body), "Filtros: Todos");
    EXPECT_EQ(TableRows(without.body).size(), 4u);

    auto with = Get({{"filtrar_mov", "on"}, {"mov_ini", "2026-03-01"}, {"mov_fim", "2026-03-31"}});
    EXPECT_EQ(FilterBar(with.body), "Filtros: Período Movimentação: [01/03/2026 a 31/03/2026]");
    EXPECT_EQ(TableRows(with.body).size(), 3u);
}

TEST_F(RequestTest, KindFallsBackToTheListing) {
    for (const char* kind : {"excel", "", "desconhecido"}) {
        SCOPED_TRACE(kind);
        auto a = Get({{"tipo_relatorio", kind}});
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(Title(a.body), "Relatório de Listagem Simples de Movimentações");
        // The link carries the kind actually shown, not the text that was received.
        EXPECT_EQ(ReportQuery(a.body), "situacao=todos&tipo_relatorio=listagem");
    }
    EXPECT_TRUE(SaidaFiles().empty());
}

TEST_F(RequestTest, UnknownSituationMeansAll) {
    // A settled entry makes the readings differ: all gives 3 + 2 = 5 rows, open 2 + 2 = 4 and
    // settled 1 + 2 = 3, the 2 being heads and total.
    Add({.conta = 1, .doc = "C", .entrada = 1, .confirmado = 1});
    auto a = Get({{"situacao", "2"}});
    EXPECT_EQ(FilterBar(a.body), "Filtros: Todos");
    EXPECT_EQ(TableRows(a.body).size(), 5u);
    EXPECT_EQ(ReportQuery(a.body), "situacao=todos&tipo_relatorio=listagem");

    auto open = Get({{"situacao", "0"}});
    EXPECT_EQ(FilterBar(open.body), "Filtros: Situação: Abertos");
    EXPECT_EQ(TableRows(open.body).size(), 4u);
}

TEST_F(RequestTest, FormFieldsComeBeforeTheQuery) {
    // The arguments are the query first, then the form; both name the same field and the form's A
    // wins.
    auto a = Call("POST", {{"documento", "B"}}, {{"documento", "A"}});
    EXPECT_EQ(FilterBar(a.body), "Filtros: Documento: 'A'");
    auto rows = TableRows(a.body);
    ASSERT_EQ(rows.size(), 3u);
    // The first 15 characters cover the date, the separator and the document, enough to tell the
    // entries apart.
    EXPECT_EQ(rows[1].substr(0, 15), "10/01/2026 | A ");
}

TEST_F(RequestTest, BracketedCodesWinOverPlainOnes) {
    // caixas[] has values (in the query), so the form's caixas is not read.
    auto a = Call("POST", {{"caixas[]", "99"}}, {{"caixas", "1"}});
    EXPECT_EQ(ReportQuery(a.body), "caixas%5B%5D=99&situacao=todos&tipo_relatorio=listagem");
    // The heads are taken from the page itself, so the check is on the single row after them: code
    // 99 matches no box.
    EXPECT_EQ(TableRows(a.body), (std::vector<std::string>{TableRows(a.body)[0], "Nenhum registro encontrado."}));
    auto plain = Call("POST", {}, {{"caixas", "1"}});
    EXPECT_EQ(TableRows(plain.body).size(), 4u);
}

TEST_F(RequestTest, PatternWithMarkupShowsLiterallyInTheBarAndRows) {
    // The document already contains an entity as typed text. Its ampersand must be escaped again,
    // or the browser would show a bare ampersand instead of what was typed.
    Add({.conta = 1, .doc = "<i>&amp;", .hist = "a < b & c", .entrada = 1});
    auto a = Get({{"documento", "<i>&amp;"}});
    EXPECT_EQ(FilterBar(a.body), "Filtros: Documento: '<i>&amp;'");
    EXPECT_EQ(a.body.find("<i>&amp;"), std::string::npos);
    EXPECT_NE(a.body.find("&lt;i&gt;&amp;amp;"), std::string::npos);
    auto rows = TableRows(a.body);
    ASSERT_EQ(rows.size(), 3u);
    // Fields left out of Add show as the fixture's defaults: 10/01/2026 for both dates, no account
    // and an open status.
    EXPECT_EQ(rows[1], "10/01/2026 | <i>&amp; | a < b & c | Banco | Sem Plano | 1,00 | 0,00 | 10/01/2026 | Abertos");
}

TEST_F(RequestTest, LanguageRule) {
    struct Case {
        const char* name;
        Fields query, form, cookies;
        std::string userLang, expected;
    };
    // Where a lower source is set, it names a different language, so the expected one can only
    // come from its own step. An unsupported value is passed over instead of ending the search:
    // fr, xx and de fall through to the next source.
    const Case cases[] = {
        {"set_lang first, trimmed and lowered", {{"set_lang", " EN "}, {"lang", "es"}}, {}, {{"orlix_lang", "es"}},
         "pt", "en"},
        {"then the form's lang", {{"set_lang", "fr"}}, {{"lang", "es"}}, {{"orlix_lang", "en"}}, "pt", "es"},
        {"then the cookie", {}, {}, {{"orlix_lang", "en"}}, "pt", "en"},
        {"then the user's own", {{"set_lang", "xx"}}, {}, {{"orlix_lang", "de"}}, "es", "es"},
        {"else Portuguese", {}, {}, {}, "", "pt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Form fields need a POST, so the method follows from whether the case has any.
        auto a = Call(c.form.empty() ? "GET" : "POST", c.query, c.form, Admin(c.userLang), c.cookies);
        EXPECT_NE(a.body.find("<html lang=\"" + c.expected + "\">"), std::string::npos);
    }
}

}  // namespace
}  // namespace orlix::reporttest
