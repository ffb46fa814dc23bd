#include <string>

#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {
namespace {

std::string LiveEntriesOfBox() { return "SELECT COUNT(*) FROM fluxo WHERE codigocontas = ? AND " + LiveCondition(""); }

// A recurrence that has not ended keeps making entries for its box, even
// after the user deleted every one it made so far.
constexpr const char* kOpenRecurrencesOfBox =
    "SELECT COUNT(*) FROM recorrencia WHERE codigocontas = ? AND encerrada = 0";

// Ordinary users may touch only the boxes they can see: the same subquery the
// ledger uses to hide reserved boxes.
std::string UnreservedOnly(bool isAdmin) {
    return isAdmin ? std::string() : " AND codigocontas IN (" + std::string(kUnreservedBoxes) + ")";
}

}  // namespace

Expected<std::vector<models::Conta>> ContasRepository::ListContas(bool restricted) {
    std::string sql = "SELECT codigocontas, descricao, COALESCE(administrador, 0) FROM contas";
    if (restricted) sql += " WHERE " + std::string(core::kUnreservedBox);
    sql += " ORDER BY codigocontas ASC";
    std::vector<models::Conta> out;
    auto lease = holder_.Use();
    TRY(lease->Query(sql, {}, [&](const db::Row& r) -> Status {
        out.push_back({r.Int(0), r.Text(1), r.Int(2) == 1});
        return Ok();
    }));
    return out;
}

Expected<std::vector<models::Conta>> ContasRepository::GetCaixas(std::optional<bool> isAdmin) {
    return ListContas(!isAdmin.value_or(false));
}

Expected<std::vector<models::Conta>> ContasRepository::GetTodasContas(std::optional<bool> isAdmin) {
    return ListContas(!isAdmin.value_or(true));
}

Status ContasRepository::SaveConta(const models::Conta& conta, bool isAdmin) {
    auto lease = holder_.Use();
    // Only an administrator reserves a box: an ordinary user's save, new box
    // or edit, leaves it open to everyone.
    int64_t reserved = isAdmin && conta.Administrador ? 1 : 0;
    if (conta.CodigoContas <= 0)
        return lease->Exec("INSERT INTO contas (descricao, administrador) VALUES (?, ?)", {conta.Descricao, reserved});
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec("UPDATE contas SET descricao = ?, administrador = ? WHERE codigocontas = ?" +
                          UnreservedOnly(isAdmin),
                      {conta.Descricao, reserved, conta.CodigoContas}));
        return conn.Changes() == 0 ? Status(Error(ErrorCode::NotFound, std::string(kNaoEncontrado))) : Ok();
    });
}

Status ContasRepository::DeleteConta(int64_t codigo, bool isAdmin) {
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        if (TRY(conn.QueryInt(LiveEntriesOfBox(), {codigo})) > 0 ||
            TRY(conn.QueryInt(kOpenRecurrencesOfBox, {codigo})) > 0)
            return Error(ErrorCode::Refused, std::string(kContaEmUso));
        TRY(conn.Exec("DELETE FROM contas WHERE codigocontas = ?" + UnreservedOnly(isAdmin), {codigo}));
        if (conn.Changes() == 0) return Ok();
        // What was set for this box goes with it: a box imported or restored
        // later under the same code must not inherit a forecast minimum or
        // statement columns it never had.
        TRY(conn.Exec("DELETE FROM previsao_minimo WHERE codigocontas = ?", {codigo}));
        return conn.Exec("DELETE FROM conciliacao_csv_colunas WHERE codigocontas = ?", {codigo});
    });
}

}  // namespace orlix::repository
