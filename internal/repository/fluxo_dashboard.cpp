// The dashboard's figures for one period: totals, the ten chart lines with
// the largest exits and entries, and the day-by-day movement. Nothing here
// fails towards the caller: a query that fails leaves its part zero or empty,
// so the page always renders.
#include <algorithm>
#include <map>

#include "internal/core/ascii.h"
#include "internal/core/clock.h"
#include "internal/core/money.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_sums.h"

namespace orlix::repository {
namespace {

using models::DashboardData;

// The first or last day of the current month on the local calendar.
std::string MonthBound(bool last) {
    using namespace std::chrono;
    const year_month_day today = core::Today();
    if (!last) return core::IsoDay(today.year() / today.month() / 1);
    return core::IsoDay(year_month_day(today.year() / today.month() / std::chrono::last));
}

std::vector<std::string> NonBlank(const std::vector<std::string>& codes) {
    std::vector<std::string> out;
    for (const auto& raw : codes)
        if (auto code = core::TrimAsciiSpace(raw); !code.empty()) out.emplace_back(code);
    return out;
}

// " AND <column> IN (?,?)" for the non-blank codes, their arguments appended.
std::string InList(const std::string& column, const std::vector<std::string>& codes, db::Args& args) {
    std::string marks;
    for (auto& code : NonBlank(codes)) {
        marks += marks.empty() ? "?" : ",?";
        args.emplace_back(std::move(code));
    }
    return marks.empty() ? "" : " AND " + column + " IN (" + marks + ")";
}

struct Condition {
    std::string sql;
    db::Args args;
};

Condition PeriodCondition(const DashboardData& d, const models::SessionUser& user) {
    Condition c;
    const core::DayComparison from = core::FromDay(d.DataIni), to = core::UpToDay(d.DataFim);
    c.sql = "f.datamovimento " + from.op + " ? AND f.datamovimento " + to.op + " ? AND " + LiveCondition();
    c.args = {from.value, to.value};
    c.sql += InList("f.codigocontas", d.Caixas, c.args);
    c.sql += InList("f.codigoplanodecontas", d.Planos, c.args);
    if (!models::IsAdmin(user)) c.sql += " AND " + VisibleBoxCondition();
    return c;
}

// The same selection as PeriodCondition, phrased as a ledger filter so that
// the figures come from the kept summaries.
models::FiltrosFluxo SummaryFilter(const DashboardData& d) {
    models::FiltrosFluxo f;
    f.PeriodoMovIni = d.DataIni;
    f.PeriodoMovFim = d.DataFim;
    f.Caixas = NonBlank(d.Caixas);
    f.PlanosContas = NonBlank(d.Planos);
    return f;
}

void ReadTotals(db::Connection& conn, DashboardData& d, const models::SessionUser& user) {
    auto sums = SumSelected(conn, false, SummaryFilter(d), user);
    const core::Money entradas = sums ? sums->Entradas : core::Money();
    const core::Money saidas = sums ? sums->Saidas : core::Money();
    d.TotalEntradas = entradas.ToStored();
    d.TotalSaidas = saidas.ToStored();
    d.Saldo = (entradas - saidas).ToStored();
}

// The period's entries, read once: the day-by-day movement and, per chart
// line that exists, the sums of the positive entries and of the positive
// exits. Three grouped queries each read the whole period and sorted their
// groups; one pass in the movement-date index's order needs neither.
struct PeriodSums {
    // Day ("" when the date cannot be read) -> entries, exits; in day order.
    std::map<std::string, std::pair<int64_t, int64_t>> days;
    // Chart line code -> its positive entries and exits (each with whether
    // there was any: an amount under half a cent is positive yet adds zero).
    struct Line {
        int64_t entries = 0, exits = 0;
        bool anyEntry = false, anyExit = false;
    };
    std::map<int64_t, Line> lines;
};

// Amounts are taken per entry as whole cents, as the ledger's sums take them
// (NULL adds nothing); their int64 sums are the SQL sums exactly.
Expected<PeriodSums> ReadPeriodSums(db::Connection& conn, const Condition& c) {
    PeriodSums sums;
    TRY(
        conn.Query("SELECT strftime('%Y-%m-%d', f.datamovimento), p.CodigoPlanoDeContas, "
                   "CAST(ROUND(f.valorentrada * 100) AS INTEGER), CAST(ROUND(f.valorsaida * 100) AS INTEGER), "
                   "f.valorentrada > 0, f.valorsaida > 0 "
                   "FROM fluxo f LEFT JOIN planodecontas p ON f.codigoplanodecontas = p.CodigoPlanoDeContas WHERE " +
                       c.sql,
                   c.args, [&](const db::Row& r) -> Status {
                       const int64_t in = r.IsNull(2) ? 0 : r.Int(2), out = r.IsNull(3) ? 0 : r.Int(3);
                       auto& day = sums.days[r.IsNull(0) ? std::string() : r.Text(0)];
                       day.first += in;
                       day.second += out;
                       const bool positiveIn = r.Int(4) == 1, positiveOut = r.Int(5) == 1;
                       if (r.IsNull(1) || (!positiveIn && !positiveOut)) return Ok();
                       auto& line = sums.lines[r.Int(1)];
                       if (positiveIn) {
                           line.entries += in;
                           line.anyEntry = true;
                       }
                       if (positiveOut) {
                           line.exits += out;
                           line.anyExit = true;
                       }
                       return Ok();
                   }));
    return sums;
}

// The same sums from the summaries: the days from the day summary, the lines
// from the monthly one, each with the few entries they leave to the ledger.
// nullopt when the selection is beyond them (chart lines chosen, an odd date).
Expected<std::optional<PeriodSums>> ReadSummedPeriod(db::Connection& conn, const DashboardData& d,
                                                     const models::SessionUser& user) {
    const models::FiltrosFluxo f = SummaryFilter(d);
    const auto days = TRY(SummedDaySource(conn, f, user));
    if (!days) return std::nullopt;
    const auto lines = TRY(SummedRowSource(conn, f, user));
    if (!lines) return std::nullopt;
    PeriodSums sums;
    TRY(conn.Query("SELECT x.dia, CAST(TOTAL(x.e) AS INTEGER), CAST(TOTAL(x.sd) AS INTEGER) FROM (" + days->Sql +
                       ") x GROUP BY x.dia",
                   days->Args, [&](const db::Row& r) -> Status {
                       sums.days[r.IsNull(0) ? std::string() : r.Text(0)] = {r.Int(1), r.Int(2)};
                       return Ok();
                   }));
    TRY(conn.Query(
        "SELECT p.CodigoPlanoDeContas, SUM(x.peq), CAST(TOTAL(x.pe) AS INTEGER), SUM(x.pq), "
        "CAST(TOTAL(x.ps) AS INTEGER) FROM (" +
            lines->Sql + ") x JOIN planodecontas p ON x.plano = p.CodigoPlanoDeContas GROUP BY p.CodigoPlanoDeContas",
        lines->Args, [&](const db::Row& r) -> Status {
            const PeriodSums::Line line{r.Int(2), r.Int(4), r.Int(1) > 0, r.Int(3) > 0};
            if (line.anyEntry || line.anyExit) sums.lines[r.Int(0)] = line;
            return Ok();
        }));
    return sums;
}

// The names of the chart lines, "Outros" for a line without one.
std::map<int64_t, std::string> LineNames(db::Connection& conn) {
    std::map<int64_t, std::string> names;
    (void)conn.Query("SELECT CodigoPlanoDeContas, COALESCE(Descricao, 'Outros') FROM planodecontas", {},
                     [&](const db::Row& r) -> Status {
                         names[r.Int(0)] = r.Text(1);
                         return Ok();
                     });  // a failure leaves the names empty and the lists show none
    return names;
}

// The ten lines with the largest sums; equal sums in code order.
std::vector<models::TopPlano> Top(const PeriodSums& sums, const std::map<int64_t, std::string>& names, bool exits) {
    std::vector<std::pair<int64_t, int64_t>> totals;  // code, cents
    for (const auto& [code, line] : sums.lines)
        if (exits ? line.anyExit : line.anyEntry) totals.emplace_back(code, exits ? line.exits : line.entries);
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<models::TopPlano> top;
    for (const auto& [code, cents] : totals) {
        if (top.size() == 10) break;
        auto name = names.find(code);
        if (name == names.end()) continue;
        top.push_back({name->second, core::Money::FromCents(cents).ToStored()});
    }
    return top;
}

std::vector<models::EvolucaoDiaria> Evolution(const PeriodSums& sums) {
    std::vector<models::EvolucaoDiaria> days;
    for (const auto& [day, amounts] : sums.days)
        days.push_back(
            {day, core::Money::FromCents(amounts.first).ToStored(), core::Money::FromCents(amounts.second).ToStored()});
    return days;
}

}  // namespace

DashboardData FluxoRepository::GetDashboardData(const std::string& dataIni, const std::string& dataFim,
                                                const std::vector<std::string>& caixas,
                                                const std::vector<std::string>& planos,
                                                const models::SessionUser& user) {
    DashboardData d;
    d.DataIni = dataIni.empty() ? MonthBound(false) : dataIni;
    d.DataFim = dataFim.empty() ? MonthBound(true) : dataFim;
    d.Caixas = caixas;
    d.Planos = planos;

    auto lease = holder_.Use();
    auto pooled = lease->Acquire();
    if (!pooled) return d;
    db::Connection& conn = **pooled;
    ReadTotals(conn, d, user);
    auto summed = ReadSummedPeriod(conn, d, user);
    auto sums =
        summed && *summed ? Expected<PeriodSums>(std::move(**summed)) : ReadPeriodSums(conn, PeriodCondition(d, user));
    if (!sums) return d;
    const auto names = LineNames(conn);
    d.Despesas = Top(*sums, names, true);
    d.Receitas = Top(*sums, names, false);
    d.Evolucao = Evolution(*sums);
    return d;
}

}  // namespace orlix::repository
