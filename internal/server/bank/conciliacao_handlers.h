#pragma once
// The bank reconciliation window: its page, the statement upload, the
// confirmation and undo of batches, and the user's chart-line rules.
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// GET /conciliacao
void handleConciliacao(Server& s, Request& req, Response& res);
// POST /conciliacao/importar (multipart: arquivo, codigocontas, optional CSV columns)
void handleConciliacaoImportar(Server& s, Request& req, Response& res);
// POST /conciliacao/confirmar (codigocontas, baixar[], criar[])
void handleConciliacaoConfirmar(Server& s, Request& req, Response& res);
// POST /conciliacao/desfazer (lote)
void handleConciliacaoDesfazer(Server& s, Request& req, Response& res);
// GET /conciliacao/lotes?codigocontas=
void handleConciliacaoLotes(Server& s, Request& req, Response& res);
// GET /conciliacao/regras; POST /conciliacao/regras/salvar (texto, codigoplanodecontas), /excluir (id)
void handleConciliacaoRegras(Server& s, Request& req, Response& res);
void handleConciliacaoRegraSalvar(Server& s, Request& req, Response& res);
void handleConciliacaoRegraExcluir(Server& s, Request& req, Response& res);

// What an upload of a statement may weigh: far beyond any bank's monthly
// file, small enough to read whole.
inline constexpr size_t kStatementMaxBytes = 10u * 1024u * 1024u;

}  // namespace orlix::server
