// The workbooks of the financial reports, read back with an independent
// reader (openpyxl under the system's own Python), and what the export
// saves, opens and sends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <regex>

#include "tests/reports/read_workbook.h"
#include "tests/reports/report_fixture.h"

namespace orlix::reporttest {
namespace {

using json = nlohmann::json;

// Runs exports through the request handler and compares cells, file names, headers and started
// programs with fixed expectations. Export sends the request, writes the body to a temporary file
// and has it parsed into JSON, while last_ keeps the raw answer for tests that look at headers or
// bytes. Ledger supplies three entries whose sums can be checked by hand. The failure tests break
// the query, at its start or among its rows, and expect an error answer, an empty output folder
// and no started program.
class ExcelTest : public ReportsTest {
protected:
    // Exports, checks the answer is a workbook, and reads the sent bytes back.
    json Export(Fields query, const models::SessionUser& user = Admin()) {
        query.emplace_back("exportar_excel", "1");
        last_ = Get(query, user);
        // A fatal ASSERT returns without a value, which a function returning json does not allow,
        // so the run goes on after a bad answer.
        EXPECT_EQ(last_.status, 200) << last_.body;
        EXPECT_EQ(last_.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        std::string sent = dir_.File("sent.xlsx");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the reader opens it.
        std::ofstream(sent, std::ios::binary) << last_.body;
        json book = ReadWorkbook(sent);
        EXPECT_TRUE(book.is_object()) << "the workbook could not be read back";
        return book;
    }
    // Rows from Excel's row 5 on.
    static json FromHeads(const json& book) {
        // Title, program line, filters and a blank row come first; skipping them makes the heads
        // element 0. The book must have at least four rows, or begin() + 4 would run past the end.
        json rows = book["rows"];
        return json(rows.begin() + 4, rows.end());
    }
    // Totals are 100 in and 30 + 10 = 40 out. The second entry is settled, so the future cash flow
    // drops it; the third has no box, document or history, which gives "Sem Caixa" and empty
    // cells. Movement dates span two months while due dates are all in February, so the monthly
    // statement shows which date it groups by.
    void Ledger() {
        Conta(1, "Banco");
        // One account has a code and the other an empty one: grouped reports print "1.01 - Vendas"
        // but plain "Aluguel".
        Plano(1, "Vendas", "1.01", "R");
        Plano(2, "Aluguel", "", "D");
        Add({.conta = 1, .plano = 1, .mov = "2025-12-05 00:00:00", .oco = "2026-02-01 00:00:00", .doc = "N1",
             .hist = "Venda", .entrada = 100});
        Add({.conta = 1, .plano = 2, .mov = "2026-01-10 00:00:00", .oco = "2026-02-02 00:00:00", .doc = "N2",
             .hist = "Aluguel jan", .saida = 30, .confirmado = 1});
        Add({.plano = 2, .mov = "2026-01-11 00:00:00", .oco = "2026-02-03 00:00:00", .saida = 10});
    }
    Answer last_;
};

TEST_F(ExcelTest, FixedRowsAndLayoutOfEveryKind) {
    Ledger();
    struct Case {
        std::string kind, title;
        json rows;  // from row 5
    };
    // The figures follow from Ledger. Synthetic: rent 0 - 40 = -40, sales 100, net 60. Future
    // flow: only the open 100 and 10, so 90 for the period. ABC curve: rent is the only expense,
    // 40 of 40, so its running share is already 100%, which is class C even in first place.
    // Monthly statement: December 100, January -40, total 60. Expected rows stop at their last
    // filled cell, hence totals shorter than the heads.
    const Case cases[] = {
        {"listagem", "Relatório de Listagem Simples de Movimentações",
         json::parse(R"J([
          ["Data Movimento","Documento","Histórico","Caixa","Plano de Contas","Entrada","Saída","Vencimento","Situação"],
          ["05/12/2025","N1","Venda","Banco","Vendas",100,0,"01/02/2026","Abertos"],
          ["10/01/2026","N2","Aluguel jan","Banco","Aluguel",0,30,"02/02/2026","Baixados"],
          ["11/01/2026",null,null,"Sem Caixa","Aluguel",0,10,"03/02/2026","Abertos"],
          [null,null,null,null,"RESULTADO->",100,40]])J")},
        {"analitico", "Relatório Analítico por Caixa e Plano de Contas",
         json::parse(R"J([
          ["Caixa","Plano de Contas","Data Movimento","Documento","Histórico","Entrada","Saída"],
          ["Sem Caixa","Aluguel","11/01/2026",null,null,0,10],
          ["Banco","Aluguel","10/01/2026","N2","Aluguel jan",0,30],
          ["Banco","1.01 - Vendas","05/12/2025","N1","Venda",100,0],
          [null,null,null,null,"RESULTADO->",100,40]])J")},
        {"sintetico", "Relatório Sintético por Plano de Contas",
         json::parse(R"J([
          ["Plano de Contas","Entrada","Saída","Saldo"],
          ["Aluguel",0,40,-40],
          ["1.01 - Vendas",100,0,100],
          ["RESULTADO->",100,40,60]])J")},
        {"fluxo_futuro", "Relatório de Previsão de Fluxo de Caixa Futuro (A Pagar / A Receber)",
         json::parse(R"J([
          ["Vencimento","Caixa","Plano de Contas","Documento","Histórico","A Receber","A Pagar"],
          ["01/02/2026","Banco","Vendas","N1","Venda",100,0],
          ["03/02/2026","Sem Caixa","Aluguel",null,null,0,10],
          [null,null,null,null,"TOTAL GERAL PROJETADO",100,10],
          [null,null,null,null,"Saldo no Período",90]])J")},
        {"curva_abc", "Curva ABC de Despesas (Pareto)",
         json::parse(R"J([
          ["Pos.","Plano de Contas / Saída","Valor Gasto","% do Total","% Acumulado","Classe ABC"],
          ["#1","Aluguel",40,"100.00%","100.00%","Classe ABC C"],
          [null,"TOTAL DE DESPESAS ->",40]])J")},
        {"dre", "Demonstrativo de Resultado Mensal (DRE)",
         json::parse(R"J([
          ["Classificação / Plano de Contas","2025-12","2026-01","RESULTADO->"],
          ["RECEITAS"],
          ["Vendas",100,0,100],
          ["Total de Receitas",100,0,100],
          [],
          ["DESPESAS"],
          ["Aluguel",0,40,40],
          ["Total de Despesas",0,40,40],
          [],
          ["RESULTADO LÍQUIDO (Receitas - Despesas)",100,-40,60]])J")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        json book = Export({{"tipo_relatorio", c.kind}});
        // Export only records an unreadable book and goes on, so the test stops here before
        // indexing into it.
        ASSERT_TRUE(book.is_object());
        EXPECT_EQ(book["sheets"], json::array({"Relatório"}));
        const json& rows = book["rows"];
        ASSERT_GE(rows.size(), 5u);
        EXPECT_EQ(rows[0], json::array({c.title}));
        // The time changes with the clock, so only its shape is checked.
        EXPECT_TRUE(std::regex_match(rows[1][0].get<std::string>(),
                                     std::regex("Orlix - Gestão de Fluxo de Caixa \\| Cadastrado em: "
                                                "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d")))
            << rows[1];
        // The future cash flow is always of open entries, and says so.
        EXPECT_EQ(rows[2], json::array({c.kind == "fluxo_futuro" ? "Filtros: Situação: Abertos" : "Filtros: Todos"}));
        EXPECT_EQ(rows[3], json::array());
        // JSON numbers compare by value across integer and floating types, so a cell read as 40.0
        // still equals 40.
        EXPECT_EQ(FromHeads(book), c.rows);
    }
}

// With no entries there are no month columns, so the heads shrink to the label and the total, but
// both sections and the result line still appear with zeros.
TEST_F(ExcelTest, IncomeStatementWithoutData) {
    json book = Export({{"tipo_relatorio", "dre"}});
    EXPECT_EQ(FromHeads(book), json::parse(R"J([
        ["Classificação / Plano de Contas","RESULTADO->"],
        ["RECEITAS"], ["Total de Receitas",0], [],
        ["DESPESAS"], ["Total de Despesas",0], [],
        ["RESULTADO LÍQUIDO (Receitas - Despesas)",0]])J"));
}

TEST_F(ExcelTest, SheetNameAndFileNamesFollowTheLanguage) {
    Ledger();
    struct Case {
        std::string lang, sheet, fileTitle;
    };
    // Each space and the slash become one underscore, so " / " turns into three; accents and
    // parentheses stay. An empty fileTitle skips the title check.
    const Case cases[] = {
        {"pt", "Relatório", "Relatório_de_Previsão_de_Fluxo_de_Caixa_Futuro_(A_Pagar___A_Receber)"},
        {"en", "Report", "Future_Cash_Flow_Forecast_Report_(Payables___Receivables)"},
        {"es", "Informe", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        // Emptying the folder makes the single file found below belong to this language's export.
        std::filesystem::remove_all(dir_.path() / "saida");
        json book = Export({{"tipo_relatorio", "fluxo_futuro"}, {"set_lang", c.lang}});
        EXPECT_EQ(book["sheets"], json::array({c.sheet}));
        auto saved = SaidaFiles();
        ASSERT_EQ(saved.size(), 1u);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(saved[0], m, std::regex("(.*)_(\\d{8})_(\\d{6})\\.xlsx"))) << saved[0];
        if (!c.fileTitle.empty()) {
            EXPECT_EQ(m[1].str(), c.fileTitle);
        }
        // The saved name carries day and time, the download name only the day with dashes:
        // 20260105 becomes 2026-01-05.
        const std::string day = m[2].str().substr(0, 4) + "-" + m[2].str().substr(4, 2) + "-" + m[2].str().substr(6);
        EXPECT_EQ(last_.disposition, "attachment; filename=\"" + m[1].str() + "_" + day + ".xlsx\"");
        EXPECT_EQ(last_.cacheControl, "no-cache, no-store, must-revalidate");
        // The saved copy is the workbook that was sent.
        std::ifstream in(dir_.path() / "saida" / saved[0], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, last_.body);
    }
    EXPECT_TRUE(started_.empty()) << "nothing opened without abrir_excel";
}

TEST_F(ExcelTest, OpenFlagSavesOpensAndSendsTheListing) {
    Ledger();
    // Only abrir_excel is sent: it triggers the export by itself, and the kind "excel" falls back
    // to the simple listing.
    auto a = Get({{"tipo_relatorio", "excel"}, {"abrir_excel", "1"}});
    ASSERT_EQ(a.status, 200);
    auto saved = SaidaFiles();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].rfind("Relatório_de_Listagem_Simples_de_Movimentações_", 0), 0u);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (std::vector<std::string>{"xdg-open", (dir_.path() / "saida" / saved[0]).string()}));
    std::string sent = dir_.File("sent.xlsx");
    std::ofstream(sent, std::ios::binary) << a.body;
    EXPECT_EQ(ReadWorkbook(sent)["rows"][4][0], "Data Movimento");
}

