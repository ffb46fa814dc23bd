// Summary: one line per chart-of-accounts line with its entries, exits and
// balance.
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

// Prints rows that already arrive as one per chart line, in HTML or in a grid, without adding any
// of them together. The balance of a line is worked out here from its entries and exits, while the
// sums in the last row come from GroupTotals through End. Both renderers use the same four columns
// and the same PlanoLabel text.
class SinteticoHtml : public HtmlTable {
public:
    using HtmlTable::HtmlTable;

    void Begin() override {
        AppendTableHead(out_, {{Tx(lang_, "chart_of_accounts")},
                               {Tx(lang_, "col_entry"), "width:150px;", true},
                               {Tx(lang_, "col_exit"), "width:150px;", true},
                               {Tx(lang_, "col_balance"), "width:150px;", true}});
    }

    // Takes the balance as entries minus exits and does not read the row's saldo field: 500 in and
    // 800 out show as -300.
    void Row(const ReportRow& r) override {
        out_ += "<tr><td><b>" + Esc(PlanoLabel(r.mnemonico, r.plano)) + "</b></td>";
        out_ += "<td class=\"num\" style=\"color:#166534;\">" + Amount(lang_, r.entrada) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#991b1b;\">" + Amount(lang_, r.saida) + "</td>";
        out_ += "<td class=\"num\" style=\"font-weight:600;\">" + Amount(lang_, r.entrada - r.saida) + "</td></tr>\n";
    }

    void End(const Sums& total, bool any) override {
        if (any) {
            out_ += "<tr class=\"grand-total-row\"><td style=\"text-align:right;\"><b>" + Tx(lang_, "result_total") +
                    ":</b></td>";
            AppendTotalAmounts(out_, lang_, total);
            out_ += "<td class=\"num\" style=\"font-weight:bold;\">" + Amount(lang_, total.Balance()) + "</td></tr>\n";
        } else {
            // The 4 matches the heads in Begin, so the notice spans the whole table.
            out_ += NoRecordsRow(lang_, 4);
        }
        out_ += "</tbody>\n</table>\n";
    }
};

class SinteticoGrid : public GridRows {
public:
    using GridRows::GridRows;

    void Begin() override { Heads({"chart_of_accounts", "col_entry", "col_exit", "col_balance"}); }
    // Writes the same label and the same subtraction as the HTML row, so a change to either
    // belongs in both.
    void Row(const ReportRow& r) override {
        grid_.Text(row_, 0, PlanoLabel(r.mnemonico, r.plano));
        grid_.Amount(row_, 1, r.entrada);
        grid_.Amount(row_, 2, r.saida);
        grid_.Amount(row_, 3, r.entrada - r.saida);
        ++row_;
    }
    // Runs even when no rows came, and then puts the totals on the first data row.
    void End(const Sums& total, bool) override {
        grid_.Text(row_, 0, i18n::T(lang_, "result_total"));
        grid_.Amount(row_, 1, total.entrada);
        grid_.Amount(row_, 2, total.saida);
        grid_.Amount(row_, 3, total.Balance());
    }
};

}  // namespace

// No grouping is passed, so the lines appear in the order the query gives them, with one total at
// the end.
extern const Definition kSintetico{
    .kind = "sintetico",
    .titleKey = "report_synthetic_title",
    .errorPrefix = "Erro ao gerar relatório sintético: ",
    .query = repository::ReportKind::Sintetico,
    .html = [](const std::string& lang,
               std::string& out) { return Grouped(std::make_unique<SinteticoHtml>(lang, out)); },
    .grid = [](const std::string& lang, Grid& grid) { return Grouped(std::make_unique<SinteticoGrid>(lang, grid)); },
};

}  // namespace orlix::reports::kinds
