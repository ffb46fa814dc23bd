#pragma once
// The financial reports: one request (/relatorio_financeiro and
// /gerar_relatorio_financeiro.php, behind the session guard) answered by a
// printable HTML page of one of six kinds, or by its Excel workbook.
#include <string>

#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// The report filter and the user it is read for; the WHERE builder needs both.
struct ReportFilter {
    models::SessionUser User;
    models::FiltrosFluxo Filtros;
};

void handleRelatorioFinanceiro(Server& s, Request& req, Response& res);

// The frame every HTML report shares (texts are UTF-8, values HTML-escaped).
// A one-line description of the active filters, or the "all" text.
std::string formatFiltersDesc(const std::string& lang, const models::FiltrosFluxo& f);
// From the document start to the filter bar.
std::string reportHeaderHTML(const std::string& title, const std::string& lang, const std::string& filtersDesc);
// The form-encoded query (keys sorted) that asks for the same report again.
std::string buildReportQueryString(const std::string& kind, const models::FiltrosFluxo& f);
// The close, Excel and help scripts, closing the document.
std::string reportFooterHTML(const std::string& lang, const std::string& kind, const models::FiltrosFluxo& f);

// The six HTML reports. Each answers HTTP 500 with its error text, and
// nothing else, when its query fails.
void renderRelatorioSintetico(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);
void renderRelatorioAnalitico(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);
void renderRelatorioListagem(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);
void renderRelatorioFluxoFuturo(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);
void renderRelatorioDRE(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);
void renderRelatorioCurvaABC(Server& s, Response& res, const std::string& lang, const ReportFilter& rf);

// The workbook of the kind (any unknown kind: the listing), saved in the
// data directory's saida folder, opened on the desktop when abrir_excel is
// "1", and sent as a download. A failed report query answers HTTP 500 with
// the report's error text and saves nothing.
void exportRelatorioExcel(Server& s, Response& res, const Request& req, const std::string& lang,
                          const std::string& kind, const ReportFilter& rf);

}  // namespace orlix::server
