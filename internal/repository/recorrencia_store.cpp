/*
 * Lists, saves, ends and extends recurrences. Save checks the box, then inserts or updates the
 * definition and lets Materialise create the missing entries, all in one transaction. The link
 * table recorrencia_fluxo ties each day to its ledger entry, and the stored `desde` is the first
 * day the current definition may fill. MaterialiseAll later resumes from that day, so an edit does
 * not reach back into days already past.
 */
#include <algorithm>
#include <set>

#include "internal/core/clock.h"
#include "internal/core/ledger_rules.h"
#include "internal/repository/fluxo_insert.h"
#include "internal/repository/recorrencia_repository.h"
#include "internal/repository/recorrencia_schedule.h"

namespace orlix::repository {
namespace {

// ReadRow reads positions 0 to 12 and MaterialiseAll takes 13 and 14, the user and `desde`. List
// adds its own three columns after these, at 15 to 17, so a column added here shifts them. The
// query must alias the table as "r".
constexpr std::string_view kColumns =
    "r.codigo, r.codigocontas, r.codigoplanodecontas, r.numerodocumento, r.historico, r.valorentrada, "
    "r.valorsaida, r.intervalo, r.intervalo_dias, r.inicio, r.fim, r.quantidade, r.encerrada, r.usuario, r.desde";

Recorrencia ReadRow(const db::Row& row) {
    Recorrencia r;
    r.Codigo = row.Int(0);
    r.CodigoContas = row.Int(1);
    r.CodigoPlanoContas = row.Int(2);
    r.NumeroDocumento = row.Text(3);
    r.Historico = row.Text(4);
    r.ValorEntrada = row.Real(5);
    r.ValorSaida = row.Real(6);
    // An interval word that is not recognised is read as monthly.
    r.Passo = {core::ParseInterval(row.Text(7)).value_or(core::Interval::Monthly), static_cast<int>(row.Int(8))};
    r.Inicio = row.Text(9);
    r.Fim = row.Text(10);
    r.Quantidade = row.Int(11);
    r.Encerrada = row.Int(12) != 0;
    return r;
}

// Starts with " AND ", so it can only follow an existing condition, and it names the table "r".
// That is why List writes WHERE 1 = 1 and the updates of recorrencia carry the alias. For an
// administrator it adds nothing.
std::string Visible(const models::SessionUser& user) {
    return models::IsAdmin(user) ? std::string() : " AND " + core::VisibleBoxCondition("r.");
}

// The box is bound twice: it passes when it is among the unreserved ones or when contas has no
// such box at all. Only an existing reserved box is refused, and only to an ordinary user.
Status CheckBookable(db::Connection& conn, int64_t box, const models::SessionUser& user) {
    if (models::IsAdmin(user)) return Ok();
    const std::string sql =
        "SELECT (? IN (" + std::string(core::kUnreservedBoxes) + ") OR ? NOT IN (SELECT codigocontas FROM contas))";
    if (!TRY(conn.QueryInt(sql, {box, box}))) return Error(ErrorCode::Refused, "caixa reservado ao administrador");
    return Ok();
}

// The first eleven values of both the insert and the update, whose column lists begin in this same
// order. An empty Fim and a Quantidade below 1 are stored as null, meaning no end and no limit.
db::Args FieldArgs(const Recorrencia& r) {
    return {r.CodigoContas,
            r.CodigoPlanoContas,
            r.NumeroDocumento,
            r.Historico,
            r.ValorEntrada,
            r.ValorSaida,
            std::string(core::IntervalWord(r.Passo.interval)),
            int64_t{r.Passo.everyDays},
            r.Inicio,
            r.Fim.empty() ? db::Arg(nullptr) : db::Arg(r.Fim),
            r.Quantidade > 0 ? db::Arg(r.Quantidade) : db::Arg(nullptr)};
}

Status Insert(db::Connection& conn, Recorrencia& r, const models::SessionUser& user, const std::string& now,
              int horizonMonths) {
    db::Args args = FieldArgs(r);
    // The three columns after the shared ones: `desde`, usuario and dataatualizacao. A new
    // recurrence may be filled from its very start, so `desde` equals Inicio.
    for (db::Arg a : {db::Arg(r.Inicio), db::Arg(user.Usuario), db::Arg(now)}) args.push_back(std::move(a));
    TRY(conn.Exec(
        "INSERT INTO recorrencia (codigocontas, codigoplanodecontas, numerodocumento, historico, valorentrada, "
        "valorsaida, intervalo, intervalo_dias, inicio, fim, quantidade, desde, usuario, dataatualizacao) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        args));
    // Must be read before Materialise, whose own inserts would replace the last id. Materialise
    // then links the entries to this code.
    r.Codigo = conn.LastInsertId();
    // Filling from Inicio also creates days already past: a monthly recurrence from 10 January
    // saved on 15 March gets pending entries for January, February and March.
    return Materialise(conn, r, r.Inicio, horizonMonths, user.Usuario);
}

// The entries after today still pending follow the new definition: those on
// its calendar take its fields, the others are soft-deleted and forgotten
// (their day may come again), and the missing days are created.
Status Update(db::Connection& conn, Recorrencia& r, const models::SessionUser& user, const std::string& now,
              int horizonMonths) {
    const std::string today = core::TodayIso();
    // The later of the start and tomorrow; ISO days compare correctly as text. Edited on the 15th,
    // a start on the 1st gives the 16th and a start on the 20th gives the 20th. Today and earlier
    // days are left as they are.
    const std::string desde = std::max(r.Inicio, core::IsoDay(core::DaysFromToday(1)));
    db::Args args = FieldArgs(r);
    // Same order as the placeholders after the shared eleven: `desde`, usuario, dataatualizacao,
    // then the code for the WHERE.
    for (db::Arg a : {db::Arg(desde), db::Arg(user.Usuario), db::Arg(now), db::Arg(r.Codigo)})
        args.push_back(std::move(a));
    TRY(
        conn.Exec("UPDATE recorrencia AS r SET codigocontas = ?, codigoplanodecontas = ?, numerodocumento = ?, "
                  "historico = ?, valorentrada = ?, valorsaida = ?, intervalo = ?, intervalo_dias = ?, inicio = ?, "
                  "fim = ?, quantidade = ?, desde = ?, usuario = ?, dataatualizacao = ? "
                  "WHERE codigo = ? AND encerrada = 0" +
                      Visible(user),
                  args));
    // Has to follow the update directly, before another statement changes the count. A missing, an
    // ended and a hidden recurrence all answer alike, and nothing has been done to the entries
    // yet.
    if (conn.Changes() == 0) return Error(ErrorCode::NotFound, "recorrência não encontrada");

    // The days of the new definition, from `desde` to the horizon. Occurrences before `desde` are
    // not listed but still use up Quantidade.
    std::set<std::string> onCalendar;
    for (core::Day d : OccurrenceDays(r, *core::ParseIsoDay(desde), HorizonDay(horizonMonths)))
        onCalendar.insert(core::IsoDay(d));
    // Gathered in full before the loop, since the loop deletes from the table this query reads.
    // Confirmed and deleted entries are not selected, so their links stay and keep Materialise
    // from filling those days again.
    std::vector<std::pair<std::string, int64_t>> future;
    TRY(
        conn.Query("SELECT l.data, l.codigofluxo FROM recorrencia_fluxo l JOIN fluxo f ON f.codigofluxo = "
                   "l.codigofluxo WHERE l.codigorecorrencia = ? AND l.data > ? AND " +
                       core::LiveCondition() + " AND " + std::string(kPendingEntry),
                   {r.Codigo, today}, [&](const db::Row& row) {
                       future.emplace_back(row.Text(0), row.Int(1));
                       return Ok();
                   }));
    // Moving a monthly recurrence from the 10th to the 15th soft-deletes the pending entries on
    // the 10th, and Materialise creates those on the 15th. If only the amount changes, each entry
    // stays and takes the new amount. Moving the start further ahead also drops the pending
    // entries before it.
    for (const auto& [day, codigo] : future) {
        if (onCalendar.contains(day)) {
            // The dates are not rewritten, because the entry already stands on this day.
            models::Fluxo f = OccurrenceEntry(r, day);
            TRY(
                conn.Exec("UPDATE fluxo SET codigocontas = ?, codigoplanodecontas = ?, numerodocumento = ?, "
                          "historico = ?, valorentrada = ?, valorsaida = ?, usuario = ?, dataatualizacao = ? "
                          "WHERE codigofluxo = ?",
                          {f.CodigoContas, f.CodigoPlanoContas, f.NumeroDocumento, f.Historico, f.ValorEntrada,
                           f.ValorSaida, user.Usuario, now, codigo}));
            continue;
        }
        TRY(conn.Exec("UPDATE fluxo SET excluido = '1', usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?",
                      {user.Usuario, now, codigo}));
        // Without this the day would still count as made, and a later edit that brings it back
        // would create no entry for it.
        TRY(conn.Exec("DELETE FROM recorrencia_fluxo WHERE codigorecorrencia = ? AND data = ?", {r.Codigo, day}));
    }
    // The entries kept above still have their links, so only days without one are filled.
    return Materialise(conn, r, desde, horizonMonths, user.Usuario);
}

}  // namespace

// The next day and the pending count come from two subqueries over the same text, each with one
// placeholder, hence `today` twice. They include today's entry, whereas Update and End touch only
// later days. The left join keeps a recurrence whose box is not in contas. Running ones come
// before ended ones, newest first within each group.
Expected<std::vector<Recorrencia>> RecorrenciaRepository::List(const models::SessionUser& user) {
    auto lease = holder_.Use();
    const std::string pendingFuture =
        " FROM recorrencia_fluxo l JOIN fluxo f ON f.codigofluxo = l.codigofluxo "
        "WHERE l.codigorecorrencia = r.codigo AND l.data >= ? AND " +
        core::LiveCondition() + " AND " + std::string(kPendingEntry);
    const std::string sql = "SELECT " + std::string(kColumns) + ", c.descricao, (SELECT MIN(l.data)" + pendingFuture +
                            "), (SELECT COUNT(*)" + pendingFuture +
                            ") FROM recorrencia r LEFT JOIN contas c ON c.codigocontas = r.codigocontas WHERE 1 = 1" +
                            Visible(user) + " ORDER BY r.encerrada, r.codigo DESC";
    const std::string today = core::TodayIso();
    std::vector<Recorrencia> out;
    TRY(lease->Query(sql, {today, today}, [&](const db::Row& row) {
        Recorrencia r = ReadRow(row);
        r.CaixaNome = row.Text(15);
        r.Proxima = row.Text(16);
        r.Pendentes = row.Int(17);
        out.push_back(std::move(r));
        return Ok();
    }));
    return out;
}

// Two checks work together: CheckBookable tests the box now asked for, and Update's own condition
// tests the box already stored. An ordinary user can thus neither move a recurrence into a
// reserved box nor edit one that is already there.
Status RecorrenciaRepository::Save(Recorrencia& r, const models::SessionUser& user, int horizonMonths) {
    auto lease = holder_.Use();
    const std::string now = ChangeTime();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(CheckBookable(conn, r.CodigoContas, user));
        if (r.Codigo > 0) return Update(conn, r, user, now, horizonMonths);
        return Insert(conn, r, user, now, horizonMonths);
    });
}

// The recurrence is closed first because that statement carries the visibility check; the one on
// fluxo has none and relies on it. Today's entry stays, as only days after today match. The links
// also stay, which does no harm since an ended recurrence is not materialised again.
Status RecorrenciaRepository::End(int64_t codigo, const models::SessionUser& user) {
    auto lease = holder_.Use();
    const std::string now = ChangeTime();
    const std::string today = core::TodayIso();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(
            conn.Exec("UPDATE recorrencia AS r SET encerrada = 1, fim = ?, usuario = ?, dataatualizacao = ? "
                      "WHERE codigo = ? AND encerrada = 0" +
                          Visible(user),
                      {today, user.Usuario, now, codigo}));
        if (conn.Changes() == 0) return Error(ErrorCode::NotFound, "recorrência não encontrada");
        // The alias "f" is needed by the two conditions appended at the end, which name their
        // columns through it.
        return conn.Exec(
            "UPDATE fluxo AS f SET excluido = '1', usuario = ?, dataatualizacao = ? WHERE codigofluxo IN "
            "(SELECT codigofluxo FROM recorrencia_fluxo WHERE codigorecorrencia = ? AND data > ?) AND " +
                core::LiveCondition() + " AND " + std::string(kPendingEntry),
            {user.Usuario, now, codigo, today});
    });
}

