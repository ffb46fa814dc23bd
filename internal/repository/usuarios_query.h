#pragma once
// Shared by the reading and writing halves of UsuariosRepository.
#include <optional>
#include <string>

#include "internal/core/expected.h"
#include "internal/db/holder.h"
#include "internal/models/records.h"

namespace orlix::repository::detail {

// One user (with the hash) matching the WHERE clause, or none; an error only
// when the query itself fails.
Expected<std::optional<models::Usuario>> QueryOneUsuario(db::Holder& holder, const std::string& where,
                                                         const db::Args& args);

}  // namespace orlix::repository::detail
