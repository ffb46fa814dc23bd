#pragma once
// The ledger as a CSV download, fluxo_de_caixa.csv: the entries the current
// filter selects, in the current order, in the form a spreadsheet in the
// user's language opens cleanly.
#include <string>
#include <string_view>

#include "internal/i18n/csv_form.h"
#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// /api/export/csv with the ledger's filter and sort fields: streamed from one
// read transaction. An error before the first byte answers 500 with its
// text; one after it cuts the connection, so the browser reports a failed
// download instead of saving a silently truncated file.
void handleExportCSV(Server& s, Request& req, Response& res);

// The dialect is the program's one CSV dialect.
using i18n::AppendCsvField;
using i18n::CsvForm;
using i18n::CsvFormFor;

// The byte-order mark and the header record, in the form's language.
std::string CsvHeaderRecord(const CsvForm& form);
// One entry as a CSV record, ending with a line feed.
void AppendCsvRecord(std::string& out, const models::Fluxo& f, const CsvForm& form);

}  // namespace orlix::server