Expected<int64_t> RecorrenciaRepository::MaterialiseAll(int horizonMonths) {
    auto lease = holder_.Use();
    // Each recurrence with its user and its `desde`, which the record itself does not hold. The
    // list is complete before the first write begins.
    std::vector<std::pair<Recorrencia, std::pair<std::string, std::string>>> running;
    TRY(lease->Query("SELECT " + std::string(kColumns) + " FROM recorrencia r WHERE encerrada = 0", {},
                     [&](const db::Row& row) {
                         running.push_back({ReadRow(row), {row.Text(13), row.Text(14)}});
                         return Ok();
                     }));
    int64_t before = TRY(lease->QueryInt("SELECT COUNT(*) FROM recorrencia_fluxo"));
    // One transaction for each recurrence: a failure stops the run with its error, but those
    // already done stay, and a later run skips their linked days.
    for (const auto& [r, who] : running) {
        TRY(lease->Transaction([&](db::Connection& conn) -> Status {
            // Starts at the stored `desde`, not at Inicio. If a monthly recurrence from January
            // moves from the 10th to the 5th on 20 March, `desde` is 21 March and the next entry
            // falls on 5 April; starting at Inicio would add 5 January, February and March.
            return Materialise(conn, r, who.second, horizonMonths, who.first);
        }));
    }
    // Materialise answers only a status, so the number created is the growth of the link table,
    // which gains one row for each new entry.
    return TRY(lease->QueryInt("SELECT COUNT(*) FROM recorrencia_fluxo")) - before;
}

}  // namespace orlix::repository
