#include "internal/repository/fluxo_forecast.h"

#include <map>
#include <string>

#include "internal/core/clock.h"
#include "internal/core/ledger_rules.h"
#include "internal/repository/fluxo_filters.h"
#include "internal/repository/fluxo_sums.h"
#include "internal/repository/read_snapshot.h"

namespace orlix::repository {
namespace {

// The forecast's boxes and chart lines with one situation ("baixados",
// "abertos") and movement days, as the ledger's own filter: live entries,
// the reserved-box rule and the day bounds come from the one definition.
models::FiltrosFluxo Scope(const models::FiltrosFluxo& filtros, const char* situacao, std::string from,
                           std::string to) {
    models::FiltrosFluxo scope;
    scope.Caixas = filtros.Caixas;
    scope.PlanosContas = filtros.PlanosContas;
    scope.Situacao = situacao;
    scope.PeriodoMovIni = std::move(from);
    scope.PeriodoMovFim = std::move(to);
    return scope;
}

// Entries and exits per movement day ("YYYY-MM-DD") of what the filter
// selects, through the movement-date index: the days from today on hold few
// entries.
struct Dated {
    std::map<std::string, std::pair<core::Money, core::Money>> byDay;
    LedgerSums all;  // every day read, also those past the horizon
};

Expected<Dated> ReadByDay(db::Connection& conn, const WhereClause& where) {
    Dated out;
    TRY(conn.Query("SELECT substr(f.datamovimento, 1, 10), COUNT(*), COALESCE(" + core::SqlCentsSum("f.valorentrada") +
                       ", 0), COALESCE(" + core::SqlCentsSum("f.valorsaida") + ", 0) FROM fluxo f" + where.WherePart() +
                       " GROUP BY 1",
                   where.Bound(), [&](const db::Row& row) {
                       const core::Money entradas = row.Cents(2), saidas = row.Cents(3);
                       out.byDay[row.Text(0)] = {entradas, saidas};
                       out.all.Count += row.Int(1);
                       out.all.Entradas += entradas;
                       out.all.Saidas += saidas;
                       return Ok();
                   }));
    return out;
}

}  // namespace

Expected<Forecast> ForecastBalance(db::Holder& holder, const models::SessionUser& user, int days,
                                   const models::FiltrosFluxo& filtros) {
    if (days < 1) days = 1;
    // Today is read once: the clock's local-zone conversion is dear enough
    // to dominate a year of days.
    const core::Day first = core::Today();
    const std::string today = core::IsoDay(first);
    const std::string tomorrow = core::IsoDay(core::AddDays(first, 1));
    auto lease = holder.Use();
    auto pooled = TRY(lease->Acquire());
    db::Connection& conn = *pooled;
    // The balance and the days after it must see the same moment.
    ReadSnapshot snapshot(conn);
    TRY(snapshot.Begin());

    // Every settled and every open entry, over the whole ledger: the kept
    // summary answers both (the listing totals' own fast path) without
    // reading the ledger. What is dated from today on is then read through
    // the movement-date index, and the past is the difference: today's
    // balance is every settled entry less those dated after today, the
    // overdue entries every open one less those dated today or later.
    const LedgerSums settled = TRY(SumSelected(conn, false, Scope(filtros, "baixados", "", ""), user));
    const LedgerSums open = TRY(SumSelected(conn, false, Scope(filtros, "abertos", "", ""), user));
    const Dated settledAhead = TRY(ReadByDay(conn, BuildWhere(false, Scope(filtros, "baixados", tomorrow, ""), user)));
    const Dated openAhead = TRY(ReadByDay(conn, BuildWhere(false, Scope(filtros, "abertos", today, ""), user)));

    Forecast out;
    out.saldoInicial = (settled.Entradas - settledAhead.all.Entradas) - (settled.Saidas - settledAhead.all.Saidas);
    out.atrasados = open.Count - openAhead.all.Count;
    out.atrasadosEntradas = open.Entradas - openAhead.all.Entradas;
    out.atrasadosSaidas = open.Saidas - openAhead.all.Saidas;
    auto byDay = openAhead.byDay;
    for (const auto& [day, flows] : settledAhead.byDay) {
        auto& sum = byDay[day];
        sum.first += flows.first;
        sum.second += flows.second;
    }

    core::Money saldo = out.saldoInicial;
    for (int i = 0; i < days; ++i) {
        ForecastDay d{core::AddDays(first, i), {}, {}, {}};
        if (auto it = byDay.find(core::IsoDay(d.day)); it != byDay.end()) {
            d.entradas = it->second.first;
            d.saidas = it->second.second;
        }
        if (i == 0) {
            d.entradas += out.atrasadosEntradas;
            d.saidas += out.atrasadosSaidas;
        }
        saldo += d.entradas - d.saidas;
        d.saldo = saldo;
        if (!out.primeiroNegativo && saldo.IsNegative()) out.primeiroNegativo = d;
        out.dias.push_back(d);
    }
    return out;
}

}  // namespace orlix::repository
