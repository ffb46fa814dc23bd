// The balance forecast report: its rows are the forecast's own figures, for
// the administrator and for an ordinary user (reserved boxes left out), and
// its page and workbook name the horizon and the first day below zero.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "internal/core/clock.h"
#include "internal/repository/fluxo_forecast.h"
#include "tests/reports/read_workbook.h"
#include "tests/reports/report_fixture.h"

namespace orlix::reporttest {
namespace {

using json = nlohmann::json;

std::string Cents(core::Money m) {
    const int64_t c = m.Abs().Cents();
    return fmt::format("{}{}.{:02}", m.IsNegative() ? "-" : "", c / 100, c % 100);
}

std::string Day(int offset) { return core::IsoDay(core::DaysFromToday(offset)) + " 00:00:00"; }

class ForecastReportTest : public ReportsTest {
protected:
    // Settled 100 in; overdue exit 30 and entry 5; exit 200 in three days
    // (first negative day); 500 into the reserved box in five days.
    void Ledger() {
        Conta(1, "Banco");
        Conta(2, "Cofre", true);
        Add({.conta = 1, .mov = Day(-10), .entrada = 100, .confirmado = 1});
        Add({.conta = 1, .mov = Day(-4), .saida = 30});
        Add({.conta = 1, .mov = Day(-2), .entrada = 5});
        Add({.conta = 1, .mov = Day(3), .saida = 200});
        Add({.conta = 2, .mov = Day(5), .entrada = 500});
    }
    std::vector<std::string> CsvLines(const models::SessionUser& user, int days) {
        Answer a =
            Get({{"tipo_relatorio", "previsao"}, {"dias", std::to_string(days)}, {"export", "csv"}, {"set_lang", "en"}},
                user);
        EXPECT_EQ(a.status, 200) << a.body;
        std::vector<std::string> lines;
        std::istringstream in(a.body);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(ForecastReportTest, RowsAreTheForecastsFigures) {
    Ledger();
    for (bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "ordinary user");
        const auto user = admin ? Admin("en") : Ordinary("en");
        auto f = repository::ForecastBalance(*srv_->Holder, user, 30);
        ASSERT_TRUE(f);
        std::vector<std::string> want = {
            "Opening balance (settled up to today),,," + Cents(f->saldoInicial),
            "\"Overdue: 2 open entry(ies), added to today\"," + Cents(f->atrasadosEntradas) + "," +
                Cents(f->atrasadosSaidas) + ",",
        };
        core::Money in, out;
        for (const auto& d : f->dias) {
            want.push_back(core::IsoDay(d.day) + "," + Cents(d.entradas) + "," + Cents(d.saidas) + "," +
                           Cents(d.saldo));
            in += d.entradas;
            out += d.saidas;
        }
        want.push_back("PROJECTED GRAND TOTAL," + Cents(in) + "," + Cents(out) + "," + Cents(f->dias.back().saldo));
        ASSERT_TRUE(f->primeiroNegativo);
        const auto neg = f->primeiroNegativo->day;
        want.push_back(fmt::format("Negative balance expected on {:02}/{:02}/{} (-$ {}),,,",
                                   static_cast<unsigned>(neg.month()), static_cast<unsigned>(neg.day()),
                                   static_cast<int>(neg.year()), Cents(f->primeiroNegativo->saldo.Abs())));
        auto lines = CsvLines(user, 30);
        ASSERT_EQ(lines.size(), want.size() + 1);
        lines.erase(lines.begin());  // the heads
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i], want[i]);
        // What the reserved box changes, stated apart from the forecast.
        EXPECT_EQ(f->dias.back().saldo, core::Money::FromCents(admin ? 37500 : -12500));
        EXPECT_EQ(f->primeiroNegativo->day, core::DaysFromToday(3));
    }
}

TEST_F(ForecastReportTest, PageNamesTheHorizonAndTheFirstNegativeDay) {
    Ledger();
    Answer a = Get({{"tipo_relatorio", "previsao"}, {"dias", "90"}, {"situacao", "1"}, {"caixas[]", "1"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("Relatório de Previsão de Saldo"), std::string::npos);
    // Only the horizon is a filter of the forecast.
    EXPECT_NE(a.body.find("Horizonte: 90 dias"), std::string::npos);
    EXPECT_EQ(a.body.find("Baixados"), std::string::npos);
    EXPECT_NE(a.body.find("Atrasados: 2 lançamento(s) em aberto"), std::string::npos);
    const auto d = core::DaysFromToday(3);
    const std::string day = fmt::format("{:02}/{:02}/{}", static_cast<unsigned>(d.day()),
                                        static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
    EXPECT_NE(a.body.find("Saldo negativo previsto em " + day), std::string::npos) << a.body;
    // One row per day, today included.
    size_t rows = 0;
    for (size_t at = 0; (at = a.body.find("<tr><td>", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, 90u);
    // A horizon out of range is read as the default month.
    EXPECT_NE(Get({{"tipo_relatorio", "previsao"}, {"dias", "9999"}}).body.find("Horizonte: 30 dias"),
              std::string::npos);
}

// A box that falls below its minimum before the total falls below zero is
// the one named, in every format; a box left out of the filter is not.
TEST_F(ForecastReportTest, NamesTheBoxBelowItsMinimumWhenItComesFirst) {
    Ledger();
    ASSERT_TRUE(db_->Exec("INSERT INTO previsao_minimo (codigocontas, minimo_centavos) VALUES (1, 8000)"));
    const auto d = core::DaysFromToday(0);
    const std::string today = fmt::format("{:02}/{:02}/{}", static_cast<unsigned>(d.day()),
                                          static_cast<unsigned>(d.month()), static_cast<int>(d.year()));
    Answer page = Get({{"tipo_relatorio", "previsao"}, {"dias", "30"}}, Ordinary());
    EXPECT_NE(page.body.find("Saldo de Banco abaixo do mínimo previsto em " + today + " (75,00)"), std::string::npos)
        << page.body;
    EXPECT_EQ(page.body.find("Saldo negativo previsto"), std::string::npos);
    // The minimum's row adds no day to the table.
    size_t rows = 0;
    for (size_t at = 0; (at = page.body.find("<tr><td>", at)) != std::string::npos; ++at) ++rows;
    EXPECT_EQ(rows, 30u);

    auto lines = CsvLines(Admin("en"), 30);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Balance of Banco projected below its minimum on " + core::IsoDay(d).substr(5, 2) + "/" +
                                core::IsoDay(d).substr(8, 2) + "/" + core::IsoDay(d).substr(0, 4) + " ($ 75.00),,,");

    Answer other = Get({{"tipo_relatorio", "previsao"}, {"dias", "30"}, {"caixas[]", "2"}});
    EXPECT_EQ(other.body.find("abaixo do mínimo"), std::string::npos);
}

TEST_F(ForecastReportTest, WorkbookHasTheDaysAndTheSentence) {
    Ledger();
    Answer a = Get({{"tipo_relatorio", "previsao"}, {"dias", "30"}, {"exportar_excel", "1"}}, Ordinary());
    ASSERT_EQ(a.status, 200) << a.body;
    const std::string path = dir_.File("previsao.xlsx");
    std::ofstream(path, std::ios::binary) << a.body;
    json book = ReadWorkbook(path);
    ASSERT_TRUE(book.is_object());
    const json& rows = book["rows"];
    EXPECT_EQ(rows[0], json::array({"Relatório de Previsão de Saldo"}));
    EXPECT_EQ(rows[2], json::array({"Filtros: Horizonte: 30 dias"}));
    // Heads, opening, overdue, 30 days, totals, sentence.
    ASSERT_EQ(rows.size(), 4u + 1 + 2 + 30 + 2);
    EXPECT_EQ(rows[rows.size() - 2], json::parse(R"(["TOTAL GERAL PROJETADO", 5, 230, -125])"));
    EXPECT_EQ(rows.back()[0].get<std::string>().rfind("Saldo negativo previsto em ", 0), 0u) << rows.back();
}

}  // namespace
}  // namespace orlix::reporttest
