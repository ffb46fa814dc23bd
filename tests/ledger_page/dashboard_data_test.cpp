// GetDashboardData: the period, the totals, the two top-ten lists and the
// daily evolution, with deleted entries and reserved boxes left out.
#include <ctime>
#include <random>

#include "internal/server/render/page_value.h"
#include "page_fixture.h"

namespace orlix::pagetest {
namespace {

using repository::FluxoRepository;

// The dashboard's lists as plain grouped queries over the same selection: the
// reference the one-pass reading must match.
struct Reference {
    // Each pair holds a chart line's description and its sum in whole cents, in list order, so the
    // comparison is exact and needs no tolerance for doubles.
    std::vector<std::pair<std::string, int64_t>> despesas, receitas;
    // Day, entries and exits in cents, by ascending day. An empty day stands for dates SQLite
    // cannot read.
    std::vector<std::tuple<std::string, int64_t, int64_t>> days;
};

// Get reads the dashboard through the repository, while ReferenceFor works out the same lists with
// three separate queries built in the test itself, so the two results come by different routes.
class DashboardData : public PageDb {
protected:
    models::DashboardData Get(const std::string& ini, const std::string& fim, std::vector<std::string> caixas = {},
                              std::vector<std::string> planos = {}, models::SessionUser user = Admin()) {
        return S().FluxoRepo->GetDashboardData(ini, fim, caixas, planos, user);
    }

