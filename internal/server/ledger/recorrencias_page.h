#pragma once
// The recurring entries window (/recorrencias): lists, creates, edits and
// ends recurrences. Changes answer with a 303 back to the window with a
// fixed outcome code (msg=…) that doubles as the dictionary key.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleRecorrencias(Server& s, Request& req, Response& res);         // GET /recorrencias
void handleSalvarRecorrencia(Server& s, Request& req, Response& res);    // POST /recorrencias/salvar
void handleEncerrarRecorrencia(Server& s, Request& req, Response& res);  // POST /recorrencias/encerrar

}  // namespace orlix::server
