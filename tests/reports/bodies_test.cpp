// The six report bodies over small ledgers, compared row by row with the
// table a reader would see ("[row class] cell | cell").
#include <gtest/gtest.h>

#include "tests/reports/html_rows.h"
#include "tests/reports/report_fixture.h"

namespace orlix::reporttest {
namespace {

using Rows = std::vector<std::string>;

class BodiesTest : public ReportsTest {
protected:
    // Requests one kind of report, as the administrator unless told otherwise, and returns its
    // table rows as text. The raw page stays in html_ for what the rows do not show. extra is a
    // copy, so adding the kind does not touch the caller's list.
    Rows Report(const std::string& kind, Fields extra = {}, const models::SessionUser& user = Admin()) {
        extra.emplace_back("tipo_relatorio", kind);
        auto a = Get(extra, user);
        EXPECT_EQ(a.status, 200) << a.body;
        html_ = a.body;
        return TableRows(a.body);
    }
    // The page of the latest Report call; each call replaces it.
    std::string html_;
};

// Five kinds put a single row in place of the data. The income statement has a fixed frame
// instead: both sections and the result appear with zeros, and with no entries there are no month
// columns, only the result column.
TEST_F(BodiesTest, EveryKindWithoutEntriesShowsItsHeadsAndTheNoRecordsRow) {
    struct Case {
        std::string kind;
        Rows expected;
    };
    const Case cases[] = {
        {"sintetico", {"Plano de Contas | Entrada | Saída | Saldo", "Nenhum registro encontrado."}},
        {"analitico",
         {"Data Movimento | Documento | Histórico | Entrada | Saída", "Nenhum registro encontrado."}},
        {"listagem",
         {"Data Movimento | Documento | Histórico | Caixa | Plano de Contas | Entrada | Saída | Vencimento | Situação",
          "Nenhum registro encontrado."}},
        {"fluxo_futuro",
         {"Vencimento | Caixa | Plano de Contas | Histórico / Documento | A Receber | A Pagar",
          "Nenhum registro encontrado."}},
        {"curva_abc",
         {"Pos. | Plano de Contas / Saída | Valor Gasto | % do Total | % Acumulado | Classe ABC",
          "Nenhum registro encontrado."}},
        {"dre",
         {"Classificação / Plano de Contas | RESULTADO->", "[group-header-caixa] RECEITAS",
          "[subtotal-row] Total de Receitas | 0,00", "[group-header-caixa] DESPESAS",
          "[subtotal-row] Total de Despesas | 0,00",
          "[grand-total-row] RESULTADO LÍQUIDO (Receitas - Despesas) | 0,00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Report(c.kind), c.expected);
    }
}

// A query that fails after the first rows were read ends the page with the
// error line in the reader's language, and no totals that would pass for
// those of the whole report.
TEST_F(BodiesTest, RowsStoppedByAnErrorEndWithTheErrorNotTotals) {
    Conta(1, "Banco");
    Plano(1, "Vendas", "", "R");
    Plano(2, "Aluguel");
    for (int i = 0; i < 300; ++i)
        Add({.conta = 1, .plano = 1 + i % 2, .mov = "2026-01-" + std::to_string(10 + i % 18) + " 00:00:00",
             .hist = "linha " + std::to_string(i), .entrada = i % 2 ? 0.0 : 10.0, .saida = i % 2 ? 5.0 : 0.0});
    struct Case {
        const char* kind;
        const char* lang;
        const char* words;
    } cases[] = {
        {"listagem", "pt", "Relatório interrompido: nem todas as linhas puderam ser lidas"},
        {"sintetico", "en", "Report interrupted: not every row could be read"},
        {"analitico", "es", "Informe interrumpido: no se pudieron leer todas las filas"},
        {"fluxo_futuro", "pt", "Relatório interrompido"},
        {"curva_abc", "pt", "Relatório interrompido"},
        {"dre", "pt", "Relatório interrompido"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const Fields query = {{"tipo_relatorio", c.kind}};
        // Worked out anew for each kind, since the reports run different queries and one fixed
        // limit would not stop each of them partway.
        const int64_t at = MidwayLimit(query);
        StepLimit limit(*db_);
        limit.Arm(at);
        auto a = Get(query, Admin(c.lang));
        // The status stays 200 because rows had already been read when the error came. A query
        // that fails from the start answers 500 instead, as the last test checks.
        ASSERT_EQ(a.status, 200) << a.body;
        EXPECT_NE(a.body.find("id=\"report-error\""), std::string::npos);
        EXPECT_NE(a.body.find(c.words), std::string::npos) << a.body.substr(a.body.size() - 2000);
        EXPECT_EQ(a.body.find("class=\"grand-total-row\""), std::string::npos) << "totals of part of the rows";
        EXPECT_NE(a.body.find("</html>"), std::string::npos) << "the page is complete around the error";
        // Lifts the limit, so the same request must now run to its end. This shows that the error
        // line came from the limit and not from the data.
        limit.Arm(-1);
        EXPECT_EQ(Get(query).body.find("report-error"), std::string::npos) << "the same report, unhindered";
    }
}

TEST_F(BodiesTest, SummaryGroupsByChartLine) {
    Plano(1, "Vendas", "1.01", "R");
    Plano(2, "Aluguel");
    Plano(3, "Aluguel");
    Add({.entrada = 5});  // no chart line, no box
    Add({.plano = 1, .entrada = 100});
    Add({.plano = 1, .entrada = 1000, .excluido = "S"});  // deleted: never counted
    Add({.plano = 2, .saida = 25});
    Add({.plano = 3, .saida = 25});
    // The entry without a chart line is kept under its own label and counts in the total: 5 + 100
    // = 105 in, 25 + 25 = 50 out, balance 55. The deleted 1000 appears nowhere.
    EXPECT_EQ(Report("sintetico"), (Rows{
                                       "Plano de Contas | Entrada | Saída | Saldo",
                                       "Sem Plano | 5,00 | 0,00 | 5,00",
                                       "Aluguel | 0,00 | 25,00 | -25,00",
                                       "Aluguel | 0,00 | 25,00 | -25,00",
                                       "1.01 - Vendas | 100,00 | 0,00 | 100,00",
                                       "[grand-total-row] RESULTADO->: | 105,00 | 50,00 | 55,00",
                                   }));
}

TEST_F(BodiesTest, DetailedGroupsByBoxThenLineWithSubtotals) {
    Conta(1, "Banco");
    // This box will hold one entry without amounts. Its headers and its row are shown, but the
    // subtotals of its line and of the box, being zero on both sides, are left out.
    Conta(2, "Zerado");
    Plano(1, "Vendas", "1.01", "R");
    Plano(2, "Aluguel");
    Add({.mov = "2026-01-05 00:00:00", .entrada = 5});
    // Document and history carry markup characters. The rows compared below show them as a reader
    // would see them; the checks on html_ at the end make sure that the page itself holds them
    // escaped.
    Add({.conta = 1, .plano = 1, .mov = "2026-01-10 00:00:00", .doc = "NF<1>&", .hist = "Venda <b>", .entrada = 100});
    Add({.conta = 1, .plano = 1, .mov = "2026-01-11 00:00:00", .entrada = 50, .saida = 10});
    Add({.conta = 1, .plano = 2, .mov = "2026-01-12 00:00:00", .saida = 30});
    Add({.conta = 2, .plano = 2, .mov = "2026-01-13 00:00:00"});
    // Banco comes to 100 + 50 = 150 in and 10 + 30 = 40 out. With the 5 of the entry without a box
    // the report totals 155 and 40, which leaves 115.
    EXPECT_EQ(Report("analitico"), (Rows{
                                       "Data Movimento | Documento | Histórico | Entrada | Saída",
                                       "[group-header-caixa] Caixa: Sem Caixa",
                                       "[group-header-plano] Plano de Contas: Sem Plano",
                                       "05/01/2026 |  |  | 5,00 | 0,00",
                                       "[subtotal-row] Subtotal Plano: | 5,00 | 0,00",
                                       "[grand-total-row] Subtotal Caixa: (Sem Caixa): | 5,00 | 0,00",
                                       "[group-header-caixa] Caixa: Banco",
                                       "[group-header-plano] Plano de Contas: Aluguel",
                                       "12/01/2026 |  |  | 0,00 | 30,00",
                                       "[subtotal-row] Subtotal Plano: | 0,00 | 30,00",
                                       "[group-header-plano] Plano de Contas: 1.01 - Vendas",
                                       "10/01/2026 | NF<1>& | Venda <b> | 100,00 | 0,00",
                                       "11/01/2026 |  |  | 50,00 | 10,00",
                                       "[subtotal-row] Subtotal Plano: | 150,00 | 10,00",
                                       "[grand-total-row] Subtotal Caixa: (Banco): | 150,00 | 40,00",
                                       "[group-header-caixa] Caixa: Zerado",
                                       "[group-header-plano] Plano de Contas: Aluguel",
                                       "13/01/2026 |  |  | 0,00 | 0,00",
                                       "[grand-total-row] RESULTADO->: | 155,00 | 40,00",
                                       "[grand-total-row] Saldo no Período: | 115,00",
                                   }));
    EXPECT_NE(html_.find("NF&lt;1&gt;&amp;"), std::string::npos);
    EXPECT_EQ(html_.find("Venda <b>"), std::string::npos);
}

// Groups follow codes: two lines sharing a description stay two whole groups
// even when their entries interleave, and a box with an empty name still
// gets its header (its code) and its own subtotal.
TEST_F(BodiesTest, DetailedGroupsByCodeNotByName) {
    Conta(1, "Banco");
    Conta(3, "");
    Plano(2, "Aluguel");
    Plano(3, "Aluguel");
    Add({.conta = 1, .plano = 2, .mov = "2026-01-10 00:00:00", .saida = 10});
    Add({.conta = 1, .plano = 3, .mov = "2026-01-11 00:00:00", .saida = 20});
    Add({.conta = 1, .plano = 2, .mov = "2026-01-12 00:00:00", .saida = 40});
    Add({.conta = 3, .plano = 2, .mov = "2026-01-13 00:00:00", .saida = 80});
    EXPECT_EQ(Report("analitico"), (Rows{
                                       "Data Movimento | Documento | Histórico | Entrada | Saída",
                                       "[group-header-caixa] Caixa: 3",
                                       "[group-header-plano] Plano de Contas: Aluguel",
                                       "13/01/2026 |  |  | 0,00 | 80,00",
                                       "[subtotal-row] Subtotal Plano: | 0,00 | 80,00",
                                       "[grand-total-row] Subtotal Caixa: (3): | 0,00 | 80,00",
                                       "[group-header-caixa] Caixa: Banco",
                                       "[group-header-plano] Plano de Contas: Aluguel",
                                       "10/01/2026 |  |  | 0,00 | 10,00",
                                       "12/01/2026 |  |  | 0,00 | 40,00",
                                       "[subtotal-row] Subtotal Plano: | 0,00 | 50,00",
                                       "[group-header-plano] Plano de Contas: Aluguel",
                                       "11/01/2026 |  |  | 0,00 | 20,00",
                                       "[subtotal-row] Subtotal Plano: | 0,00 | 20,00",
                                       "[grand-total-row] Subtotal Caixa: (Banco): | 0,00 | 70,00",
                                       "[grand-total-row] RESULTADO->: | 0,00 | 150,00",
                                       "[grand-total-row] Saldo no Período: | -150,00",
                                   }));
}

TEST_F(BodiesTest, ListingInMovementOrderWithStatus) {
    Conta(1, "Banco");
    Plano(1, "Vendas", "1.01", "R");
    // Entered before the entry of the 11th, although it moved a day later, so the expected order
    // can only come from sorting by movement date.
    Add({.conta = 1, .plano = 1, .mov = "2026-01-12 00:00:00", .oco = "2026-02-01 00:00:00", .doc = "2",
         .entrada = 100, .confirmado = 1});
    Add({.mov = "2026-01-11 00:00:00", .oco = "", .doc = "1", .hist = "sem nada", .saida = 30});
    // An empty due date is shown as a dash, and an entry not marked as confirmed counts as open.
    // The chart line appears by name only, without the code 1.01 that the grouped reports put
    // before it. The balance is 100 - 30 = 70.
    EXPECT_EQ(Report("listagem"),
              (Rows{
                  "Data Movimento | Documento | Histórico | Caixa | Plano de Contas | Entrada | Saída | Vencimento | "
                  "Situação",
                  "11/01/2026 | 1 | sem nada | Sem Caixa | Sem Plano | 0,00 | 30,00 | - | Abertos",
                  "12/01/2026 | 2 |  | Banco | Vendas | 100,00 | 0,00 | 01/02/2026 | Baixados",
                  "[grand-total-row] RESULTADO->: | 100,00 | 30,00 | Saldo: 70,00",
              }));
}

TEST_F(BodiesTest, FutureCashFlowHasDaySubtotalsAndOnlyOpenEntries) {
    Conta(1, "Banco");
    Plano(1, "Vendas");
    // An entry without a due date is not dropped: it comes first, under a dash, with a day
    // subtotal of its own.
    Add({.conta = 1, .oco = "", .hist = "Sem data", .entrada = 1});
    Add({.conta = 1, .plano = 1, .oco = "2026-02-01 00:00:00", .doc = "D1", .hist = "Venda", .entrada = 10});
    Add({.conta = 1, .plano = 1, .oco = "2026-02-01 00:00:00", .hist = "Outra", .saida = 4});
    Add({.conta = 1, .plano = 1, .oco = "2026-02-02 00:00:00", .hist = "Depois", .entrada = 20});
    // Already confirmed, so it is no longer expected money. It is missing from its day and from
    // the total, which is 1 + 10 + 20 = 31 rather than 531.
    Add({.conta = 1, .plano = 1, .oco = "2026-02-02 00:00:00", .hist = "Baixada", .entrada = 500, .confirmado = 1});
    // A day whose amounts are all zero keeps its row but gets no subtotal.
    Add({.conta = 1, .plano = 1, .oco = "2026-02-03 00:00:00", .hist = "Zero"});
    const Rows expected{
        "Vencimento | Caixa | Plano de Contas | Histórico / Documento | A Receber | A Pagar",
        "- | Banco | Sem Plano | Sem data | 1,00 | 0,00",
        "[subtotal-row] Subtotal do Dia (-): | 1,00 | 0,00",
        "01/02/2026 | Banco | Vendas | Venda (Documento: D1) | 10,00 | 0,00",
        "01/02/2026 | Banco | Vendas | Outra | 0,00 | 4,00",
        "[subtotal-row] Subtotal do Dia (01/02/2026): | 10,00 | 4,00",
        "02/02/2026 | Banco | Vendas | Depois | 20,00 | 0,00",
        "[subtotal-row] Subtotal do Dia (02/02/2026): | 20,00 | 0,00",
        "03/02/2026 | Banco | Vendas | Zero | 0,00 | 0,00",
        "[grand-total-row] TOTAL GERAL PROJETADO (A Receber / A Pagar): | 31,00 | 4,00",
        "[grand-total-row] Saldo no Período: | 27,00",
    };
    EXPECT_EQ(Report("fluxo_futuro"), expected);
    // Asking for confirmed entries changes nothing but is described as open.
    EXPECT_EQ(Report("fluxo_futuro", {{"situacao", "1"}}), expected);
    EXPECT_NE(html_.find("Situação: Abertos"), std::string::npos);
    // The query found in the page carries the value really used, situacao=0, and not the 1 that
    // was asked for.
    EXPECT_EQ(ReportQuery(html_), "situacao=0&tipo_relatorio=fluxo_futuro");
}

TEST_F(BodiesTest, IncomeStatementByMonth) {
    Plano(1, "Vendas", "", "r");  // lower case: still a revenue line
    Plano(2, "Aluguel", "", "D");
    // December 2025 must come before January 2026, so the columns follow year and then month;
    // sorted by their labels, 01/2026 would come first.
    Add({.plano = 1, .mov = "2025-12-05 00:00:00", .entrada = 100, .saida = 7});  // its exit is not shown
    Add({.plano = 1, .mov = "2026-01-05 00:00:00", .entrada = 50});
    Add({.plano = 2, .mov = "2026-01-10 00:00:00", .entrada = 3, .saida = 30});  // its entry is not shown
    // An entry without a chart line has no revenue mark and is placed among the expenses.
    Add({.mov = "2025-12-20 00:00:00", .saida = 5});
    Add({.plano = 2, .mov = "", .saida = 999});  // no month: left out
    // The result is taken month by month, 100 - 5 = 95 and 50 - 30 = 20, and 95 + 20 = 115 agrees
    // with 150 - 35 in the last column. The 7 and the 3 on the wrong side of their lines enter no
    // sum.
    EXPECT_EQ(Report("dre"), (Rows{
                                 "Classificação / Plano de Contas | 12/2025 | 01/2026 | RESULTADO->",
                                 "[group-header-caixa] RECEITAS",
                                 "Vendas | 100,00 | 50,00 | 150,00",
                                 "[subtotal-row] Total de Receitas | 100,00 | 50,00 | 150,00",
                                 "[group-header-caixa] DESPESAS",
                                 "Aluguel | 0,00 | 30,00 | 30,00",
                                 "Sem Plano | 5,00 | 0,00 | 5,00",
                                 "[subtotal-row] Total de Despesas | 5,00 | 30,00 | 35,00",
                                 "[grand-total-row] RESULTADO LÍQUIDO (Receitas - Despesas) | 95,00 | 20,00 | 115,00",
                             }));
    // Four columns here: the name, the two months and the result.
    EXPECT_NE(html_.find("colspan=\"4\""), std::string::npos) << "section headers span the months and two columns";
}

TEST_F(BodiesTest, IncomeStatementWithOnlyExpensesIsNegativeAndRed) {
    Plano(2, "Aluguel", "", "D");
    Add({.plano = 2, .mov = "2026-01-10 00:00:00", .saida = 30});
    // Expenses are shown as positive amounts in their own section; only the result row carries the
    // sign, 0 - 30 = -30.
    EXPECT_EQ(Report("dre"), (Rows{
                                 "Classificação / Plano de Contas | 01/2026 | RESULTADO->",
                                 "[group-header-caixa] RECEITAS",
                                 "[subtotal-row] Total de Receitas | 0,00 | 0,00",
                                 "[group-header-caixa] DESPESAS",
                                 "Aluguel | 30,00 | 30,00",
                                 "[subtotal-row] Total de Despesas | 30,00 | 30,00",
                                 "[grand-total-row] RESULTADO LÍQUIDO (Receitas - Despesas) | -30,00 | -30,00",
                             }));
    // Cuts the page at the result row, so that colours used further up cannot satisfy or spoil the
    // two checks.
    auto result = html_.substr(html_.find("RESULTADO LÍQUIDO"));
    EXPECT_NE(result.find("color:#dc2626"), std::string::npos);
    EXPECT_EQ(result.find("color:#16a34a"), std::string::npos);
}

// The class follows the accumulated share, the line's own included: A up to and including 80, B up
// to and including 95, C beyond. A first line of 85% is therefore already B, and a single line, at
// 100%, is C.
TEST_F(BodiesTest, AbcFiguresAndClasses) {
    struct Case {
        const char* name;
        std::vector<double> exits;
        Rows items;  // position | share | accumulated | class
    };
    // The last two cases are about rounding. Adding three shares of 33.33 would end at 99.99, so
    // the accumulated share must come from the amounts and reach 66.67 and 100.00. Tenths have no
    // exact binary form, yet 0.7 + 0.1 of the total must still count as 80 and give A.
    const Case cases[] = {
        {"70/20/10", {70, 20, 10},
         {"#1 | 70.00% | 70.00% | Classe ABC A", "#2 | 20.00% | 90.00% | Classe ABC B",
          "#3 | 10.00% | 100.00% | Classe ABC C"}},
        {"85/15: the first line is already B", {85, 15},
         {"#1 | 85.00% | 85.00% | Classe ABC B", "#2 | 15.00% | 100.00% | Classe ABC C"}},
        {"a single line", {42}, {"#1 | 100.00% | 100.00% | Classe ABC C"}},
        {"exactly 80 and 95", {40, 40, 15, 5},
         {"#1 | 40.00% | 40.00% | Classe ABC A", "#2 | 40.00% | 80.00% | Classe ABC A",
          "#3 | 15.00% | 95.00% | Classe ABC B", "#4 | 5.00% | 100.00% | Classe ABC C"}},
        {"thirds never pass 100", {1, 1, 1},
         {"#1 | 33.33% | 33.33% | Classe ABC A", "#2 | 33.33% | 66.67% | Classe ABC A",
          "#3 | 33.33% | 100.00% | Classe ABC C"}},
        {"tenths add up with rounding", {0.7, 0.1, 0.1, 0.1},
         {"#1 | 70.00% | 70.00% | Classe ABC A", "#2 | 10.00% | 80.00% | Classe ABC A",
          "#3 | 10.00% | 90.00% | Classe ABC B", "#4 | 10.00% | 100.00% | Classe ABC C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries and lines left from the previous case would join the ranking and change every
        // share.
        ASSERT_TRUE(db_->Exec("DELETE FROM fluxo"));
        ASSERT_TRUE(db_->Exec("DELETE FROM planodecontas"));
        for (size_t i = 0; i < c.exits.size(); ++i) {
            Plano(static_cast<int>(i) + 1, "P" + std::to_string(i + 1));
            Add({.plano = static_cast<int>(i) + 1, .saida = c.exits[i]});
        }
        Rows rows = Report("curva_abc");
        // The two further rows are the heads and the total. It has to be an ASSERT because the
        // loop below reads rows by index.
        ASSERT_EQ(rows.size(), c.items.size() + 2);
        for (size_t i = 0; i < c.items.size(); ++i) {
            // Keep position, share, accumulated and class; the name and amount are checked below.
            std::string row = rows[i + 1];
            // Finds the first three separators, each three characters long, and cuts out what lies
            // between the first and the third. "#1 | P1 | 70,00 | 70.00% | 70.00% | Classe ABC A"
            // becomes "#1 | 70.00% | 70.00% | Classe ABC A".
            auto first = row.find(" | "), second = row.find(" | ", first + 3), third = row.find(" | ", second + 3);
            EXPECT_EQ(row.substr(0, first) + row.substr(third), c.items[i]);
        }
        EXPECT_EQ(rows.back().rfind("[grand-total-row] TOTAL DE DESPESAS ->: | ", 0), 0u);
    }
}

TEST_F(BodiesTest, AbcRowsAndTotal) {
    Plano(1, "Aluguel");
    Add({.plano = 1, .saida = 60});
    // Marked deleted with "1", where the summary test uses "S"; both marks keep an entry out.
    Add({.plano = 1, .saida = 10, .excluido = "1"});
    Add({.saida = 40});  // no chart line
    Add({.plano = 1, .entrada = 500});
    // Only exits are ranked, so the 500 that came in changes nothing. The shares are 60 / 100 and
    // 40 / 100, and the second line is C because its accumulated share is 100, however large its
    // own. Amounts use a decimal comma and percentages a point.
    EXPECT_EQ(Report("curva_abc"), (Rows{
                                       "Pos. | Plano de Contas / Saída | Valor Gasto | % do Total | % Acumulado | Classe ABC",
                                       "#1 | Aluguel | 60,00 | 60.00% | 60.00% | Classe ABC A",
                                       "#2 | Sem Plano | 40,00 | 40.00% | 100.00% | Classe ABC C",
                                       "[grand-total-row] TOTAL DE DESPESAS ->: | 100,00 | 100.00% |  | ",
                                   }));
    // Only entry amounts: nothing to rank.
    ASSERT_TRUE(db_->Exec("DELETE FROM fluxo WHERE valorsaida > 0"));
    EXPECT_EQ(Report("curva_abc").back(), "Nenhum registro encontrado.");
}

TEST_F(BodiesTest, OrdinaryUserNeverSeesAReservedBox) {
    Conta(1, "Banco");
    Conta(9, "Cofre", true);
    Plano(1, "Vendas", "", "R");
    // Both entries have a due date and are not confirmed, so the future cash flow lists them too
    // and one ledger serves all six kinds.
    Add({.conta = 1, .plano = 1, .oco = "2026-02-01 00:00:00", .entrada = 10, .saida = 2});
    Add({.conta = 9, .plano = 1, .oco = "2026-02-01 00:00:00", .doc = "SEGREDO", .entrada = 7000, .saida = 3000});
    for (const char* kind : {"sintetico", "analitico", "listagem", "fluxo_futuro", "dre", "curva_abc"}) {
        SCOPED_TRACE(kind);
        Report(kind, {}, Ordinary());
        // Looks for the box's name, its document and its amounts separately, since a summary could
        // leak the sums without ever naming the box.
        EXPECT_EQ(html_.find("Cofre"), std::string::npos);
        EXPECT_EQ(html_.find("SEGREDO"), std::string::npos);
        EXPECT_EQ(html_.find("7.000"), std::string::npos);
        EXPECT_EQ(html_.find("3.000"), std::string::npos);
        Report(kind, {}, Admin());
        // Shows that the data would be visible to someone allowed to see it, so the checks above
        // do not pass on an empty report. The sums are 10 + 7000 and 2 + 3000. One is enough,
        // because the ABC curve shows only exits.
        EXPECT_TRUE(html_.find("7.010,00") != std::string::npos || html_.find("3.002,00") != std::string::npos);
    }
}

TEST_F(BodiesTest, FailedQueryAnswers500WithTheReportsErrorAndNoPage) {
    // Every kind reads this table, so each query fails before it gives a row. Nothing of the page
    // has been settled by then, and the answer can still be a 500 in plain text.
    ASSERT_TRUE(db_->Exec("DROP TABLE planodecontas"));
    struct Case {
        std::string kind, prefix;
    };
    const Case cases[] = {
        {"sintetico", "Erro ao gerar relatório sintético: "}, {"analitico", "Erro ao gerar relatório analítico: "},
        {"listagem", "Erro ao gerar listagem simples: "},     {"fluxo_futuro", "Erro ao gerar fluxo futuro: "},
        {"dre", "Erro ao gerar DRE: "},                       {"curva_abc", "Erro ao gerar curva ABC: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto a = Get({{"tipo_relatorio", c.kind}});
        EXPECT_EQ(a.status, 500);
        EXPECT_EQ(a.contentType, "text/plain; charset=utf-8");
        EXPECT_EQ(a.body.rfind(c.prefix, 0), 0u) << a.body;
        EXPECT_NE(a.body.find("planodecontas"), std::string::npos) << "the database's own error follows";
        // Not one tag may be present: the error must not follow the beginning of a page.
        EXPECT_EQ(a.body.find("<"), std::string::npos);
    }
}

}  // namespace
}  // namespace orlix::reporttest
