#include "internal/repository/fluxo_forecast.h"

#include <map>
#include <string>

#include "internal/core/clock.h"
#include "internal/core/ledger_rules.h"
#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {
namespace {

// Live entries the user may see, in the filter's boxes and chart lines.
WhereClause Narrowed(const models::SessionUser& user, const models::FiltrosFluxo& filtros) {
    models::FiltrosFluxo scope;
    scope.Caixas = filtros.Caixas;
    scope.PlanosContas = filtros.PlanosContas;
    return BuildWhere(false, scope, user);
}

// The filter's arguments, then the query's own.
db::Args With(const WhereClause& where, std::initializer_list<std::string> own) {
    db::Args args = where.Bound();
    for (const auto& a : own) args.emplace_back(a);
    return args;
}

std::string Sums() {
    return "COALESCE(" + core::SqlCentsSum("f.valorentrada") + ", 0), COALESCE(" + core::SqlCentsSum("f.valorsaida") +
           ", 0)";
}

constexpr std::string_view kSettled = "f.confirmacao = 1";

}  // namespace

Expected<Forecast> ForecastBalance(db::Holder& holder, const models::SessionUser& user, int days,
                                   const models::FiltrosFluxo& filtros) {
    if (days < 1) days = 1;
    // Today is read once: the clock's local-zone conversion is dear enough
    // to dominate a year of days.
    const core::Day first = core::Today();
    const std::string today = core::IsoDay(first);
    const std::string tomorrow = core::IsoDay(core::AddDays(first, 1));
    const std::string end = core::IsoDay(core::AddDays(first, days));
    const WhereClause narrowed = Narrowed(user, filtros);
    const std::string where = narrowed.WherePart();
    Forecast out;
    std::map<std::string, std::pair<core::Money, core::Money>> byDay;
    auto lease = holder.Use();
    TRY(lease->Query(
        "SELECT " + Sums() + " FROM fluxo f" + where + " AND " + std::string(kSettled) + " AND f.datamovimento < ?",
        With(narrowed, {tomorrow}), [&](const db::Row& row) {
            out.saldoInicial = row.Cents(0) - row.Cents(1);
            return Ok();
        }));
    TRY(lease->Query("SELECT COUNT(*), " + Sums() + " FROM fluxo f" + where + " AND NOT " + std::string(kSettled) +
                         " AND f.datamovimento < ?",
                     With(narrowed, {today}), [&](const db::Row& row) {
                         out.atrasados = row.Int(0);
                         out.atrasadosEntradas = row.Cents(1);
                         out.atrasadosSaidas = row.Cents(2);
                         return Ok();
                     }));
    TRY(lease->Query("SELECT substr(f.datamovimento, 1, 10), " + Sums() + " FROM fluxo f" + where +
                         " AND f.datamovimento >= ? AND f.datamovimento < ? AND NOT (" + std::string(kSettled) +
                         " AND f.datamovimento < ?) GROUP BY 1",
                     With(narrowed, {today, end, tomorrow}), [&](const db::Row& row) {
                         byDay[row.Text(0)] = {row.Cents(1), row.Cents(2)};
                         return Ok();
                     }));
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
