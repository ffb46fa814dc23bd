// Reading the ledger filter from the address and choosing the return address.
#include <gtest/gtest.h>

#include "internal/server/ledger/ledger_filters.h"
#include "internal/server/ledger/ledger_form.h"
#include "internal/server/ledger/ledger_redirect.h"
#include "tests/ledger/server_fixture.h"

namespace orlix::ledgertest {
namespace {

using server::getRedirectURL;
using server::ReadFiltrosFluxo;

// A flag is set only by the exact text "1"; "true", "on" and "01" leave it off. Text is kept
// untrimmed, and a repeated name collects its values in the order sent.
TEST(ReadFilter, FlagsListsAndDefaults) {
    FakeRequest r("GET");
    r.Query("documento", " NF ").Query("documento_not_like", "1").Query("historico_not_like", "true");
    r.Query("mostrar_excluidos", "on").Query("somente_excluidos", "01").Query("saldo_anterior", "1");
    r.Query("caixa[]", "1").Query("caixa[]", "3").Query("caixa", "2").Query("plano_contas", "7");
    r.Query("sort_cols", "f.valorsaida_DESC").Query("periodo_mov_ini", "2024-01-01");
    auto f = ReadFiltrosFluxo(*r);
    EXPECT_EQ(f.Documento, " NF ");
    EXPECT_TRUE(f.DocumentoNotLike);
    EXPECT_FALSE(f.HistoricoNotLike);
    EXPECT_FALSE(f.MostrarExcluidos);
    EXPECT_FALSE(f.SomenteExcluidos);
    EXPECT_TRUE(f.SaldoAnterior);
    EXPECT_EQ(f.Caixas, (std::vector<std::string>{"1", "3"}));  // caixa[] wins over caixa
    EXPECT_EQ(f.PlanosContas, (std::vector<std::string>{"7"}));
    EXPECT_EQ(f.Situacao, "todos");
    EXPECT_EQ(f.SortCols, "f.valorsaida_DESC");
    EXPECT_EQ(f.PeriodoMovIni, "2024-01-01");
    EXPECT_EQ(f.Pagina, 1);

    FakeRequest single("GET");
    single.Query("caixa", "2").Query("situacao", "abertos");
    auto g = ReadFiltrosFluxo(*single);
    EXPECT_EQ(g.Caixas, (std::vector<std::string>{"2"}));
    EXPECT_EQ(g.Situacao, "abertos");
}

TEST(ReadFilter, OneDateShortcutSurvives) {
    // The order of precedence is hoje, semana, mes, cadastrado: the first one ticked stays and the
    // others are cleared. The third row ticks the last three and keeps only semana.
    struct Case {
        std::vector<const char*> ticked;
        bool hoje, semana, mes, cadastrado;
    } cases[] = {
        {{"atalho_hoje", "atalho_mes"}, true, false, false, false},
        {{"atalho_hoje", "atalho_semana", "atalho_mes", "cadastrado_hoje"}, true, false, false, false},
        {{"atalho_semana", "atalho_mes", "cadastrado_hoje"}, false, true, false, false},
        {{"atalho_mes", "cadastrado_hoje"}, false, false, true, false},
        {{"cadastrado_hoje"}, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked.front());
        FakeRequest r("GET");
        r.Query("periodo_cad_ini", "2024-01-01");
        for (auto name : c.ticked) r.Query(name, "1");
        auto f = ReadFiltrosFluxo(*r);
        EXPECT_EQ(f.AtalhoHoje, c.hoje);
        EXPECT_EQ(f.AtalhoSemana, c.semana);
        EXPECT_EQ(f.AtalhoMes, c.mes);
        EXPECT_EQ(f.CadastradoHoje, c.cadastrado);
        EXPECT_EQ(f.PeriodoCadIni, "2024-01-01");  // ranges stay as sent
    }
}

TEST(ReadFilter, PageNumber) {
    // The whole text must be a number of at least 1, or the page is 1. So "2x" is not read as 2, a
    // leading space is not skipped, and a number too large for int64_t gives 1 rather than the
    // largest page. One leading plus is accepted.
    struct Case {
        const char* text;
        int64_t page;
    } cases[] = {{"", 1},   {"0", 1},   {"-3", 1},  {"abc", 1},         {"2x", 1},
                 {"7", 7},  {"+2", 2},  {"+-2", 1}, {" 3", 1},          {"99999999999999999999", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeRequest r("GET");
        // The empty case still sends the parameter, so it tests a value that is present but blank.
        r.Query("pagina", c.text);
        EXPECT_EQ(ReadFiltrosFluxo(*r).Pagina, c.page);
    }
}

TEST(FormValues, MoneyAsTheEditorSendsIt) {
    // Comma and point both work as the decimal mark, but there is no thousands separator:
    // "1.234,56" gives 0, not 1234.56. Text that cannot be read gives 0, the same as an empty
    // field.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"", 0},     {"1.234,56", 0}, {"abc", 0},
                 {"-3", -3},     {"+4,25", 4.25}, {"7,", 7}, {"1,2,3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(server::ValorFromForm(c.text), c.value);
    }
}

TEST(Redirect, OnlyLocalPathsAreFollowed) {
    // The sources are tried in the order form, query, referer, and then "/". A value must start
    // with one slash, with no second slash or backslash after it and no control characters. A
    // referer first loses its scheme, host and fragment and then meets the same rule, so a path
    // that starts with two slashes still ends as "/".
    struct Case {
        const char* name;
        std::string form, query, referer;
        std::string want;
    } cases[] = {
        {"form value", "/?documento=x&pagina=2", "", "", "/?documento=x&pagina=2"},
        {"query value", "", "/?sort_cols=f.historico_ASC", "", "/?sort_cols=f.historico_ASC"},
        {"nothing at all", "", "", "", "/"},
        {"protocol-relative", "//evil.com/x", "", "", "/"},
        {"backslash", "/\\evil.com", "", "", "/"},
        {"full URL", "https://evil.com/", "", "", "/"},
        {"no leading slash", "fluxo", "", "", "/"},
        {"tab that browsers drop", "/\t/evil.com", "", "", "/"},
        {"line break", "/?a=1\r\nSet-Cookie: x=1", "", "", "/"},
        {"delete character", "/\x7f/evil.com", "", "", "/"},
        {"referer with filters", "", "", "http://127.0.0.1:8080/?historico=luz&caixa%5B%5D=1#top",
         "/?historico=luz&caixa%5B%5D=1"},
        {"referer without query", "", "", "http://127.0.0.1:8080/contas", "/contas"},
        {"referer of another site keeps only its path", "", "", "https://evil.com//evil.org", "/"},
        {"referer with a tab", "", "", "http://h/\t/evil.com", "/"},
        {"form wins over referer", "/a", "", "http://h/b", "/a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r;
        // Empty columns are left out of the request altogether; a value that is present but empty
        // has its own test below.
        if (!c.form.empty()) r.Form("redirect", c.form);
        if (!c.query.empty()) r.Query("redirect", c.query);
        if (!c.referer.empty()) r.Header("Referer", c.referer);
        EXPECT_EQ(getRedirectURL(*r), c.want);
    }
}

TEST(Redirect, EmptyBodyValueFallsBackToTheQuery) {
    FakeRequest r;
    // Both values are named redirect but live apart, one in the body and one in the address. An
    // empty body value counts as absent, so it does not hide the query's.
    r.Form("redirect", "").Query("redirect", "/?pagina=3");
    EXPECT_EQ(getRedirectURL(*r), "/?pagina=3");
}

}  // namespace
}  // namespace orlix::ledgertest