TEST_F(ExcelTest, EachExportFlagExports) {
    for (Fields flags : {Fields{{"export", "excel"}}, Fields{{"abrir_excel", "1"}}, Fields{{"exportar_excel", "1"}}}) {
        SCOPED_TRACE(flags[0].first);
        auto a = Call("POST", {}, flags);
        EXPECT_EQ(a.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    }
    // Other values, such as on, xlsx or true, do not export; the HTML page comes instead.
    auto notQuite = Get({{"exportar_excel", "on"}, {"export", "xlsx"}, {"abrir_excel", "true"}});
    EXPECT_EQ(notQuite.contentType, "text/html; charset=utf-8");
}

TEST_F(ExcelTest, FailedQuerySavesAndOpensNothing) {
    ASSERT_TRUE(db_->Exec("DROP TABLE planodecontas"));
    auto a = Get({{"tipo_relatorio", "dre"}, {"abrir_excel", "1"}});
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.body.rfind("Erro ao gerar DRE: ", 0), 0u) << a.body;
    EXPECT_TRUE(SaidaFiles().empty());
    EXPECT_TRUE(started_.empty());
}

// Rows stopped by an error after the first ones were written: the workbook
// would hold part of the report under complete-looking totals, so it is
// neither saved, opened nor sent, and the user gets the error.
TEST_F(ExcelTest, RowsStoppedByAnErrorSaveOpenAndSendNothing) {
    Conta(1, "Banco");
    Plano(1, "Vendas", "", "R");
    for (int i = 0; i < 300; ++i) Add({.conta = 1, .plano = 1, .hist = "linha " + std::to_string(i), .entrada = 10});
    // The stopping point is measured once on the page version of the listing and reused for both
    // flags.
    const int64_t at = MidwayLimit({{"tipo_relatorio", "listagem"}});
    for (const char* flag : {"abrir_excel", "exportar_excel"}) {
        SCOPED_TRACE(flag);
        StepLimit limit(*db_);
        limit.Arm(at);
        auto a = Get({{"tipo_relatorio", "listagem"}, {flag, "1"}});
        EXPECT_EQ(a.status, 500);
        EXPECT_EQ(a.body.rfind("Erro ao gerar ", 0), 0u) << a.body;
        // Ties the failure to the stopped query, so another error with the same opening words does
        // not pass.
        EXPECT_NE(a.body.find("interrupted"), std::string::npos) << a.body;
        EXPECT_TRUE(SaidaFiles().empty());
        EXPECT_TRUE(started_.empty());
    }
}

TEST_F(ExcelTest, OrdinaryUserWorkbookLeavesReservedBoxesOut) {
    Conta(1, "Banco");
    // The third argument marks box 9 as reserved. Its 7000 would make the total 7005, so the 5
    // expected below shows that the box is left out of the sums as well as the rows.
    Conta(9, "Cofre", true);
    Add({.conta = 1, .entrada = 5});
    Add({.conta = 9, .entrada = 7000});
    json rows = FromHeads(Export({}, Ordinary()));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.dump().find("Cofre"), std::string::npos);
    EXPECT_EQ(rows.back(), json::parse(R"J([null,null,null,null,"RESULTADO->",5,0])J"));
}

}  // namespace
}  // namespace orlix::reporttest
