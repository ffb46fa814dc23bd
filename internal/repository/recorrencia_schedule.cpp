/*
 * Turns a recurrence's definition into calendar days, and those days into pending ledger entries.
 * OccurrenceDays walks the calendar, OccurrenceEntry fills an entry for one day, and Materialise
 * writes the entries that are still absent. The table recorrencia_fluxo links each created entry
 * to its recurrence and day, and is what makes a repeated run harmless.
 */
#include "internal/repository/recorrencia_schedule.h"

#include <set>

#include "internal/core/clock.h"
#include "internal/repository/fluxo_insert.h"

namespace orlix::repository {
namespace {

// A daily recurrence started decades ago still ends its walk; no real
// calendar comes near this many occurrences.
constexpr int kMaxOccurrences = 200000;

}  // namespace

// The walk starts at Inicio even when `from` is later, because Quantidade counts occurrences from
// the start. Monthly from 10 January with Quantidade 3 and `from` 1 February gives 10 February and
// 10 March; index 3 stops it. An Inicio that is no day gives an empty list, and a Fim that is no
// day sets no end.
std::vector<core::Day> OccurrenceDays(const Recorrencia& r, core::Day from, core::Day horizon) {
    std::vector<core::Day> days;
    auto start = core::ParseIsoDay(r.Inicio);
    if (!start) return days;
    auto end = core::ParseIsoDay(r.Fim);
    for (int i = 0; i < kMaxOccurrences; ++i) {
        if (r.Quantidade > 0 && i >= r.Quantidade) break;
        core::Day day = core::NthDate(*start, r.Passo, i);
        if (day > horizon || (end && day > *end)) break;
        if (day >= from) days.push_back(day);
    }
    return days;
}

core::Day HorizonDay(int months) { return core::NthDate(core::Today(), {core::Interval::Monthly}, months); }

models::Fluxo OccurrenceEntry(const Recorrencia& r, const std::string& day) {
    models::Fluxo f;
    f.CodigoContas = r.CodigoContas;
    f.CodigoPlanoContas = r.CodigoPlanoContas;
    f.NumeroDocumento = r.NumeroDocumento;
    f.Historico = r.Historico;
    f.ValorEntrada = r.ValorEntrada;
    f.ValorSaida = r.ValorSaida;
    f.DataMovimento = day + " 00:00:00";
    f.DataOcorrencia = f.DataMovimento;
    return f;
}

// Days already linked are skipped whatever became of their entries, so one the user confirmed or
// deleted is not created again.
Status Materialise(db::Connection& conn, const Recorrencia& r, const std::string& desde, int horizonMonths,
                   const std::string& usuario) {
    auto from = core::ParseIsoDay(desde);
    if (!from) return Error(ErrorCode::InvalidInput, "recorrência sem data inicial");
    std::set<std::string> made;
    TRY(conn.Query("SELECT data FROM recorrencia_fluxo WHERE codigorecorrencia = ?", {r.Codigo},
                   [&](const db::Row& row) {
                       made.insert(row.Text(0));
                       return Ok();
                   }));
    // The box was checked when the recurrence was saved; the entries are
    // written on behalf of whoever saved it.
    const models::SessionUser writer{0, usuario, usuario, "admin", "pt"};
    const std::string now = ChangeTime();
    for (core::Day day : OccurrenceDays(r, *from, HorizonDay(horizonMonths))) {
        const std::string iso = core::IsoDay(day);
        if (made.contains(iso)) continue;
        models::Fluxo f = OccurrenceEntry(r, iso);
        // The entry goes in first because the link row below stores its CodigoFluxo.
        TRY(InsertFluxoRow(conn, f, writer, now));
        TRY(conn.Exec("INSERT INTO recorrencia_fluxo (codigorecorrencia, data, codigofluxo) VALUES (?, ?, ?)",
                      {r.Codigo, iso, f.CodigoFluxo}));
    }
    return Ok();
}

}  // namespace orlix::repository
