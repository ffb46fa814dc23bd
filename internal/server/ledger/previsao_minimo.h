#pragma once
// POST /previsao/minimo (codigocontas, minimo): sets the balance a cash box
// should keep, typed as money in the user's language; an empty minimo clears
// it. Answered as JSON: {"success": true, "message": …} or
// {"success": false, "error": …}.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handlePrevisaoMinimo(Server& s, Request& req, Response& res);

}  // namespace orlix::server
