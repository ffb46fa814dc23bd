#pragma once
// The ledger as a CSV download, fluxo_de_caixa.csv.
#include <string>
#include <string_view>

#include "internal/models/records.h"
#include "internal/server/request.h"
#include "internal/server/server.h"

namespace orlix::server {

// /api/export/csv: every live entry the user may see, in the default order,
// streamed from one read transaction. An error before the first byte answers
// 500 with its text; one after it cuts the connection, so the browser reports
// a failed download instead of saving a silently truncated file.
void handleExportCSV(Server& s, Request& req, Response& res);

// The fixed header record, Portuguese whatever the user's language.
std::string_view CsvHeaderRecord();
// One entry as a CSV record, ending with a line feed.
void AppendCsvRecord(std::string& out, const models::Fluxo& f);
// A field as written: quoted, with inner quotes doubled, when it holds a
// comma, a quote, a carriage return or a line feed, or begins with a blank.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace orlix::server
