// Running a programme: sums into the template's cells, the template lookup,
// sheet choice and creation, the saved file and the run messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "internal/i18n/i18n.h"
#include "internal/reports/programmes/relatorio_run.h"
#include "internal/workbook/zip_io.h"
#include "prog_fixture.h"
#include "internal/desktop/process_starter.h"

namespace orlix::progtest {
namespace {

namespace fs = std::filesystem;
using models::Programacao;
using models::ProgramacaoItem;
using reports::RelatorioPedido;
using reports::RelatorioResultado;

// Builds a broken-down time from ordinary calendar numbers. std::tm counts years from 1900 and
// months from 0, so At(2026, 1, 31, 17, 45, 2) stores tm_year 126 and tm_mon 0. The fields not
// assigned here, such as the weekday, stay zero.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// An item of programme 1 whose two conditions, >= and <=, take in both ends of the period. The
// item number comes from the caller because error messages quote it. An empty position means that
// nothing is written for it, and an empty aba stands for the first sheet.
ProgramacaoItem Cells(int64_t n, const std::string& aba, const std::string& ini, const std::string& fim,
                      const std::string& resultado, const std::string& campo = "valorentrada") {
    ProgramacaoItem i;
    i.ProgramacaoNumero = 1;
    i.Item = n;
    i.CampoTabela = campo;
    i.CondDtMovIni = ">=";
    i.CondDtMovFim = "<=";
    i.PastaPlanilha = aba;
    i.PosicaoDataInicialPlanilha = ini;
    i.PosicaoDataFinalPlanilha = fim;
    i.PosicaoResultadoPlanilha = resultado;
    return i;
}

class Runner : public ProgDb {
protected:
    // The messages compared below are whole translated sentences, so the dictionaries have to be
    // loaded before the first test runs. Once per suite is enough.
    static void SetUpTestSuite() { i18n::LoadDictionaries(); }

    void SetUp() override {
        ProgDb::SetUp();
        // Both entries fall inside the January period that Pedido asks for. An item over
        // valorentrada therefore comes to 100 and one over valorsaida to 30, which are the figures
        // the tests expect in the cells.
        Add({.data = "2026-01-10 10:00:00", .entrada = 100, .saida = 0});
        Add({.data = "2026-01-12 10:00:00", .entrada = 0, .saida = 30});
    }

    // A complete request for January 2026 in Portuguese, which tests then alter field by field.
    // The clock is fixed at 17:45:02 on 31 January so that the name of the output file can be
    // known in advance.
    RelatorioPedido Pedido(const std::string& modelo, std::vector<ProgramacaoItem> itens) {
        RelatorioPedido p;
        p.prog = Programacao{1, "Mensal", "", modelo};
        p.itens = std::move(itens);
        p.dataInicial = "2026-01-01";
        p.dataFinal = "2026-01-31";
        p.lang = "pt";
        p.agora = At(2026, 1, 31, 17, 45, 2);
        return p;
    }

    // The same data directory serves for finding templates and for saving, so a file a test puts
    // in dir_ can be named as a template.
    RelatorioResultado Run(const RelatorioPedido& p) { return reports::ExecutarRelatorio(*repo_, DataDir(), p); }
    std::string DataDir() const { return dir_.path().string(); }

