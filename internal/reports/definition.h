#pragma once
// A report is a definition: where its rows come from (a query over the
// report filter, read once), and the chain each format runs them through:
// grouping and totals, then the HTML or the grid (workbook and CSV)
// renderer. Adding a kind is one definition file in kinds/ and its line in
// kinds.cpp.
#include <memory>
#include <string>
#include <string_view>

#include "internal/models/records.h"
#include "internal/reports/grid.h"
#include "internal/reports/row_handler.h"

namespace orlix::repository {
class FluxoRepository;
}

namespace orlix::reports {

// What a definition's rows are read with.
struct RunContext {
    repository::FluxoRepository& repo;
    const models::FiltrosFluxo& filtros;  // already narrowed by the definition
    const models::SessionUser& user;
    const std::string& lang;
};

struct Definition {
    std::string_view kind;         // the request's tipo_relatorio
    std::string_view titleKey;     // dictionary key of the title
    std::string_view errorPrefix;  // "Erro ao gerar ...: ", followed by the failure
    repository::ReportKind query;  // the rows, unless `open` reads them otherwise
    bool openEntriesOnly = false;  // only what is still to be received or paid, whatever was asked
    bool takesHorizon = false;     // reads the user's entries up to a horizon, by box and line only
    // The HTML table, appended to `out` as rows arrive.
    std::unique_ptr<RowHandler> (*html)(const std::string& lang, std::string& out) = nullptr;
    // The cells of the workbook and of the CSV file, from kHeadRow on.
    std::unique_ptr<RowHandler> (*grid)(const std::string& lang, Grid& grid) = nullptr;
    // A source of rows of its own instead of `query`.
    Expected<std::unique_ptr<RowSource>> (*open)(const RunContext& ctx) = nullptr;
};

// The definition of a request's kind; any kind not known is the listing.
const Definition& FindDefinition(std::string_view kind);

// The report filter as the definition reads it.
models::FiltrosFluxo NarrowFilter(const Definition& def, models::FiltrosFluxo filtros);

// The names reports show for an entry without a box or a chart line, in lang.
repository::ReportLabels MissingNames(const std::string& lang);

// Runs the definition's query (its first row is read, so a failing query is
// known before any output is written).
Expected<std::unique_ptr<RowSource>> OpenRows(const Definition& def, const RunContext& ctx);

}  // namespace orlix::reports
