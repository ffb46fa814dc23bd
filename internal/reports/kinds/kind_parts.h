#pragma once
// What the definitions in this folder share: the chain builders and the
// pieces of their HTML tables and grids.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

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

// A column head of a report table: its text (already HTML), its style, and
// whether the column holds amounts (right-aligned).
struct Head {
    std::string text;
    std::string_view style = "";
    bool amount = false;
};

// A report table's opening, heads included, up to its first body row.
inline void AppendTableHead(std::string& out, std::initializer_list<Head> heads) {
    out += "<table class=\"rep-table\">\n<thead><tr>";
    for (const Head& h : heads) {
        out += "<th";
        if (h.amount) out += " class=\"num\"";
        if (!h.style.empty()) {
            out += " style=\"";
            out += h.style;
            out += '"';
        }
        out += '>';
        out += h.text;
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
}

// The entry and exit cells of a total row: green and red, in bold.
inline void AppendTotalAmounts(std::string& out, const std::string& lang, const Sums& sums) {
    out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Amount(lang, sums.entrada) + "</td>";
    out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Amount(lang, sums.saida) + "</td>";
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
