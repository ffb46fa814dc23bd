#pragma once
// The four routes that change ledger entries. Each ends with a 303 back to
// the page the user came from (getRedirectURL), whatever happened.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleSalvarFluxo(Server& s, Request& req, Response& res);     // /fluxo/salvar (POST)
// /fluxo/parcelar (POST): the editor's entry saved as installments, or with
// previa=1 their preview as JSON.
void handleParcelarFluxo(Server& s, Request& req, Response& res);
void handleConfirmarFluxo(Server& s, Request& req, Response& res);  // /fluxo/confirmar
void handleExcluirFluxo(Server& s, Request& req, Response& res);    // /fluxo/excluir
void handleRestaurarFluxo(Server& s, Request& req, Response& res);  // /fluxo/restaurar

}  // namespace orlix::server
