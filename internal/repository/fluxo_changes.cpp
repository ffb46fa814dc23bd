/*
 * Writes ledger entries: insert, full update, confirmation, soft delete and restore, each stamped
 * with the user and the local time. SaveFluxo and InsertAll complete the dates first and share
 * InsertFluxoRow for new entries, while changes to a single column go through StampedUpdate. For
 * updates the permission check is part of the WHERE, so one statement both tests and writes. Every
 * write runs in a transaction on the leased database.
 */
#include "internal/core/clock.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_insert.h"
#include "internal/repository/fluxo_row.h"

namespace orlix::repository {
namespace {

using models::Fluxo;
using models::SessionUser;

std::string NormaliseDate(const std::string& date, const std::string& whenEmpty) {
    if (date.empty()) return whenEmpty;
    // Ten characters are taken as a bare day: "2024-05-01" becomes "2024-05-01 00:00:00". Other
    // lengths pass through unchanged.
    if (date.size() == 10) return date + " 00:00:00";
    return date;
}

void NormaliseDates(Fluxo& f) {
    f.DataMovimento = NormaliseDate(f.DataMovimento, core::TodayIso() + " 00:00:00");
    // Must follow the line above: an empty DataOcorrencia takes the movement date, which by now is
    // filled and carries its time.
    f.DataOcorrencia = NormaliseDate(f.DataOcorrencia, f.DataMovimento);
}

// Entries an ordinary user cannot see cannot be changed by them either: the
// same condition as the listing's, so "reserved" means the same everywhere.
std::string VisibleToUser(const SessionUser& user) {
    return models::IsAdmin(user) ? std::string() : " AND " + VisibleBoxCondition();
}

// A box an ordinary user may book into: an unreserved one, or a code that
// names no box at all (stored as sent, like for anyone).
const std::string& BookableBoxCondition() {
    // Both marks stand for the same box code, so whoever uses this condition binds the code twice.
    static const std::string cond = "(? IN (" + std::string(kUnreservedBoxes) +
                                    ") OR ? NOT IN (SELECT codigocontas FROM contas))";
    return cond;
}

Status InsertFluxo(db::Database& db, Fluxo& f, const SessionUser& user, const std::string& now) {
    return db.Transaction([&](db::Connection& conn) -> Status { return InsertFluxoRow(conn, f, user, now); });
}

Status UpdateFluxo(db::Database& db, const Fluxo& f, const SessionUser& user, const std::string& now,
                   Observacao observacao) {
    const bool keep = observacao == Observacao::KeepStored;
    std::string sql =
        "UPDATE fluxo AS f SET codigocontas = ?, datamovimento = ?, numerodocumento = ?, historico = ?, "
        "codigoplanodecontas = ?, valorentrada = ?, valorsaida = ?, dataocorrencia = ?, confirmacao = ?, ";
    // The column here and its argument below depend on the same flag; if only one were added, the
    // later values would bind to the wrong marks.
    if (!keep) sql += "observacao = ?, ";
    sql += "usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?";
    db::Args args = {f.CodigoContas, f.DataMovimento, f.NumeroDocumento, f.Historico, f.CodigoPlanoContas,
                     f.ValorEntrada,  f.ValorSaida,    f.DataOcorrencia,  f.Confirmacao};
    if (!keep) args.emplace_back(f.Observacao);
    // Order follows the last three marks: usuario, dataatualizacao, codigofluxo.
    for (db::Arg a : {db::Arg(user.Usuario), db::Arg(now), db::Arg(f.CodigoFluxo)}) args.push_back(std::move(a));
    if (!models::IsAdmin(user)) {
        // VisibleToUser tests the entry as stored, BookableBoxCondition the box it would move to.
        // The first binds nothing, so only the second needs the two extra arguments.
        sql += VisibleToUser(user) + " AND " + BookableBoxCondition();
        args.emplace_back(f.CodigoContas);
        args.emplace_back(f.CodigoContas);
    }
    return db.Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec(sql, args));
        // An entry that is gone, one the user cannot see and a target box closed to the user all
        // end here with the same error.
        if (conn.Changes() == 0) return Error(ErrorCode::NotFound, std::string(kErrFluxoNaoEncontrado));
        return Ok();
    });
}

// One stamped UPDATE of an entry the user may see; `set` is a trusted SQL
// fragment, `args` bind its marks. Changing no row is kErrFluxoNaoEncontrado:
// the entry is gone or not the user's to change, and the page must say so
// rather than come back as if it had worked.
Status StampedUpdate(db::Holder& holder, const std::string& set, db::Args args, int64_t codigo,
                     const SessionUser& user, const std::string& extraCondition = {}, db::Args extraArgs = {}) {
    auto lease = holder.Use();
    // The extra condition comes straight after the code because its arguments are appended after
    // the code; VisibleToUser has no marks to disturb that order.
    std::string sql = "UPDATE fluxo AS f SET " + set + "usuario = ?, dataatualizacao = ? WHERE codigofluxo = ?" +
                      extraCondition + VisibleToUser(user);
    args.emplace_back(user.Usuario);
    args.emplace_back(ChangeTime());
    args.emplace_back(codigo);
    for (auto& a : extraArgs) args.push_back(std::move(a));
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec(sql, args));
        if (conn.Changes() == 0) return Error(ErrorCode::NotFound, std::string(kErrFluxoNaoEncontrado));
        return Ok();
    });
}

}  // namespace