    // The saved workbook, reopened from disk.
    xlsx::Workbook Saved(const RelatorioResultado& r) {
        // A run that reports any error fails here, even if it did save a file. Tests that expect a
        // partial error have to open the workbook themselves.
        EXPECT_EQ(r.ErroConsulta, "");
        EXPECT_FALSE(r.CaminhoSalvo.empty());
        auto wb = xlsx::Workbook::OpenFile(r.CaminhoSalvo);
        EXPECT_TRUE(wb) << (wb ? "" : wb.error().message);
        // ASSERT macros cannot be used in a function that returns a value, so a failed open is
        // recorded by the EXPECT and an empty workbook is returned. The caller's checks then fail
        // normally instead of reading through an error.
        return wb ? std::move(*wb) : xlsx::Workbook::NewEmpty();
    }
    // Counts through the error_code overloads, which do not throw: when the saida folder does not
    // exist the loop ends at once and the count is 0, the same as for an empty folder.
    size_t FilesInSaida() {
        std::error_code ec;
        size_t n = 0;
        for (fs::directory_iterator it(dir_.path() / "saida", ec), end; !ec && it != end; it.increment(ec)) ++n;
        return n;
    }
};

TEST_F(Runner, BuiltInTemplateGetsDatesAndSumsAndIsSavedInSaida) {
    auto r = Run(Pedido("programacao.xlsx", {Cells(1, "ABA 001", "C4", "C5", "E7"),
                                            Cells(2, "ABA 001", "", "", "E8", "valorsaida")}));
    EXPECT_EQ(r.ResultadoConsulta, "OK: 2 itens calculados com sucesso.");
    // ArquivoGerado is the path below the data directory with a leading slash, while CaminhoSalvo
    // is the full path on disk. The name joins the programme number 1 with the request's clock,
    // 20260131_174502.
    EXPECT_EQ(r.ArquivoGerado, "/saida/relatorio_1_20260131_174502.xlsx");
    EXPECT_EQ(r.CaminhoSalvo, DataDir() + "/saida/relatorio_1_20260131_174502.xlsx");
    auto wb = Saved(r);
    EXPECT_EQ(wb.SheetNames(), (std::vector<std::string>{"ABA 001", "ABA 002", "ABA 003"}));
    EXPECT_EQ(wb.CellValue("ABA 001", "C4"), "01/01/2026");
    EXPECT_EQ(wb.CellValue("ABA 001", "C5"), "31/01/2026");
    EXPECT_EQ(wb.CellValue("ABA 001", "E7"), "100");
    EXPECT_EQ(wb.CellValue("ABA 001", "E8"), "30");
    EXPECT_EQ(wb.CellValue("ABA 001", "B4"), "Data Inicial :");  // the template's own text stays
    // The template's formula over the two filled cells must survive the filling and saving, so
    // that a spreadsheet program can work out the difference.
    EXPECT_EQ(wb.CellFormula("ABA 001", "E9"), "E7-E8");
    ASSERT_TRUE(r.Planilha.has_value());
}

TEST_F(Runner, DatesFollowTheLanguage) {
    auto p = Pedido("programacao.xlsx", {Cells(1, "ABA 001", "C4", "C5", "")});
    p.lang = "en";
    // The first of January reads the same with day or month first, so only the end date can tell
    // the two orders apart: 30 January must come out as 01/30/2026.
    p.dataFinal = "2026-01-30";
    auto wb = Saved(Run(p));
    EXPECT_EQ(wb.CellValue("ABA 001", "C4"), "01/01/2026");
    EXPECT_EQ(wb.CellValue("ABA 001", "C5"), "01/30/2026");
}

TEST_F(Runner, TemplateLookup) {
    // A data-directory copy wins over the built-in one; a folder that is not
    // there falls back to the last element of the name.
    fs::create_directories(dir_.path() / "modelos");
    // The single sheet PROPRIA marks the test's own workbook, since the built-in templates have
    // sheets named ABA.
    auto own = xlsx::Workbook::NewEmpty();
    ASSERT_TRUE(own.AddSheet("PROPRIA"));
    ASSERT_TRUE(own.SaveFile(dir_.File("programacao.xlsx")));
    ASSERT_TRUE(own.SaveFile(dir_.File("modelos/meu.xlsx")));
    // The last three names have no file in the data directory. Built-in names match whatever the
    // letter case, even behind a folder that does not exist, and a name nobody knows is no error:
    // it opens as a workbook without sheets.
    struct Case {
        std::string nome;
        std::vector<std::string> sheets;
    } cases[] = {
        {"programacao.xlsx", {"PROPRIA"}},
        {"naoexiste/programacao.xlsx", {"PROPRIA"}},
        {dir_.File("modelos/meu.xlsx"), {"PROPRIA"}},
        {"modelos/meu.xlsx", {"PROPRIA"}},
        {"programacao_4.XLSX", {"ABA 001"}},
        {"/nao/existe/PROGRAMACAO_2.xlsx", {"ABA 001", "ABA 002"}},
        {"MODELO.XLSX", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        auto wb = reports::AbrirModelo(DataDir(), c.nome);
        ASSERT_TRUE(wb) << wb.error().message;
        EXPECT_EQ(wb->SheetNames(), c.sheets);
    }
}

TEST_F(Runner, UnknownTemplateGivesANewWorkbookWithTheItemsSheets) {
    // The unknown template starts without sheets, so item 1, which names none, causes Sheet1 to be
    // made, and item 2 adds RESUMO after it.
    auto r = Run(Pedido("MODELO.XLSX", {Cells(1, "", "A1", "", "B2"), Cells(2, "RESUMO", "", "", "C3")}));
    auto wb = Saved(r);
    EXPECT_EQ(wb.SheetNames(), (std::vector<std::string>{"Sheet1", "RESUMO"}));
    EXPECT_EQ(wb.CellValue("Sheet1", "A1"), "01/01/2026");
    EXPECT_EQ(wb.CellValue("Sheet1", "B2"), "100");
    EXPECT_EQ(wb.CellValue("RESUMO", "C3"), "100");
}

TEST_F(Runner, EmptySheetMeansTheFirstAndAMissingOneIsCreated) {
    // The built-in template already has three sheets. Item 1 lands on the first of them, and
    // RESUMO is appended at the end without disturbing their order.
    auto r = Run(Pedido("programacao.XLSX", {Cells(1, "", "", "", "E7"), Cells(2, "RESUMO", "", "", "A1")}));
    auto wb = Saved(r);
    EXPECT_EQ(wb.CellValue("ABA 001", "E7"), "100");
    EXPECT_EQ(wb.SheetNames(), (std::vector<std::string>{"ABA 001", "ABA 002", "ABA 003", "RESUMO"}));
    EXPECT_EQ(wb.CellValue("RESUMO", "A1"), "100");
}

// Absolute references are the cells they name; a reference no cell answers
// to is skipped, the rest of the report is still written, and the run says
// which item's cell it could not fill instead of a bare "OK".
TEST_F(Runner, AbsoluteCellsAreFilledAndRejectedOnesAreReported) {
    // Item 1 has a bad start cell but its end date and sum are still written. Items are written in
    // order, so the 30 of item 2 replaces the 100 of item 1: $E7 and E7 are one cell.
    auto r = Run(Pedido("programacao.xlsx", {Cells(1, "ABA 002", "ZZZZ1", "$C$5", "E7"),
                                            Cells(2, "ABA 002", "", "", "$E7", "valorsaida"),
                                            Cells(3, "ABA 002", "", "", "E 8"), Cells(4, "ABA 002", "", "", "B$2")}));
    EXPECT_EQ(r.ErroConsulta,
              "O item 1 tem uma referência de célula inválida (\"ZZZZ1\"); essa célula não foi preenchida. "
              "O item 3 tem uma referência de célula inválida (\"E 8\"); essa célula não foi preenchida.");
    // The count covers the sums calculated, so it stays at 4 although two positions were rejected.
    EXPECT_EQ(r.ResultadoConsulta, "OK: 4 itens calculados com sucesso.");
    ASSERT_FALSE(r.CaminhoSalvo.empty());
    auto wb = xlsx::Workbook::OpenFile(r.CaminhoSalvo);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->CellValue("ABA 002", "C5"), "31/01/2026");
    EXPECT_EQ(wb->CellValue("ABA 002", "E7"), "30");  // item 2 overwrote item 1
    EXPECT_EQ(wb->CellValue("ABA 002", "B2"), "100");
}

TEST_F(Runner, MessagesThatStopTheRun) {
    // Missing dates stop the run before any sum is made, which is why the result message is empty
    // here. The missing template in the next run is noticed only after the sums, so there the OK
    // text stands beside the error.
    auto onlyStart = Pedido("programacao.xlsx", {Cells(1, "", "", "", "E7")});
    onlyStart.dataFinal = "";
    auto r = Run(onlyStart);
    EXPECT_EQ(r.ErroConsulta, "Preencha a data inicial e a data final.");
    EXPECT_EQ(r.ResultadoConsulta, "");

    r = Run(Pedido("", {Cells(1, "", "", "", "E7")}));
    EXPECT_EQ(r.ErroConsulta, "Esta programação não tem arquivo modelo configurado.");
    EXPECT_EQ(r.ResultadoConsulta, "OK: 1 itens calculados com sucesso.");

    std::ofstream(dir_.File("quebrado.xlsx")) << "isto não é uma planilha";
    r = Run(Pedido("quebrado.xlsx", {Cells(1, "", "", "", "E7")}));
    // rfind with position 0 tests for a prefix. Only the fixed start of the message is compared,
    // as the reader's own error text follows it.
    EXPECT_EQ(r.ErroConsulta.rfind("Não foi possível gerar a planilha: ", 0), 0u) << r.ErroConsulta;

    // A template that would inflate to far more than it weighs is refused
    // with a message of its own, in the user's language.
    const std::string bombText(8 << 20, 'A');
    auto bomb = xlsx::detail::WriteZip({{"[Content_Types].xml", "<Types/>"}, {"xl/worksheets/sheet1.xml", bombText}});
    ASSERT_TRUE(bomb);
    // Binary mode keeps the archive's bytes as they are on platforms that translate line ends in
    // text files.
    std::ofstream(dir_.File("bomba.xlsx"), std::ios::binary) << *bomb;
    for (auto [lang, message] : {std::pair{"pt", "O modelo de planilha bomba.xlsx é grande demais"},
                                 std::pair{"en", "The spreadsheet template bomba.xlsx is too large"}}) {
        SCOPED_TRACE(lang);
        auto pedido = Pedido("bomba.xlsx", {Cells(1, "", "", "", "E7")});
        pedido.lang = lang;
        r = Run(pedido);
        EXPECT_EQ(r.ErroConsulta.rfind(message, 0), 0u) << r.ErroConsulta;
    }

    // Dropping the table has to come after the other cases, because from here on no sum can be
    // calculated. The message names item 4, the number given to Cells, and programme 1.
    Exec("DROP TABLE fluxo");
    r = Run(Pedido("programacao.xlsx", {Cells(4, "", "", "", "E7")}));
    EXPECT_EQ(r.ErroConsulta.rfind("Não foi possível executar a consulta do item 4 (Prog 1): ", 0), 0u)
        << r.ErroConsulta;
    EXPECT_EQ(r.ResultadoConsulta, "");

    // Covers all the runs above: whichever step stopped them, none left a file behind.
    EXPECT_EQ(FilesInSaida(), 0u);
    EXPECT_FALSE(r.Planilha.has_value());
}

TEST_F(Runner, RestrictionLeavesOutReservedBoxes) {
    AddBox(1, false);
    AddBox(9, true);
    // The entry of 5000 lies in reserved box 9. The open run sums 100 + 5000 = 5100, and the
    // restricted one must come back to 100.
    Add({.data = "2026-01-11 10:00:00", .entrada = 5000, .caixa = int64_t{9}});
    auto p = Pedido("programacao.xlsx", {Cells(1, "", "", "", "E7")});
    EXPECT_EQ(Saved(Run(p)).CellValue("ABA 001", "E7"), "5100");
    p.restrito = true;
    // One second more gives the second run a file name of its own, ending in 174503, so it does
    // not write over the first.
    p.agora.tm_sec += 1;
    EXPECT_EQ(Saved(Run(p)).CellValue("ABA 001", "E7"), "100");
}

TEST_F(Runner, OpeningTheSavedFileOnTheDesktop) {
    std::vector<std::vector<std::string>> started;
    auto previous = desktop::SetProcessStarter([&](const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> call{program};
        call.insert(call.end(), args.begin(), args.end());
        started.push_back(call);
        return false;  // even a failed start keeps the run's result
    });
    auto p = Pedido("programacao.xlsx", {Cells(1, "", "", "", "E7")});
    p.abrirExcel = true;
    auto r = Run(p);
    desktop::SetProcessStarter(previous);
    EXPECT_EQ(r.ResultadoConsulta, "OK: 1 itens calculados. Planilha aberta no Excel/Editor padrão.");
    ASSERT_EQ(started.size(), 1u);
    // Only the last argument is compared, which leaves the program and its other arguments free.
    EXPECT_EQ(started[0].back(), r.CaminhoSalvo);
}

TEST(RunnerNames, OutputFileNameAndSuggestions) {
    EXPECT_EQ(reports::NomeArquivoSaida(12, At(2026, 3, 4, 5, 6, 7)), "relatorio_12_20260304_050607.xlsx");

    orlix::testing::TempDir dir;
    // Suggestions take .xls and .xlsx in either letter case, but not other endings, nor the folder
    // pasta.xlsx made below. The built-in names are merged in, and programacao.xlsx, present in
    // both places, is listed once.
    for (const char* name : {"b.XLSX", "a.xls", "programacao.xlsx", "notas.txt", "x.xlsx.bak"})
        std::ofstream(dir.File(name)) << "x";
    fs::create_directories(dir.path() / "pasta.xlsx");
    EXPECT_EQ(
        reports::ArquivosSugeridos(dir.path().string()),
        (std::vector<std::string>{"a.xls", "b.XLSX", "programacao.xlsx", "programacao_2.xlsx", "programacao_4.xlsx"}));
}

}  // namespace
}  // namespace orlix::progtest
