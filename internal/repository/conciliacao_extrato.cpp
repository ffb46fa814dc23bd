// The box check, the waiting upload and the entries a statement may pair with.
#include <fmt/format.h>

#include <random>

#include "internal/core/ledger_rules.h"
#include "internal/core/money.h"
#include "internal/repository/conciliacao_repository.h"
#include "internal/repository/conciliacao_sql.h"

namespace orlix::repository {
namespace {

// Sixteen random hex digits: unique enough to tell one upload from the next.
std::string UploadToken() {
    std::random_device random;
    std::uniform_int_distribution<uint64_t> any;
    // Padded with zeros to a fixed width: 255 becomes 00000000000000ff.
    return fmt::format("{:016x}", any(random));
}

}  // namespace

// Looks for the box first and for the reservation second, so a missing box answers NotFound and a
// reserved one Refused. It uses the connection it is given, so inside a transaction the check and
// the writes that follow see the same data.
Status CheckBoxIn(db::Connection& conn, int64_t codigocontas, const models::SessionUser& user) {
    auto found = TRY(conn.QueryInt("SELECT COUNT(*) FROM contas WHERE codigocontas = ?", {codigocontas}));
    if (found == 0) return Error(ErrorCode::NotFound, "caixa não encontrado");
    // An administrator passes as soon as the box is known to exist.
    if (models::IsAdmin(user)) return Ok();
    auto open = TRY(conn.QueryInt(
        "SELECT COUNT(*) FROM contas WHERE codigocontas = ? AND (" + std::string(core::kUnreservedBox) + ")",
        {codigocontas}));
    if (open == 0) return Error(ErrorCode::Refused, "caixa reservado ao administrador");
    return Ok();
}

Status ConciliacaoRepository::CheckBox(int64_t codigocontas, const models::SessionUser& user) {
    auto lease = holder_.Use();
    // CheckBoxIn needs a connection, so one is taken here for both of its queries.
    auto conn = TRY(lease->Acquire());
    return CheckBoxIn(*conn, codigocontas, user);
}

Expected<std::string> ConciliacaoRepository::SaveUpload(int64_t codigocontas, const models::SessionUser& user,
                                                        const bank::Statement& statement) {
    auto lease = holder_.Use();
    const std::string token = UploadToken();
    TRY(lease->Transaction([&](db::Connection& conn) -> Status {
        // Clearing comes first, in the same transaction as the inserts: a failure keeps the
        // previous upload, and rows of two files never mix under one box and user. A statement
        // without lines still clears the old one.
        TRY(conn.Exec("DELETE FROM conciliacao_extrato WHERE codigocontas = ? AND usuario = ?",
                      {codigocontas, user.Usuario}));
        auto insert = TRY(conn.Prepare(
            "INSERT INTO conciliacao_extrato (codigocontas, usuario, linha_id, chave, fitid, data_extrato, "
            "valor_centavos, descricao, documento, envio) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const auto& line : statement.lines) {
            // Every row gets the same token, which LoadUpload relies on. The amount is stored as
            // whole cents, so Settle can compare it exactly.
            TRY(insert.Bind({codigocontas, user.Usuario, line.id, line.key, line.fitid, core::IsoDay(line.date),
                             line.amount.Cents(), line.description, line.document, token}));
            TRY(insert.Step());
            // The statement is prepared once for the whole upload and must be reset before the
            // next line is bound.
            TRY(insert.Reset());
        }
        return Ok();
    }));
    return token;
}

// Uses the same condition as the batch writer's Begin, so the lines shown as reconciled follow the
// rule a confirmation applies. Undoing a batch takes its keys out, unless another batch in force
// holds them too.
Expected<std::set<std::string>> ConciliacaoRepository::ReconciledKeys(int64_t codigocontas) {
    auto lease = holder_.Use();
    std::set<std::string> keys;
    TRY(lease->Query(
        "SELECT l.chave FROM conciliacao_linha l WHERE l.codigocontas = ? AND " + std::string(kBatchInForce),
        {codigocontas}, [&](const db::Row& r) {
            keys.insert(r.Text(0));
            return Ok();
        }));
    return keys;
}

Expected<std::vector<ConciliacaoEntry>> ConciliacaoRepository::OpenEntries(int64_t codigocontas, core::Day from,
                                                                           core::Day to) {
    auto lease = holder_.Use();
    std::vector<ConciliacaoEntry> out;
    // The upper bound is the day after `to`, exclusive, because datamovimento also carries a time.
    // With `to` at 2024-03-31 the bound is 2024-04-01, so an entry stored as 2024-03-31 18:30:00
    // is still included.
    const std::string sql = "SELECT f.codigofluxo, f.datamovimento, " + EntryCents() +
                            ", f.numerodocumento, f.confirmacao, f.historico FROM fluxo f "
                            "WHERE f.codigocontas = ? AND f.datamovimento >= ? AND f.datamovimento < ? AND " +
                            core::LiveCondition() + " AND f.codigofluxo NOT IN (" + std::string(kReconciledEntries) +
                            ") ORDER BY f.codigofluxo";
    TRY(lease->Query(sql, {codigocontas, core::IsoDay(from), core::IsoDay(core::AddDays(to, 1))},
                     [&](const db::Row& r) {
                         auto when = core::ParseStoredDateTime(r.Text(1));
                         if (!when) return Ok();  // an entry without a readable day cannot be placed
                         ConciliacaoEntry e;
                         // The amount is the net of entrada and saida, signed like a statement
                         // line. The last flag is true for any confirmacao other than 1, so
                         // entries already confirmed by hand are listed as well.
                         e.entry = {r.Int(0), when->day, r.Cents(2), r.Text(3), r.Int(4) != 1};
                         e.historico = r.Text(5);
                         out.push_back(std::move(e));
                         return Ok();
                     }));
    return out;
}

}  // namespace orlix::repository