std::string ChangeTime() { return core::LocalNowText("%Y-%m-%d %H:%M:%S"); }

// Call it inside a transaction: the code read from MAX and the INSERT using it belong together.
// The entry receives its code only after the INSERT succeeds.
Status InsertFluxoRow(db::Connection& conn, Fluxo& f, const SessionUser& user, const std::string& now) {
    if (!models::IsAdmin(user)) {
        auto ok = TRY(conn.QueryInt("SELECT " + BookableBoxCondition(), {f.CodigoContas, f.CodigoContas}));
        if (!ok) return Error("caixa reservado ao administrador");
    }
    // If the highest code is 41 the entry gets 42. In an empty table MAX is NULL, COALESCE makes
    // it 0 and the entry gets 1.
    auto next = conn.QueryInt("SELECT COALESCE(MAX(codigofluxo), 0) + 1 FROM fluxo");
    int64_t codigo = next && *next > 0 ? *next : 1;
    TRY(conn.Exec(
        "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
        "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, "
        "usuario, dataatualizacao, datainclusao, excluido, conta) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?)",
        {codigo, f.CodigoContas, f.DataMovimento, f.NumeroDocumento, f.Historico, f.CodigoPlanoContas, f.ValorEntrada,
         f.ValorSaida, f.DataOcorrencia, now, f.Confirmacao, f.Observacao, user.Usuario, now, now, f.Conta}));
    f.CodigoFluxo = codigo;
    return Ok();
}

Status FluxoRepository::SaveFluxo(Fluxo& f, const SessionUser& user, Observacao observacao) {
    NormaliseDates(f);
    auto lease = holder_.Use();
    const std::string now = ChangeTime();
    // The observacao choice matters only for an update; a new entry stores the text it carries. A
    // code of zero or less means new.
    if (f.CodigoFluxo > 0) return UpdateFluxo(lease.db(), f, user, now, observacao);
    return InsertFluxo(lease.db(), f, user, now);
}

Status FluxoRepository::InsertAll(std::vector<Fluxo>& entries, const SessionUser& user) {
    for (auto& f : entries) NormaliseDates(f);
    auto lease = holder_.Use();
    // Taken once so that the whole batch carries one time. The single transaction also ties the
    // entries together: if the third fails, the first two are not kept.
    const std::string now = ChangeTime();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        for (auto& f : entries) TRY(InsertFluxoRow(conn, f, user, now));
        return Ok();
    });
}

Status FluxoRepository::SetConfirmacao(int64_t codigo, int64_t confirmacao, const SessionUser& user) {
    return StampedUpdate(holder_, "confirmacao = ?, ", {confirmacao}, codigo, user);
}

Status FluxoRepository::ToggleConfirmacao(int64_t codigo, const SessionUser& user) {
    // The database flips the stored value itself, so no earlier read can be out of date. NULL
    // falls to ELSE and becomes 1.
    return StampedUpdate(holder_, "confirmacao = CASE WHEN confirmacao = 1 THEN 0 ELSE 1 END, ", {}, codigo, user);
}

Status FluxoRepository::DeleteFluxo(int64_t codigo, const SessionUser& user) {
    // The row stays in the table, and the stamp makes the deleting user its usuario, which
    // RestoreFluxo tests for ordinary users.
    return StampedUpdate(holder_, "excluido = '1', ", {}, codigo, user);
}

Status FluxoRepository::RestoreFluxo(int64_t codigo, const SessionUser& user) {
    if (models::IsAdmin(user)) return StampedUpdate(holder_, "excluido = '0', ", {}, codigo, user);
    // WHERE sees the usuario stored before SET replaces it, so this compares the user with whoever
    // last stamped the entry.
    return StampedUpdate(holder_, "excluido = '0', ", {}, codigo, user, " AND (usuario = ? OR usuario = 'sistema')",
                         {user.Usuario});
}

Expected<Fluxo> FluxoRepository::GetFluxoByID(int64_t codigo) {
    auto lease = holder_.Use();
    auto conn = TRY(lease->Acquire());
    auto stmt = TRY(conn->Prepare(TableColumnsSelect() + " WHERE f.codigofluxo = ?"));
    TRY(stmt.Bind({codigo}));
    // A code without an entry is reported as an error, not as an empty Fluxo.
    if (!TRY(stmt.Step())) return Error("sql: no rows in result set");
    return ReadTableRow(stmt.CurrentRow());
}

}  // namespace orlix::repository
