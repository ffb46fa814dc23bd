#pragma once
// Cash boxes and chart-of-accounts lines: the stand-alone cash-box page and
// the save and delete actions of the main page's two windows. The actions
// always redirect to the main page with the matching window open.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleContas(Server& s, Request& req, Response& res);        // /contas
void handleSalvarConta(Server& s, Request& req, Response& res);   // /contas/salvar (POST)
void handleExcluirConta(Server& s, Request& req, Response& res);  // /contas/excluir
void handleSalvarPlano(Server& s, Request& req, Response& res);   // /planos/salvar (POST)
void handleExcluirPlano(Server& s, Request& req, Response& res);  // /planos/excluir

}  // namespace orlix::server
