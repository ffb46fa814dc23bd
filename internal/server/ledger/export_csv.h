#pragma once
// The ledger as a CSV download, fluxo_de_caixa.csv: the entries the current
// filter selects, in the current order, in the form a spreadsheet in the
// user's language opens cleanly.
#include <string>
#include <string_view>

#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"

namespace orlix::server {

// /api/export/csv with the ledger's filter and sort fields: streamed from one
// read transaction. An error before the first byte answers 500 with its
// text; one after it cuts the connection, so the browser reports a failed
// download instead of saving a silently truncated file.
void handleExportCSV(Server& s, Request& req, Response& res);

// "pt" and "es": ";" between fields, decimal comma, dd/mm/yyyy; "en": ",",
// decimal point, yyyy-mm-dd. Dates are written as stored, without a time
// zone; the file starts with a UTF-8 byte-order mark so spreadsheets read
// accents right.
struct CsvForm {
    std::string lang;
    char separator = ';';
    bool decimalComma = true;
    bool dayFirst = true;
};
CsvForm CsvFormFor(std::string_view lang);

// The byte-order mark and the header record, in the form's language.
std::string CsvHeaderRecord(const CsvForm& form);
// One entry as a CSV record, ending with a line feed.
void AppendCsvRecord(std::string& out, const models::Fluxo& f, const CsvForm& form);
// A field as written: quoted, with inner quotes doubled, when it holds the
// separator, a quote, a carriage return or a line feed, or begins with a blank.
void AppendCsvField(std::string& out, std::string_view field, char separator);

}  // namespace orlix::server
