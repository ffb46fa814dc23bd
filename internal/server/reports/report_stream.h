#pragma once
// Writes an HTML report while its rows are read: the head, the body's
// table as rows arrive, then the foot. Only what a body keeps for its
// current group stays in memory, whatever the size of the ledger.
#include <memory>
#include <string>

#include "internal/repository/fluxo_report.h"
#include "internal/server/reports/report_handlers.h"

namespace orlix::server::report {

// One report kind's table. Begin writes the table head, Row one query row
// (and any group rows it closes), End the totals and the table's end.
class ReportBody {
public:
    virtual ~ReportBody() = default;
    virtual void Begin(std::string& out) = 0;
    virtual void Row(const repository::ReportRow& row, std::string& out) = 0;
    virtual void End(std::string& out) = 0;
    // Closes what Begin opened when the rows stop on an error: no totals,
    // which would look like those of the whole report.
    virtual void Abort(std::string& out) { out += "</tbody>\n</table>\n"; }
};

struct ReportPage {
    repository::ReportKind query;
    std::string kind;         // the kind the foot's scripts ask for again
    std::string titleKey;     // dictionary key of the title
    std::string errorPrefix;  // "Erro ao gerar ...: ", followed by the database error
};

// Runs the page's query; when it fails answers HTTP 500 with the error
// prefix and the database error, and nothing else. Otherwise answers 200
// with the page, written in chunks as the rows are read; rows that stop on
// an error end the table with a visible error line instead of its totals.
void StreamReport(Server& s, Response& res, const std::string& lang, const ReportFilter& rf, const ReportPage& page,
                  std::unique_ptr<ReportBody> body);

}  // namespace orlix::server::report
