// The dashboard's figures for one period: totals, the ten chart lines with
// the largest exits and entries, and the day-by-day movement. Nothing here
// fails towards the caller: a query that fails leaves its part zero or empty,
// so the page always renders.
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

// The conditions already keep deleted entries out.
std::string CentsTotal(std::string_view column) { return "COALESCE(" + core::SqlCentsSum(column) + ", 0)"; }

// The same selection as PeriodCondition, phrased as a ledger filter so that
// the totals come from the kept summary.
void ReadTotals(db::Connection& conn, DashboardData& d, const models::SessionUser& user) {
    models::FiltrosFluxo f;
    f.PeriodoMovIni = d.DataIni;
    f.PeriodoMovFim = d.DataFim;
    f.Caixas = NonBlank(d.Caixas);
    f.PlanosContas = NonBlank(d.Planos);
    auto sums = SumSelected(conn, false, f, user);
    const core::Money entradas = sums ? sums->Entradas : core::Money();
    const core::Money saidas = sums ? sums->Saidas : core::Money();
    d.TotalEntradas = entradas.ToStored();
    d.TotalSaidas = saidas.ToStored();
    d.Saldo = (entradas - saidas).ToStored();
}

// The ten chart lines with the largest sums of `column`. The inner join
// leaves out entries without a (known) chart line.
std::vector<models::TopPlano> ReadTop(db::Connection& conn, const Condition& c, const std::string& column) {
    std::vector<models::TopPlano> top;
    auto st = conn.Query("SELECT COALESCE(p.Descricao, 'Outros') as plano, " + core::SqlCentsSum(column) +
                             " as total FROM fluxo f JOIN planodecontas p ON f.codigoplanodecontas = "
                             "p.CodigoPlanoDeContas WHERE " +
                             c.sql + " AND " + column +
                             " > 0 GROUP BY p.CodigoPlanoDeContas ORDER BY total DESC "
                             "LIMIT 10",
                         c.args, [&](const db::Row& r) -> Status {
                             top.push_back({r.Text(0), r.Cents(1).ToStored()});
                             return Ok();
                         });
    if (!st) top.clear();
    return top;
}

std::vector<models::EvolucaoDiaria> ReadEvolution(db::Connection& conn, const Condition& c) {
    std::vector<models::EvolucaoDiaria> days;
    auto st = conn.Query(
        "SELECT strftime('%Y-%m-%d', f.datamovimento) as data, " + CentsTotal("f.valorentrada") + " as entradas, " +
            CentsTotal("f.valorsaida") + " as saidas FROM fluxo f WHERE " + c.sql + " GROUP BY data ORDER BY data ASC",
        c.args, [&](const db::Row& r) -> Status {
            days.push_back({r.IsNull(0) ? "" : r.Text(0), r.Cents(1).ToStored(), r.Cents(2).ToStored()});
            return Ok();
        });
    if (!st) days.clear();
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
    const Condition c = PeriodCondition(d, user);
    ReadTotals(conn, d, user);
    d.Despesas = ReadTop(conn, c, "f.valorsaida");
    d.Receitas = ReadTop(conn, c, "f.valorentrada");
    d.Evolucao = ReadEvolution(conn, c);
    return d;
}

}  // namespace orlix::repository
