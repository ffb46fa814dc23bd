// The report pipeline: each kind's CSV file, totals added in exact cents,
// and one reading of the rows rendered three ways with the same figures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

#include "internal/reports/definition.h"
#include "internal/reports/grid.h"
#include "internal/reports/render.h"
#include "internal/reports/xlsx_sheet.h"
#include "internal/repository/fluxo_repository.h"
#include "tests/reports/read_workbook.h"
#include "tests/reports/report_fixture.h"

namespace orlix::reporttest {
namespace {

using json = nlohmann::json;

// Runs the report kinds over a few known entries and compares the output with figures worked out
// by hand. Three tests go through the request handler by way of Csv or Get and look at the
// finished answer; the last opens the rows itself and feeds them once to three renderers. The
// fixture empties the tables, so each test first adds its own data, with Ledger or entry by entry,
// and the expected text depends on exactly those rows.
const std::string kBom = "\xEF\xBB\xBF";

class PipelineTest : public ReportsTest {
protected:
    // Entries add up to 100.00 in and 30.50 + 10.00 = 40.50 out, net 59.50. Movement and due dates
    // fall in different months, so a report using the wrong one shows it. The semicolon forces
    // quotes in the Portuguese file but not in the comma-separated English one, the leading = must
    // come out behind an apostrophe, and the last entry has no box, document or description.
    // Changing a value here changes the expected files below.
    void Ledger() {
        Conta(1, "Banco");
        Plano(1, "Vendas", "1.01", "R");
        Plano(2, "Aluguel", "", "D");
        Add({.conta = 1,
             .plano = 1,
             .mov = "2025-12-05 00:00:00",
             .oco = "2026-02-01 00:00:00",
             .doc = "N1",
             .hist = "Venda; à vista",
             .entrada = 100});
        Add({.conta = 1,
             .plano = 2,
             .mov = "2026-01-10 00:00:00",
             .oco = "2026-02-02 00:00:00",
             .doc = "N2",
             .hist = "=Aluguel jan",
             .saida = 30.5,
             .confirmado = 1});
        Add({.plano = 2, .mov = "2026-01-11 00:00:00", .oco = "2026-02-03 00:00:00", .saida = 10});
    }
    Answer Csv(const std::string& kind, const std::string& lang = "pt") {
        return Get({{"tipo_relatorio", kind}, {"export", "csv"}, {"set_lang", lang}});
    }
    // The amounts of the "num" cells of an HTML page, as written.
    static std::vector<std::string> HtmlAmounts(const std::string& page) {
        // Other attributes may follow the class and a <b> may wrap the figure, so coloured and
        // bold totals are caught too. The capture stops at the next tag and keeps currency signs
        // and thousands separators.
        static const std::regex cell("<td class=\"num\"[^>]*>(?:<b>)?([^<]*)<");
        std::vector<std::string> out;
        for (std::sregex_iterator it(page.begin(), page.end(), cell), end; it != end; ++it) out.push_back((*it)[1]);
        return out;
    }
};

TEST_F(PipelineTest, CsvOfEveryKind) {
    Ledger();
    struct Case {
        std::string kind, lang, csv;
    };
    // fluxo_futuro leaves out the confirmed 30.50, hence 100.00 - 10.00 = 90.00. dre takes its
    // month columns from the movement date: 100.00 in 2025-12, -40.50 in 2026-01, 59.50 overall.
    // curva_abc counts spending alone, so its single line holds 100%.
    const Case cases[] = {
        {"listagem", "pt",
         "Data Movimento;Documento;Histórico;Caixa;Plano de Contas;Entrada;Saída;Vencimento;Situação\n"
         "05/12/2025;N1;\"Venda; à vista\";Banco;Vendas;100,00;0,00;01/02/2026;Abertos\n"
         "10/01/2026;N2;'=Aluguel jan;Banco;Aluguel;0,00;30,50;02/02/2026;Baixados\n"
         "11/01/2026;;;Sem Caixa;Aluguel;0,00;10,00;03/02/2026;Abertos\n"
         ";;;;RESULTADO->;100,00;40,50;;\n"},
        {"listagem", "en",
         "Movement Date,Document,Description,Cash Box,Chart of Accounts,Entry,Exit,Due Date,Status\n"
         "2025-12-05,N1,Venda; à vista,Banco,Vendas,100.00,0.00,2026-02-01,Open\n"
         "2026-01-10,N2,'=Aluguel jan,Banco,Aluguel,0.00,30.50,2026-02-02,Cleared\n"
         "2026-01-11,,,No cash box,Aluguel,0.00,10.00,2026-02-03,Open\n"
         ",,,,TOTAL->,100.00,40.50,,\n"},
        {"analitico", "pt",
         "Caixa;Plano de Contas;Data Movimento;Documento;Histórico;Entrada;Saída\n"
         "Sem Caixa;Aluguel;11/01/2026;;;0,00;10,00\n"
         "Banco;Aluguel;10/01/2026;N2;'=Aluguel jan;0,00;30,50\n"
         "Banco;1.01 - Vendas;05/12/2025;N1;\"Venda; à vista\";100,00;0,00\n"
         ";;;;RESULTADO->;100,00;40,50\n"},
        {"sintetico", "pt",
         "Plano de Contas;Entrada;Saída;Saldo\n"
         "Aluguel;0,00;40,50;-40,50\n"
         "1.01 - Vendas;100,00;0,00;100,00\n"
         "RESULTADO->;100,00;40,50;59,50\n"},
        {"fluxo_futuro", "pt",
         "Vencimento;Caixa;Plano de Contas;Documento;Histórico;A Receber;A Pagar\n"
         "01/02/2026;Banco;Vendas;N1;\"Venda; à vista\";100,00;0,00\n"
         "03/02/2026;Sem Caixa;Aluguel;;;0,00;10,00\n"
         ";;;;TOTAL GERAL PROJETADO;100,00;10,00\n"
         ";;;;Saldo no Período;90,00;\n"},
        {"curva_abc", "pt",
         "Pos.;Plano de Contas / Saída;Valor Gasto;% do Total;% Acumulado;Classe ABC\n"
         "#1;Aluguel;40,50;100.00%;100.00%;Classe ABC C\n"
         ";TOTAL DE DESPESAS ->;40,50;;;\n"},
        {"dre", "pt",
         "Classificação / Plano de Contas;2025-12;2026-01;RESULTADO->\n"
         "RECEITAS;;;\n"
         "Vendas;100,00;0,00;100,00\n"
         "Total de Receitas;100,00;0,00;100,00\n"
         "DESPESAS;;;\n"
         "Aluguel;0,00;40,50;40,50\n"
         "Total de Despesas;0,00;40,50;40,50\n"
         "RESULTADO LÍQUIDO (Receitas - Despesas);100,00;-40,50;59,50\n"},
    };
    for (const auto& c : cases) {
        // Failed expectations do not stop the loop, so the trace tells which kind and language a
        // message belongs to.
        SCOPED_TRACE(c.kind + "/" + c.lang);
        Answer a = Csv(c.kind, c.lang);
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(a.contentType, "text/csv; charset=utf-8");
        // Only the shape of the date is checked, which keeps the test independent of the day it
        // runs.
        EXPECT_TRUE(
            std::regex_match(a.disposition, std::regex("attachment; filename=\"[^\"/ ]+_\\d{4}-\\d\\d-\\d\\d\\.csv\"")))
            << a.disposition;
        // The whole body is compared, so a missing or doubled byte order mark, a changed row order
        // or an extra line at the end fails as well.
        EXPECT_EQ(a.body, kBom + c.csv);
    }
}

TEST_F(PipelineTest, AFailingCsvAnswersTheReportErrorAndNoFile) {
    Ledger();
    // Dropping the table after it was filled makes the report's query fail while the request
    // itself stays valid.
    ASSERT_TRUE(db_->Exec("DROP TABLE planodecontas"));
    Answer a = Csv("sintetico");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Erro ao gerar relatório sintético: "), std::string::npos) << a.body;
    // With an attachment header a browser would save the error text as if it were the report.
    EXPECT_EQ(a.disposition, "");
}

// Amounts stored with a third decimal show rounded to the cent on every
// line; the totals are the sum of what the lines show. Added as binary
// fractions, ten lines of 0.125 (each shown as 0,13) would total 1,25.
TEST_F(PipelineTest, TotalsAreTheExactSumOfTheFiguresShown) {
    Conta(1, "Banco");
    Plano(1, "Vendas", "", "R");
    // Both amounts are exact in binary, so they are true halfway cases: 0.125 must go up to 0.13,
    // where rounding half to even would give 0.12. Ten lines make 1.30 in and 3.80 out, net -2.50.
    // Kinds that group the entries into one line expect 1.30 too, so each entry has to be rounded
    // before it is summed.
    for (int i = 0; i < 10; ++i) {
        Add({.conta = 1, .plano = 1, .entrada = 0.125});
        Add({.conta = 1, .plano = 1, .saida = 0.375});
    }
    struct Case {
        std::string kind, total;  // the CSV's total record
    };
    const Case cases[] = {
        {"listagem", ";;;;RESULTADO->;1,30;3,80;;"},    {"analitico", ";;;;RESULTADO->;1,30;3,80"},
        {"sintetico", "RESULTADO->;1,30;3,80;-2,50"},   {"fluxo_futuro", ";;;;Saldo no Período;-2,50;"},
        {"curva_abc", ";TOTAL DE DESPESAS ->;3,80;;;"}, {"dre", "RESULTADO LÍQUIDO (Receitas - Despesas);1,30;1,30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Answer csv = Csv(c.kind);
        // The newlines on both sides make the match a complete record, not the tail or start of a
        // longer one.
        EXPECT_NE(csv.body.find("\n" + c.total + "\n"), std::string::npos) << csv.body;
    }
    Answer page = Get({{"tipo_relatorio", "listagem"}});
    EXPECT_NE(page.body.find(">1,30</td><td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">3,80<"),
              std::string::npos)
        << page.body;
}

// One reading of the rows through a tee: the page, the CSV file and the
// workbook of each kind show the same amounts.
TEST_F(PipelineTest, OneRunRendersTheSameFiguresThreeWays) {
    Ledger();
    for (const char* kind : {"listagem", "analitico", "sintetico", "fluxo_futuro", "curva_abc", "dre"}) {
        SCOPED_TRACE(kind);
        const auto& def = reports::FindDefinition(kind);
        // Catches a lookup that hands back some other definition, which would otherwise be tested
        // under the wrong name.
        ASSERT_EQ(def.kind, kind);
        const auto filtros = reports::NarrowFilter(def, {});
        const auto user = Admin();
        // English writes a decimal point, so the CSV amounts can be compared as text with the
        // "%.2f" form of the workbook's numbers.
        const std::string lang = "en";
        auto rows = reports::OpenRows(def, {*srv_->FluxoRepo, filtros, user, lang});
        ASSERT_TRUE(rows) << rows.error().message;

        // Both strings are filled while the rows are fed, so they are read only after Feed.
        std::string html, csv;
        auto page = reports::HtmlTableOf(def, lang, html);
        auto file = reports::CsvRecordsOf(def, lang, csv);
        const std::string path = dir_.File(std::string(kind) + ".xlsx");
        auto sheet = reports::Sheet::Create(path, "Report");
        ASSERT_TRUE(sheet);
        reports::SheetGrid grid(**sheet, lang);
        auto book = def.grid(lang, grid);
        // The tee gets plain pointers; page, file and book keep ownership and must outlive the
        // feed.
        reports::Tee tee({page.get(), file.get(), book.get()});
        EXPECT_EQ(reports::Feed(**rows, tee), nullptr);
        // The workbook has to be finished on disk before the separate reader opens it.
        ASSERT_TRUE((*sheet)->Close());

        // The workbook's numbers and the CSV's amounts, cell by cell.
        json read = ReadWorkbook(path);
        // An unreadable workbook gives JSON that is not an object; stopping here avoids indexing
        // into it.
        ASSERT_TRUE(read.is_object());
        std::vector<std::string> bookAmounts, csvAmounts;
        for (const auto& row : read["rows"])
            for (const auto& cell : row)
                if (cell.is_number()) {
                    char buf[64];
                    // Turns 40.5 into "40.50", the way the CSV writes it.
                    std::snprintf(buf, sizeof buf, "%.2f", cell.get<double>());
                    bookAmounts.push_back(buf);
                }
        // The anchors keep out dates, "100.00%" and "1.01 - Vendas", so such cells must not read
        // back as numbers from the workbook either.
        static const std::regex amount("^-?\\d+\\.\\d\\d$");
        std::string field;
        // The added newline flushes a last field that has no line end. Quotes are not interpreted,
        // which works because no text in Ledger contains a comma.
        for (char ch : csv + "\n") {
            if (ch == ',' || ch == '\n') {
                if (std::regex_match(field, amount)) csvAmounts.push_back(field);
                field.clear();
            } else {
                field += ch;
            }
        }
        // Two empty lists would compare equal, so this keeps the next check from passing on
        // nothing.
        EXPECT_FALSE(csvAmounts.empty());
        // Both lists run row by row and left to right, so a swapped column fails as well as a
        // wrong figure.
        EXPECT_EQ(bookAmounts, csvAmounts);

        // Every amount of the file is on the page, which may add subtotals.
        std::set<std::string> onPage;
        for (std::string a : HtmlAmounts(html)) {
            // Reduces "$ 1,234.50" to "1234.50", the CSV form; a minus sign stays.
            a.erase(std::remove_if(a.begin(), a.end(), [](char ch) { return ch == '$' || ch == ',' || ch == ' '; }),
                    a.end());
            onPage.insert(a);
        }
        for (const auto& a : csvAmounts) EXPECT_TRUE(onPage.count(a)) << a << " missing from the page:\n" << html;
    }
}

}  // namespace
}  // namespace orlix::reporttest
