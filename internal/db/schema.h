#pragma once
#include <span>
#include <string_view>

#include "internal/db/connection.h"

namespace orlix::db {

// The eight tables in creation order, each as CREATE TABLE IF NOT EXISTS.
std::span<const std::string_view> TableDDL();

// The names of the eight tables, in creation order.
std::span<const std::string_view> TableNames();

// The columns of the movement-date index, in index order. Reading one of
// these for an entry found through that index needs no visit to the table.
inline constexpr std::string_view kMovementIndexName = "idx_fluxo_listagem_situacao";
inline constexpr std::string_view kMovementIndexColumns[] = {"datamovimento", "codigofluxo",         "excluido",
                                                             "codigocontas",  "codigoplanodecontas", "valorentrada",
                                                             "valorsaida",    "confirmacao"};

// Creates missing tables, adds the columns older files lack and repairs the
// NULLs older data left behind. Only a failed table creation is an error.
Status migrateSchema(Connection& conn);

}  // namespace orlix::db
