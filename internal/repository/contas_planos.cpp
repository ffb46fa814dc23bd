/*
 * Lists, saves and deletes chart-of-accounts lines. Each operation takes its own lease on the
 * database, and the update and the delete run in a transaction so that their checks and writes
 * belong together. A line can be deleted once no live entry and no open recurrence points to it;
 * entries the user has deleted do not hold it back.
 */
#include <string>

#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_filters.h"

namespace orlix::repository {
namespace {

std::string LiveEntriesOfLine() {
    return "SELECT COUNT(*) FROM fluxo WHERE codigoplanodecontas = ? AND " + LiveCondition("");
}

// A recurrence that has not ended keeps making entries on its chart line,
// even after the user deleted every one it made so far.
constexpr const char* kOpenRecurrencesOfLine =
    "SELECT COUNT(*) FROM recorrencia WHERE codigoplanodecontas = ? AND encerrada = 0";

}  // namespace

Expected<std::vector<models::PlanoDeContas>> ContasRepository::GetPlanos() {
    std::vector<models::PlanoDeContas> out;
    auto lease = holder_.Use();
    // NULL columns get defaults here, so callers receive plain values: Tipo 'R', a white
    // background, and both flags off.
    TRY(lease->Query(
        "SELECT CodigoPlanoDeContas, COALESCE(Descricao, ''), COALESCE(Mnemonico, ''), COALESCE(mostrar, 0), "
        "COALESCE(Tipo, 'R'), COALESCE(CorFundo, '#ffffff'), COALESCE(Administrador, 0) FROM planodecontas "
        "ORDER BY Descricao ASC",
        {}, [&](const db::Row& r) -> Status {
            out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Int(3) == 1, r.Text(4), r.Text(5), r.Int(6) == 1});
            return Ok();
        }));
    return out;
}

Status ContasRepository::SavePlano(models::PlanoDeContas p) {
    if (p.CorFundo.empty()) p.CorFundo = "#ffffff";
    // The order follows the column lists of both the INSERT and the UPDATE below; a change to one
    // must be made in all three.
    db::Args args = {p.Descricao, p.Mnemonico, p.Tipo, int64_t{p.Administrador ? 1 : 0}, int64_t{p.Mostrar ? 1 : 0},
                     p.CorFundo};
    auto lease = holder_.Use();
    if (p.CodigoPlanoDeContas <= 0)
        return lease->Exec(
            "INSERT INTO planodecontas (Descricao, Mnemonico, Tipo, Administrador, mostrar, CorFundo) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            args);
    // The code goes last, to fill the WHERE placeholder of the UPDATE.
    args.emplace_back(p.CodigoPlanoDeContas);
    return lease->Transaction([&](db::Connection& conn) -> Status {
        TRY(conn.Exec(
            "UPDATE planodecontas SET Descricao = ?, Mnemonico = ?, Tipo = ?, Administrador = ?, mostrar = ?, "
            "CorFundo = ? WHERE CodigoPlanoDeContas = ?",
            args));
        return conn.Changes() == 0 ? Status(Error(ErrorCode::NotFound, std::string(kNaoEncontrado))) : Ok();
    });
}

Status ContasRepository::DeletePlano(int64_t codigo) {
    auto lease = holder_.Use();
    return lease->Transaction([&](db::Connection& conn) -> Status {
        if (TRY(conn.QueryInt(LiveEntriesOfLine(), {codigo})) > 0 ||
            TRY(conn.QueryInt(kOpenRecurrencesOfLine, {codigo})) > 0)
            return Error(ErrorCode::Refused, std::string(kPlanoEmUso));
        // Deleting a code that has no row changes nothing and is still Ok, unlike an update of a
        // missing line.
        return conn.Exec("DELETE FROM planodecontas WHERE CodigoPlanoDeContas = ?", {codigo});
    });
}

}  // namespace orlix::repository
