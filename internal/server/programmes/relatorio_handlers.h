#pragma once
// The spreadsheet report page (/relatorios, /relatorio_generico.php,
// /relatorios/executar) and the opening of produced files (/abrir_arquivo).
// Both sit behind the session guard.
#include <string>

#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

void handleRelatorios(Server& s, Request& req, Response& res);
void handleAbrirArquivo(Server& s, Request& req, Response& res);

// "." and ".." resolved, "\" read as "/", doubled separators dropped; a
// relative path may keep leading ".." elements; "" gives ".".
std::string LimparCaminho(std::string path);
// What /abrir_arquivo may open, given a cleaned path: the saida and backups
// folders, or a workbook; never a relative path that climbs out of the data
// directory.
bool ArquivoPermitido(const std::string& cleaned);

}  // namespace orlix::server
