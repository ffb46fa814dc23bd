#pragma once
// The produced workbook sent as a download.
#include <ctime>
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

// "relatorio_" + the programme name with every blank as "_" + "_" + the
// local date as YYYYMMDD + ".xlsx".
std::string NomeDownload(const std::string& nomeProgramacao, const std::tm& agora);

// The attachment header for a file name typed by a user: a quoted ASCII name
// for every client (characters that could break the header or the name
// become "_") and the exact UTF-8 name in filename*.
std::string ContentDisposition(const std::string& nomeArquivo);

// 200 with the workbook bytes, its content type and the attachment header.
void EnviarPlanilha(Response& res, std::string bytes, const std::string& nomeArquivo);

}  // namespace orlix::server
