#pragma once
// GET /api/previsao?dias=N: the projected balance as JSON, amounts as
// numbers with two decimals, narrowed by the ledger's box and chart-line
// filters (caixa[], plano_contas[]).
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handlePrevisaoAPI(Server& s, Request& req, Response& res);

}  // namespace orlix::server
