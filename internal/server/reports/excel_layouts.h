#pragma once
// What each report kind writes into its workbook from row 5 on: the column
// heads, one row per query row, then the total rows. The fixed rows 1 to 3
// are the export's.
#include <memory>
#include <string>

#include "internal/repository/fluxo_report.h"
#include "internal/server/reports/excel_sheet.h"

namespace orlix::server::excel {

// Rows from 0: the heads go in row 4 (Excel's row 5), data from row 5.
inline constexpr int kHeadRow = 4;
inline constexpr int kFirstDataRow = 5;

class Layout {
public:
    virtual ~Layout() = default;
    virtual void Heads(Sheet& sheet) = 0;
    virtual void Row(const repository::ReportRow& row, Sheet& sheet) = 0;
    virtual void End(Sheet& sheet) = 0;
};

struct KindInfo {
    repository::ReportKind query;
    std::string titleKey;
    std::string errorPrefix;
};

// Any kind not named is the listing ("listagem", "excel", "").
KindInfo ExcelKind(const std::string& kind);
std::unique_ptr<Layout> MakeLayout(repository::ReportKind query, const std::string& lang);

}  // namespace orlix::server::excel
