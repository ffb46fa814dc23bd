#pragma once
// The financial reports: one request (/relatorio_financeiro and
// /gerar_relatorio_financeiro.php, behind the session guard) answered by a
// printable HTML page of one of the report kinds, by its Excel workbook or
// by its CSV file. The reports themselves are internal/reports' definitions;
// these handlers read the request, run one and answer.
#include <string>

#include "internal/models/records.h"
#include "internal/reports/definition.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// The report filter (already narrowed by the definition) and the user it is
// read for; the WHERE builder needs both.
struct ReportFilter {
    models::SessionUser User;
    models::FiltrosFluxo Filtros;
};

void handleRelatorioFinanceiro(Server& s, Request& req, Response& res);

// Each answers HTTP 500 with the definition's error text, and nothing else,
// when its query fails.
// The page, streamed as its rows are read; rows that stop on an error end
// the table with a visible error line instead of its totals.
void AnswerReportPage(Server& s, Response& res, const std::string& lang, const reports::Definition& def,
                      const ReportFilter& rf);
// The CSV file as a download, streamed; rows that stop on an error cut the
// answer, so the browser reports a failed download.
void AnswerReportCsv(Server& s, Response& res, const std::string& lang, const reports::Definition& def,
                     const ReportFilter& rf);
// The workbook, saved in the data directory's saida folder, opened on the
// desktop when abrir_excel is "1", and sent as a download. Nothing is saved
// when the rows fail.
void AnswerReportWorkbook(Server& s, Response& res, const Request& req, const std::string& lang,
                          const reports::Definition& def, const ReportFilter& rf);

// "Relatório Analítico" -> "Relatório_Analítico": a title as a file name.
std::string ReportFileTitle(std::string title);

}  // namespace orlix::server
