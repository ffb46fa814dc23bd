#pragma once
// The users page, the save and delete actions that the users page and the
// main page's users window post to, and every user's password change.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleUsuarios(Server& s, Request& req, Response& res);        // /usuarios (admin)
void handleSalvarUsuario(Server& s, Request& req, Response& res);   // /usuarios/salvar (admin)
void handleExcluirUsuario(Server& s, Request& req, Response& res);  // /usuarios/excluir (admin)
void handleAlterarSenha(Server& s, Request& req, Response& res);    // /alterar_senha (session)
// Ends the user's sessions in every browser, this one included.
void HandleEncerrarSessoes(Server& s, Request& req, Response& res);  // /encerrar_sessoes (session, POST)

}  // namespace orlix::server
