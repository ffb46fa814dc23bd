#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository {

// The refusals of DeleteConta and DeletePlano while live entries use the row.
inline constexpr std::string_view kContaEmUso = "não é possível excluir esta conta pois existem lançamentos vinculados";
inline constexpr std::string_view kPlanoEmUso =
    "não é possível excluir: existem lançamentos vinculados a este plano de contas";
// An update of a box or line that changed no row: it is gone, or (a box) it
// is reserved and the user is no administrator.
inline constexpr std::string_view kNaoEncontrado = "registro não encontrado";

// Cash boxes and chart-of-accounts lines. Fetches the database handle from
// the holder for each operation; never keeps one.
class ContasRepository {
public:
    explicit ContasRepository(db::Holder& holder) : holder_(holder) {}

    // Pickers: all boxes for an administrator; otherwise (and by default)
    // only boxes not reserved.
    Expected<std::vector<models::Conta>> GetCaixas(std::optional<bool> isAdmin = std::nullopt);
    // Maintenance lists: all boxes unless told the user is no administrator.
    Expected<std::vector<models::Conta>> GetTodasContas(std::optional<bool> isAdmin = std::nullopt);
    // Inserts (code <= 0) or updates. A reserved box is changed only by an
    // administrator; for anyone else the update is refused with kNaoEncontrado.
    Status SaveConta(const models::Conta& conta, bool isAdmin = true);
    // Refused with kContaEmUso while a live entry or a recurrence that has not
    // ended uses the box; a reserved box is deleted only by an administrator.
    Status DeleteConta(int64_t codigo, bool isAdmin = true);

    Expected<std::vector<models::PlanoDeContas>> GetPlanos();
    // An empty colour is stored as "#ffffff"; an update of a missing line is
    // refused with kNaoEncontrado.
    Status SavePlano(models::PlanoDeContas plano);
    // Refused with kPlanoEmUso while a live entry or a recurrence that has not
    // ended uses the line.
    Status DeletePlano(int64_t codigo);

private:
    Expected<std::vector<models::Conta>> ListContas(bool restricted);
    db::Holder& holder_;
};

// Whether an error is the refusal to delete a box or line still in use.
// Deleting a box or line is refused for one reason only: live entries use it.
inline bool IsEmUso(const Error& e) { return e.Is(ErrorCode::Refused); }

}  // namespace orlix::repository
