// The demonstration programme run end to end: the demonstration data, the
// page's run, the built-in template filled in, and a real spreadsheet
// program (LibreOffice, headless) recomputing the template's formulas.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "internal/repository/fluxo_repository.h"
#include "internal/repository/limpeza_repository.h"
#include "internal/workbook/workbook.h"
#include "server_fixture.h"

namespace orlix::progtest {
namespace {

using namespace std::chrono;

// What LibreOffice writes for one sheet as CSV: comma-separated, quoted
// where needed.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',' || c == '\n') {
            rows.back().push_back(std::move(field));
            field.clear();
            if (c == '\n') rows.emplace_back();
        } else if (c != '\r') {
            field += c;
        }
    }
    return rows;
}

class DemoRun : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A period ending "today": the last day holds confirmed entries
        // stamped in the morning, the day a bare-day comparison would drop.
        auto demo = srv_->LimpezaRepo->ExecutarCargaDemo("pt", year_month_day{year{2026}, January, day{31}});
        ASSERT_TRUE(demo) << demo.error().message;
    }

    // What the summary report shows for the item's filter over January's
    // occurrence dates: the programme must write the same figure.
    double SummaryTotal(bool entradas, std::vector<std::string> planos) {
        models::FiltrosFluxo f;
        f.PeriodoOcoIni = "2026-01-01";
        f.PeriodoOcoFim = "2026-01-31";
        f.Caixas = {"1", "2", "3", "4"};
        f.PlanosContas = std::move(planos);
        f.Situacao = "baixados";
        auto cursor = srv_->FluxoRepo->OpenReport(repository::ReportKind::Sintetico, f, AdminUser());
        EXPECT_TRUE(cursor) << cursor.error().message;
        core::Money total;
        repository::ReportRow row;
        while (cursor && (*cursor)->Next(row)) total += entradas ? row.entrada : row.saida;
        return total.ToStored();
    }

    // Entries on the period's last day, so the comparison below can fail.
    int64_t EntriesOnTheLastDay() {
        auto n = srv_->Holder->Use()->QueryInt(
            "SELECT COUNT(*) FROM fluxo WHERE confirmacao = 1 AND dataocorrencia LIKE '2026-01-31 %'");
        return n ? *n : -1;
    }

    std::string RunProgrammeOne() {
        auto a = Get({{"programacao_numero", "1"}, {"gerar_relatorio", "1"}, {"data_inicial", "2026-01-01"},
                      {"data_final", "2026-01-31"}});
        EXPECT_EQ(a.status, 200);
        EXPECT_NE(a.body.find("OK: 2 itens calculados com sucesso."), std::string::npos);
        auto files = SaidaFiles();
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? "" : dataDir_ + "/saida/" + files[0];
    }
};

TEST_F(DemoRun, ProgrammeOneFillsDatesAndSumsAndLibreOfficeRecomputes) {
    const double receitas = SummaryTotal(true, {"1", "2", "3"});
    const double despesas =
        SummaryTotal(false, {"6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17"});
    ASSERT_GT(receitas, 0);
    ASSERT_GT(despesas, 0);
    ASSERT_GT(EntriesOnTheLastDay(), 0);

    std::string saved = RunProgrammeOne();
    auto wb = xlsx::Workbook::OpenFile(saved);
    ASSERT_TRUE(wb) << saved;
    EXPECT_EQ(wb->CellValue("ABA 001", "C4"), "01/01/2026");
    EXPECT_EQ(wb->CellValue("ABA 001", "C5"), "31/01/2026");
    EXPECT_DOUBLE_EQ(std::stod(wb->CellValue("ABA 001", "E7").value_or("nan")), receitas);
    EXPECT_DOUBLE_EQ(std::stod(wb->CellValue("ABA 001", "E8").value_or("nan")), despesas);

    // Convert with a private profile so parallel runs stay apart.
    std::string out = dir_.File("csv");
    std::string command = "soffice -env:UserInstallation=file://" + dir_.File("lo-profile") +
                          " --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir '" + out +
                          "' '" + saved + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string stem = std::filesystem::path(saved).stem().string();
    std::ifstream csv(out + "/" + stem + ".csv");
    ASSERT_TRUE(csv.good());
    std::stringstream text;
    text << csv.rdbuf();
    auto grid = ParseCsv(text.str());
    auto at = [&](int row, int column) -> std::string {
        return row - 1 < static_cast<int>(grid.size()) && column < static_cast<int>(grid[row - 1].size())
                   ? grid[row - 1][column]
                   : "";
    };
    auto number = [&](int row, int column) {
        std::string shown = at(row, column);
        std::erase(shown, ',');
        return std::strtod(shown.c_str(), nullptr);
    };
    constexpr int C = 2, E = 4;
    EXPECT_EQ(at(4, C), "01/01/2026");
    EXPECT_EQ(at(5, C), "31/01/2026");
    EXPECT_NEAR(number(7, E), receitas, 0.005);
    EXPECT_NEAR(number(8, E), despesas, 0.005);
    EXPECT_NEAR(number(9, E), receitas - despesas, 0.005);
}

}  // namespace
}  // namespace orlix::progtest