    // One WHERE text and one argument list are built up together and then shared by all three
    // queries. The placeholders are positional, so the arguments must stay in the order the text
    // names them: start, end, boxes, chart lines.
    Reference ReferenceFor(const std::string& ini, const std::string& fim, const std::vector<std::string>& caixas,
                           const std::vector<std::string>& planos, const models::SessionUser& user) {
        // The end is exclusive on the following day. An entry stored as "2027-02-28 23:59:59.5"
        // sorts after "2027-02-28", so a plain <= on the end date would lose it, while it still
        // sorts before "2027-03-01".
        std::string where =
            "f.datamovimento >= ? AND f.datamovimento < date(?, '+1 day') AND " + core::LiveCondition("f.");
        db::Args args = {ini, fim};
        // Appends the placeholders to where and the codes to args in one go, which keeps them in
        // step. An empty list adds nothing, because no codes means no restriction; "IN ()" would
        // instead match no row.
        auto in = [&](const std::string& column, const std::vector<std::string>& codes) {
            if (codes.empty()) return;
            where += " AND " + column + " IN (";
            // Two codes give "IN (?,?)": the first placeholder goes without a comma.
            for (size_t i = 0; i < codes.size(); ++i) {
                where += i ? ",?" : "?";
                args.emplace_back(codes[i]);
            }
            where += ")";
        };
        in("f.codigocontas", caixas);
        in("f.codigoplanodecontas", planos);
        // The box restriction depends on the profile alone, so it applies on top of the box codes
        // asked for and cannot be widened by them.
        if (!models::IsAdmin(user)) where += " AND " + core::VisibleBoxCondition();
        Reference ref;
        // The inner join drops entries whose code is NULL or names no line, and "> 0" drops NULL,
        // zero and negative amounts. Grouping is by code, not by description, so lines that share
        // a name, or have none, stay apart. Equal sums are ordered by code, which makes the
        // expected list a single fixed one.
        auto top = [&](const std::string& column, std::vector<std::pair<std::string, int64_t>>& out) {
            auto st = S().Holder->Use()->Query(
                "SELECT COALESCE(p.Descricao, 'Outros'), " + core::SqlCentsSum(column) +
                    " AS total FROM fluxo f JOIN planodecontas p ON f.codigoplanodecontas = p.CodigoPlanoDeContas "
                    "WHERE " +
                    where + " AND " + column +
                    " > 0 GROUP BY p.CodigoPlanoDeContas "
                    "ORDER BY total DESC, p.CodigoPlanoDeContas LIMIT 10",
                args, [&](const db::Row& r) -> Status {
                    out.emplace_back(r.Text(0), r.Int(1));
                    return Ok();
                });
            EXPECT_TRUE(st) << st.error().message;
        };
        top("f.valorsaida", ref.despesas);
        top("f.valorentrada", ref.receitas);
        // This query has neither the join nor the "> 0" filter: entries without a known line count
        // in their day, and negative amounts lower its sum. strftime cuts the time off, so
        // "2027-02-10" and "2027-02-10 10:00:00" fall into one group, and COALESCE makes a day of
        // NULL amounts zero.
        auto st = S().Holder->Use()->Query("SELECT strftime('%Y-%m-%d', f.datamovimento) AS data, COALESCE(" +
                                               core::SqlCentsSum("f.valorentrada") + ", 0), COALESCE(" +
                                               core::SqlCentsSum("f.valorsaida") + ", 0) FROM fluxo f WHERE " + where +
                                               " GROUP BY data ORDER BY data",
                                           args, [&](const db::Row& r) -> Status {
                                               // A text such as "2027-02-1x" passes the period as a
                                               // string comparison, but strftime gives NULL for it.
                                               // SQLite sorts NULL first, so that group heads the
                                               // list.
                                               ref.days.emplace_back(r.IsNull(0) ? "" : r.Text(0), r.Int(1), r.Int(2));
                                               return Ok();
                                           });
        // EXPECT is used because a fatal ASSERT needs a function that returns void, and this one
        // returns the reference.
        EXPECT_TRUE(st) << st.error().message;
        return ref;
    }
};

// The current date in the local time zone, as localtime_r writes it into a tm owned by the caller.
std::tm Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

TEST_F(DashboardData, EmptyDatesMeanTheCurrentMonth) {
    std::tm today = Today();
    char prefix[32];
    // tm_year counts from 1900 and tm_mon from 0, so 127 and 1 give "2027-02-".
    std::snprintf(prefix, sizeof prefix, "%04d-%02d-", today.tm_year + 1900, today.tm_mon + 1);

    auto d = Get("", "");
    EXPECT_EQ(d.DataIni, std::string(prefix) + "01");
    // Year and month take the first eight characters, and what follows is the day. The check is
    // fatal because the day is parsed from that position below.
    ASSERT_EQ(d.DataFim.substr(0, 8), prefix);
    // The day after the end is the first of another month.
    std::tm end{};
    end.tm_year = today.tm_year;
    end.tm_mon = today.tm_mon;
    // mktime carries an overflowing day into the next month. For February 2027 an end of 28
    // becomes day 29, which turns into 1 March; an end of 27 would stay 28 February and fail. This
    // checks the month's length without a table of lengths or a leap-year rule.
    end.tm_mday = std::stoi(d.DataFim.substr(8)) + 1;
    // Noon keeps an hour gained or lost to daylight saving from moving the result to another day.
    end.tm_hour = 12;
    // A negative value lets mktime decide whether daylight saving applies on that date.
    end.tm_isdst = -1;
    std::mktime(&end);
    EXPECT_EQ(end.tm_mday, 1);
    // An end day of 00 would also give day 1, but in the current month, so the month has to change
    // as well.
    EXPECT_NE(end.tm_mon, today.tm_mon);
}

// Entries 1 and 4 lie one day outside each end, entries 2 and 3 exactly on the ends. The outside
// amounts are far larger, so including either would show at once: the entries are 20, the exits 5
// + 7 = 12, and the balance 20 - 12 = 8.
TEST_F(DashboardData, GivenDatesAreKeptAndBoundTheEntries) {
    AddBox(1, "Caixa");
    AddLine(1, "Vendas");
    AddEntry(1, "2027-01-31", 100, 0);
    AddEntry(2, "2027-02-01", 20, 5);
    AddEntry(3, "2027-02-28", 0, 7);
    AddEntry(4, "2027-03-01", 1000, 0);

    auto d = Get("2027-02-01", "2027-02-28");
    EXPECT_EQ(d.DataIni, "2027-02-01");
    EXPECT_EQ(d.DataFim, "2027-02-28");
    EXPECT_DOUBLE_EQ(d.TotalEntradas, 20);
    EXPECT_DOUBLE_EQ(d.TotalSaidas, 12);
    EXPECT_DOUBLE_EQ(d.Saldo, 8);
    // Only days that have entries are listed: two here, not the 28 of the period.
    ASSERT_EQ(d.Evolucao.size(), 2u);
    EXPECT_EQ(d.Evolucao[0].Data, "2027-02-01");
    EXPECT_DOUBLE_EQ(d.Evolucao[0].Entradas, 20);
    EXPECT_DOUBLE_EQ(d.Evolucao[0].Saidas, 5);
    EXPECT_EQ(d.Evolucao[1].Data, "2027-02-28");
    EXPECT_DOUBLE_EQ(d.Evolucao[1].Saidas, 7);
}

TEST_F(DashboardData, NoEntriesGiveZerosAndEmptyListsWrittenAsArrays) {
    auto d = Get("2027-02-01", "2027-02-28");
    EXPECT_EQ(d.TotalEntradas, 0);
    EXPECT_EQ(d.TotalSaidas, 0);
    EXPECT_EQ(d.Saldo, 0);
    // The lists are checked in their converted form too, because an empty one has to be written as
    // "[]" and not as null.
    tmpl::Value page = server::ToValue(d);
    EXPECT_EQ(Field(page, "Despesas").ToJson(), "[]");
    EXPECT_EQ(Field(page, "Receitas").ToJson(), "[]");
    EXPECT_EQ(Field(page, "Evolucao").ToJson(), "[]");
}

TEST_F(DashboardData, TopListsHoldTheTenLargestLinesLargestFirst) {
    AddBox(1, "Caixa");
    for (int i = 1; i <= 15; ++i) {
        AddLine(i, "Linha " + std::to_string(i));
        AddEntry(i, "2027-02-10", 0, i * 10.0, 1, i);
    }
    AddEntry(100, "2027-02-11", 50, 0, 1, 3);
    AddEntry(101, "2027-02-11", 70, 0, 1, 3);
    AddEntry(102, "2027-02-12", 60, 0, 1, 4);

    auto d = Get("2027-02-01", "2027-02-28");
    std::vector<std::string> despesas;
    for (const auto& t : d.Despesas) despesas.push_back(t.Plano);
    EXPECT_EQ(despesas, (std::vector<std::string>{"Linha 15", "Linha 14", "Linha 13", "Linha 12", "Linha 11",
                                                  "Linha 10", "Linha 9", "Linha 8", "Linha 7", "Linha 6"}));
    EXPECT_DOUBLE_EQ(d.Despesas.front().Total, 150);
    // The other thirteen lines have exits only and do not appear here with a zero.
    ASSERT_EQ(d.Receitas.size(), 2u);
    EXPECT_EQ(d.Receitas[0].Plano, "Linha 3");
    EXPECT_DOUBLE_EQ(d.Receitas[0].Total, 120);
    EXPECT_EQ(d.Receitas[1].Plano, "Linha 4");
    EXPECT_EQ(server::ToValue(d.Receitas).ToJson(),
              R"([{"plano":"Linha 3","total":120},{"plano":"Linha 4","total":60}])");
}

TEST_F(DashboardData, EntriesWithoutAKnownChartLineCountOnlyInTheTotals) {
    AddBox(1, "Caixa");
    AddLine(1, "Aluguel");
    AddLine(2, nullptr);  // a line without description shows as "Outros"
    AddEntry(1, "2027-02-10", 0, 100, 1, 1);
    AddEntry(2, "2027-02-10", 0, 40, 1, 0);   // no chart line
    AddEntry(3, "2027-02-10", 0, 30, 1, 99);  // a code that names no line
    AddEntry(4, "2027-02-10", 0, 20, 1, 2);

    auto d = Get("2027-02-01", "2027-02-28");
    // The total takes all four exits, 100 + 40 + 30 + 20 = 190, while the list below adds up to
    // 120: the 70 of entries 2 and 3 belongs to no known line.
    EXPECT_DOUBLE_EQ(d.TotalSaidas, 190);
    ASSERT_EQ(d.Despesas.size(), 2u);
    EXPECT_EQ(d.Despesas[0].Plano, "Aluguel");
    EXPECT_EQ(d.Despesas[1].Plano, "Outros");
    // "Outros" names a line that exists without a description. It is not a collecting place for
    // the unassigned 70, which would make it 90.
    EXPECT_DOUBLE_EQ(d.Despesas[1].Total, 20);
}

TEST_F(DashboardData, DeletedEntriesAndReservedBoxesCountNowhere) {
    AddBox(1, "Caixa");
    AddBox(2, "Diretoria", true);
    AddLine(1, "Vendas");
    // Each entry has its own day and its own amount, so both the total and the number of days tell
    // which entries were counted. Entries 2 and 3 carry two different marks for deleted, and entry
    // 4 sits in the reserved box: an administrator gets 100 + 900 = 1000 over two days.
    AddEntry(1, "2027-02-10", 100, 0, 1);
    AddEntry(2, "2027-02-11", 500, 0, 1, 1, "1");
    AddEntry(3, "2027-02-12", 700, 0, 1, 1, "S");
    AddEntry(4, "2027-02-13", 900, 0, 2);

    struct Case {
        const char* name;
        models::SessionUser user;
        std::vector<std::string> caixas;
        double entradas;
        size_t days;
    } cases[] = {
        {"admin sees the reserved box", Admin(), {}, 1000, 2},
        {"ordinary user, no box chosen", Ordinary(), {}, 100, 1},
        {"ordinary user asking for the reserved box", Ordinary(), {"2"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Get("2027-02-01", "2027-02-28", c.caixas, {}, c.user);
        EXPECT_DOUBLE_EQ(d.TotalEntradas, c.entradas);
        EXPECT_EQ(d.Evolucao.size(), c.days);
        // Every counted entry is on the one known line, so the list has to add up to the same
        // amount as the total. A list that let a deleted or reserved entry through would exceed
        // it.
        double top = 0;
        for (const auto& t : d.Receitas) top += t.Total;
        EXPECT_DOUBLE_EQ(top, c.entradas);
    }
}

// Random ledgers (dates in every stored form and unreadable ones, NULL,
// negative and sub-cent amounts, missing and unknown lines, deleted and
// reserved entries) under random selections, for an administrator and an
// ordinary user: the lists and days equal the grouped queries'.
TEST_F(DashboardData, OnePassEqualsTheGroupedQueriesOnRandomLedgers) {
    AddBox(1, "Caixa");
    AddBox(2, "Banco");
    AddBox(3, "Diretoria", true);
    for (int i = 1; i <= 14; ++i) AddLine(i, i == 7 ? db::Arg(nullptr) : db::Arg("Linha " + std::to_string(i)));
    // A fixed seed repeats the same ledger run after run, so a mismatch can be reproduced.
    std::mt19937 rng(20261216);
    // Gives a number from 0 to n - 1; n must be positive.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The last form reads as the next day (strftime takes it to UTC): the
    // day summary leaves it to the ledger.
    const char* forms[] = {"%s", "%s 10:00:00", "%sT08:30:00", "%s 23:59:59.5", "%s 00:00:00", "%sT23:00:00-03:00"};
    for (int code = 1; code <= 600; ++code) {
        char day[16], date[40];
        // Days stop at 28, so each of the three months accepts every one of them.
        std::snprintf(day, sizeof day, "2027-0%d-%02d", 1 + pick(3), 1 + pick(28));
        // With the last form, 2027-02-28 at 23:00 -03:00 is 02:00 UTC on 1 March. The text still
        // falls within a February selection while its day reads "2027-03-01".
        std::snprintf(date, sizeof date, forms[pick(6)], day);
        const int odd = pick(60);  // now and then no date, or a text in the period that reads as no day
        // A NULL date meets no period and is never selected. "2027-02-1x" sorts between
        // "2027-02-01" and "2027-03-01", so it is selected and yields no day.
        const db::Arg when = odd == 0 ? db::Arg(nullptr) : odd == 1 ? db::Arg("2027-02-1x") : db::Arg(date);
        // Called once for the entry and once for the exit of each row, so the two sides vary
        // independently. Half the draws are ordinary amounts from 0.01 to 9000.00.
        auto amount = [&]() -> db::Arg {
            switch (pick(8)) {
                case 0: return nullptr;
                // From -0.01 to -50.00: such amounts lower the day sums but stay out of the top
                // lists.
                case 1: return -static_cast<double>(1 + pick(5000)) / 100;
                // Above zero, yet under half a cent: it passes the "> 0" filter although it may
                // add no cent to the sum.
                case 2: return 0.004;
                case 3: return 0.0;
                default: return static_cast<double>(1 + pick(900000)) / 100;
            }
        };
        const db::Arg line = pick(10) == 0 ? db::Arg(nullptr) : db::Arg(int64_t{pick(16)});  // 0 and 15 name no line
        // "N" appears three times so that at least half of the draws leave the entry live.
        const char* deleted[] = {"N", "S", "1", "0", "N", "N"};
        Exec(
            "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, historico, codigoplanodecontas, "
            "valorentrada, "
            "valorsaida, confirmacao, usuario, excluido) VALUES (?, ?, ?, 'h', ?, ?, ?, 0, 'admin', ?)",
            {int64_t{code}, int64_t{1 + pick(3)}, when, line, amount(), amount(), std::string(deleted[pick(6)])});
    }

    // A line whose only exit is under half a cent (listed, at zero) and two
    // lines with equal sums larger than any other (listed by code).
    AddLine(20, "Centavo");
    AddEntry(601, "2027-02-10", 0, 0.004, 1, 20);
    // B is added before A in both tables but has the higher code, so an order by insertion would
    // put B first and only the order by code gives A.
    AddLine(22, "Empate B");
    AddLine(21, "Empate A");
    AddEntry(602, "2027-02-10", 0, 99999, 2, 22);
    AddEntry(603, "2027-02-11", 0, 99999, 2, 21);

    struct Selection {
        std::string ini, fim;
        std::vector<std::string> caixas, planos;
    } selections[] = {
        {"2027-01-01", "2027-03-31", {}, {}},           {"2027-02-01", "2027-02-28", {}, {}},
        {"2027-01-15", "2027-03-10", {"1", "3"}, {}},   {"2027-01-01", "2027-03-31", {}, {"2", "5", "7", "15"}},
        {"2027-02-01", "2027-02-28", {}, {"20", "21"}},
    };
    // Each selection runs for both profiles. With boxes 1 and 3 chosen, the ordinary user keeps
    // only box 1. Among the chart lines, 7 has no description and 15 names no line, so its entries
    // show in the days and never in the lists.
    for (const auto& user : {Admin(), Ordinary()}) {
        for (const auto& sel : selections) {
            SCOPED_TRACE(user.Perfil + " " + sel.ini + ".." + sel.fim);
            const auto d = Get(sel.ini, sel.fim, sel.caixas, sel.planos, user);
            const Reference want = ReferenceFor(sel.ini, sel.fim, sel.caixas, sel.planos, user);
            std::vector<std::pair<std::string, int64_t>> despesas, receitas;
            // The amounts go back to cents so that both sides are compared as integers.
            for (const auto& t : d.Despesas) despesas.emplace_back(t.Plano, core::Money::FromStored(t.Total).Cents());
            for (const auto& t : d.Receitas) receitas.emplace_back(t.Plano, core::Money::FromStored(t.Total).Cents());
            EXPECT_EQ(despesas, want.despesas);
            // Applies to the selections without codes whose period holds both tied entries, of 10
            // and 11 February. Dates written year first compare as text in calendar order.
            if (sel.planos.empty() && sel.caixas.empty() && sel.ini <= "2027-02-10") {
                ASSERT_GE(despesas.size(), 2u);
                EXPECT_EQ(despesas[0].first, "Empate A");
            }
            EXPECT_EQ(receitas, want.receitas);
            std::vector<std::tuple<std::string, int64_t, int64_t>> days;
            for (const auto& e : d.Evolucao)
                days.emplace_back(e.Data, core::Money::FromStored(e.Entradas).Cents(),
                                  core::Money::FromStored(e.Saidas).Cents());
            EXPECT_EQ(days, want.days);
            // Two empty lists would also be equal, so this makes sure that the selection really
            // covered entries.
            EXPECT_FALSE(days.empty());
        }
    }
}

TEST_F(DashboardData, BoxAndChartCodesNarrowTheSelectionAndBlankCodesAreIgnored) {
    AddBox(1, "Caixa");
    AddBox(2, "Banco");
    AddLine(1, "Vendas");
    AddLine(2, "Serviços");
    AddEntry(1, "2027-02-10", 10, 0, 1, 1);
    AddEntry(2, "2027-02-10", 20, 0, 2, 1);
    AddEntry(3, "2027-02-10", 40, 0, 2, 2);

    struct Case {
        std::vector<std::string> caixas, planos;
        double entradas;
    } cases[] = {
        {{" 2 "}, {}, 60}, {{"1", "2"}, {"1"}, 30}, {{"", "  "}, {}, 70}, {{}, {"2", ""}, 40}, {{"x"}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.caixas) + " " + ::testing::PrintToString(c.planos));
        auto d = Get("2027-02-01", "2027-02-28", c.caixas, c.planos);
        EXPECT_DOUBLE_EQ(d.TotalEntradas, c.entradas);
        EXPECT_EQ(d.Caixas, c.caixas);  // kept as received
        EXPECT_EQ(d.Planos, c.planos);
    }
}

}  // namespace
}  // namespace orlix::pagetest
