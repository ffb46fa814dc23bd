#pragma once
// The ledger filter as the main page's GET form sends it.
#include <optional>

#include "internal/models/records.h"
#include "internal/repository/fluxo_cursor.h"
#include "internal/server/http/request.h"

namespace orlix::server {

// Fills the filter record from the URL query: flags count only for "1", an
// empty situacao reads "todos", pagina below 1 or unreadable reads 1, and at
// most one date shortcut survives (today, then week, then month, then
// created today).
models::FiltrosFluxo ReadFiltrosFluxo(const Request& req);

// The infinite scroll asks for the rows after the last one it shows:
// depois_de=<its entry code>&saldo_depois_de=<its running balance in whole
// cents>. Both or neither (then pagina places the page).
std::optional<repository::ShownRow> ReadShownRow(const Request& req);

}  // namespace orlix::server
