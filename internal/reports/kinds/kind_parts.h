#pragma once
// What the definitions in this folder share: the chain builders and the
// pieces of their HTML tables and grids.
#include <initializer_list>
#include <memory>
#include <string>

#include "internal/i18n/i18n.h"
#include "internal/reports/definition.h"
#include "internal/reports/figures.h"
#include "internal/reports/grouping.h"
#include "internal/reports/html_text.h"

namespace orlix::reports::kinds {

// Grouping and totals, then the renderer.
inline std::unique_ptr<RowHandler> Grouped(std::unique_ptr<GroupedSink> sink,
                                           std::unique_ptr<Grouping> grouping = std::make_unique<NoGrouping>()) {
    return std::make_unique<GroupTotals>(std::move(grouping), std::move(sink));
}

// An HTML table whose rows stop on an error: closed without totals.
class HtmlTable : public GroupedSink {
public:
    HtmlTable(const std::string& lang, std::string& out) : lang_(lang), out_(out) {}
    void Abort() override { out_ += "</tbody>\n</table>\n"; }

protected:
    std::string lang_;
    std::string& out_;
};

// A grid renderer of plain rows: the heads, one grid row per report row,
// the totals below them.
class GridRows : public GroupedSink {
public:
    GridRows(const std::string& lang, Grid& grid) : lang_(lang), grid_(grid) {}

protected:
    void Heads(std::initializer_list<const char*> keys) {
        int col = 0;
        for (const char* key : keys) grid_.Text(kHeadRow, col++, i18n::T(lang_, key));
    }

    std::string lang_;
    Grid& grid_;
    int row_ = kFirstDataRow;
};

}  // namespace orlix::reports::kinds
