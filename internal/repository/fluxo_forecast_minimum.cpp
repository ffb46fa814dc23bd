/*
 * Keeps a minimum balance per cash box in previsao_minimo and checks projections against it.
 * Listing and saving share one visibility condition, so a box hidden from a user can be neither
 * read nor changed. The alert path runs the forecast once for the chosen total and once more for
 * each chosen box that has a minimum, then picks the earliest shortfall.
 */
#include "internal/repository/fluxo_forecast_minimum.h"

#include <algorithm>

#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {
namespace {

// The boxes an ordinary user may not see have no minimum for them either.
std::string VisibleToUser(const models::SessionUser& user) {
    // Starts with " AND ", so a query that appends it must already have a WHERE clause.
    return models::IsAdmin(user) ? std::string() : " AND (" + std::string(core::kUnreservedBox) + ")";
}

// Compares codes as text: box 7 matches "7" but not "07".
bool Chosen(const models::FiltrosFluxo& filtros, int64_t codigo) {
    if (filtros.Caixas.empty()) return true;
    return std::find(filtros.Caixas.begin(), filtros.Caixas.end(), std::to_string(codigo)) != filtros.Caixas.end();
}

// The days run forward from today, so the first hit is the earliest. A balance equal to the
// minimum is not below it.
std::optional<ForecastDay> FirstBelow(const Forecast& f, core::Money minimo) {
    for (const auto& d : f.dias)
        if (d.saldo < minimo) return d;
    return std::nullopt;
}

// The earliest of the total's first negative day and the boxes' first days
// below their minimums; the total wins a tie, then the lower box code.
std::optional<ForecastAlert> FirstAlert(const ForecastWithMinimums& f) {
    // The strict comparison and the boxes' code order settle ties. With the total negative on day
    // 5, box 3 short on day 5 and box 8 on day 4, box 3 changes nothing and box 8 replaces the
    // total.
    std::optional<ForecastAlert> first;
    if (f.total.primeiroNegativo) first = ForecastAlert{*f.total.primeiroNegativo, std::nullopt};
    for (const auto& box : f.minimos) {
        if (!box.primeiroAbaixo) continue;
        if (!first || box.primeiroAbaixo->day < first->dia.day) first = ForecastAlert{*box.primeiroAbaixo, box.caixa};
    }
    return first;
}

}  // namespace

Expected<std::vector<BoxMinimum>> ListBoxMinimums(db::Holder& holder, const models::SessionUser& user) {
    std::vector<BoxMinimum> out;
    auto lease = holder.Use();
    TRY(
        lease->Query("SELECT m.codigocontas, COALESCE(c.descricao, ''), m.minimo_centavos FROM previsao_minimo m "
                     "JOIN contas c ON c.codigocontas = m.codigocontas WHERE 1 = 1" +
                         VisibleToUser(user) + " ORDER BY m.codigocontas",
                     {}, [&](const db::Row& r) {
                         out.push_back({r.Int(0), r.Text(1), core::Money::FromCents(r.Int(2))});
                         return Ok();
                     }));
    return out;
}

Status SaveBoxMinimum(db::Holder& holder, const models::SessionUser& user, int64_t codigo,
                      std::optional<core::Money> minimo) {
    auto lease = holder.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        const int64_t boxes =
            TRY(conn.QueryInt("SELECT COUNT(*) FROM contas WHERE codigocontas = ?" + VisibleToUser(user), {codigo}));
        // A reserved box and a missing one give the same answer, so the error does not reveal
        // which it was.
        if (boxes == 0) return Error(ErrorCode::NotFound, "caixa não encontrado");
        // Clearing a minimum that was never set deletes no row and still succeeds.
        if (!minimo) return conn.Exec("DELETE FROM previsao_minimo WHERE codigocontas = ?", {codigo});
        return conn.Exec(
            "INSERT INTO previsao_minimo (codigocontas, minimo_centavos) VALUES (?, ?) "
            "ON CONFLICT(codigocontas) DO UPDATE SET minimo_centavos = excluded.minimo_centavos",
            {codigo, minimo->Cents()});
    });
}

Expected<ForecastWithMinimums> ForecastWithAlerts(db::Holder& holder, const models::SessionUser& user, int days,
                                                  const models::FiltrosFluxo& filtros) {
    ForecastWithMinimums out;
    out.total = TRY(ForecastBalance(holder, user, days, filtros));
    for (auto& box : TRY(ListBoxMinimums(holder, user))) {
        if (!Chosen(filtros, box.codigo)) continue;
        models::FiltrosFluxo own;
        own.Caixas = {std::to_string(box.codigo)};
        const Forecast f = TRY(ForecastBalance(holder, user, days, own));
        // Must come before the push below, which moves the box away.
        auto below = FirstBelow(f, box.minimo);
        out.minimos.push_back({std::move(box), std::move(below)});
    }
    out.primeiroAlerta = FirstAlert(out);
    return out;
}

}  // namespace orlix::repository
