// Detailed: every entry, grouped by cash box and, inside a box, by
// chart-of-accounts line, with line, box and report totals. Only the
// current groups' sums are held.
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

// Groups change with the codes, never with the names: lines may share a
// description and a box may have an empty one.
class ByBoxAndLine : public Grouping {
public:
    int Levels() const override { return 2; }
    // Compares with the keys of the row before and then records the new ones, so it must see each
    // row exactly once and in order.
    int Breaks(const ReportRow& r) override {
        int level = 2;
        if (r.planoCodigo != plano_) level = 1;
        if (r.caixaCodigo != caixa_) level = 0;
        caixa_ = r.caixaCodigo, plano_ = r.planoCodigo;
        return level;
    }

private:
    // Starting values for the first row, whose answer GroupTotals does not use.
    int64_t caixa_ = -1, plano_ = -1;
};

// Decides whether a group gets a total row: one of the two sums has to be above zero.
bool AnyPositive(const Sums& s) { return s.entrada > core::Money() || s.saida > core::Money(); }

// Writes a five-column table in which groups are heading and total rows, not nested elements, so a
// group can end without a row of its own and the markup stays whole.
class AnaliticoHtml : public HtmlTable {
public:
    using HtmlTable::HtmlTable;

    void Begin() override {
        AppendTableHead(out_, {{Tx(lang_, "col_movement_date"), "width:100px;"},
                               {Tx(lang_, "col_document"), "width:120px;"},
                               {Tx(lang_, "col_history")},
                               {Tx(lang_, "col_entry"), "width:130px;", true},
                               {Tx(lang_, "col_exit"), "width:130px;", true}});
    }

    void Open(int level, const ReportRow& r) override {
        if (level == 0) {
            // Kept for the box's total row, because Close is given only the sums. A box without a
            // name shows its code.
            caixa_ = r.caixa.empty() ? std::to_string(r.caixaCodigo) : r.caixa;
            out_ += "<tr class=\"group-header-caixa\"><td colspan=\"5\"><i class=\"fa-solid fa-cash-register\"></i> " +
                    Tx(lang_, "col_cash_box") + ": " + Esc(caixa_) + "</td></tr>\n";
            return;
        }
        std::string label = PlanoLabel(r.mnemonico, r.plano);
        // Reached when the line has neither mnemonic nor description.
        if (label.empty()) label = std::to_string(r.planoCodigo);
        out_ += "<tr class=\"group-header-plano\"><td colspan=\"5\"><i class=\"fa-solid fa-folder\"></i> " +
                Tx(lang_, "chart_of_accounts") + ": " + Esc(label) + "</td></tr>\n";
    }

    void Row(const ReportRow& r) override {
        out_ += "<tr><td>" + Day(lang_, r.datamovimento) + "</td><td>" + Esc(r.numerodocumento) + "</td><td>" +
                Esc(r.historico) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#166534;\">" + Amount(lang_, r.entrada) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#991b1b;\">" + Amount(lang_, r.saida) + "</td></tr>\n";
    }

    void Close(int level, const Sums& sums) override {
        // Only the total row is left out; the group's entries are already written and still count
        // in the report total.
        if (!AnyPositive(sums)) return;
        if (level == 1) {
            out_ += "<tr class=\"subtotal-row\"><td colspan=\"3\" style=\"text-align:right;\">" +
                    Tx(lang_, "subtotal_plan") + "</td>";
            out_ += "<td class=\"num\" style=\"color:#166534;\">" + Amount(lang_, sums.entrada) + "</td>";
            out_ += "<td class=\"num\" style=\"color:#991b1b;\">" + Amount(lang_, sums.saida) + "</td></tr>\n";
            return;
        }
        // Level 0, the box. GroupTotals closes the line inside it first, so this row follows the
        // last line subtotal, and caixa_ still names the box being closed.
        out_ +=
            "<tr class=\"grand-total-row\" style=\"background:#e2e8f0;\"><td colspan=\"3\" "
            "style=\"text-align:right;\">" +
            Tx(lang_, "subtotal_account") + " (" + Esc(caixa_) + "):</td>";
        AppendTotalAmounts(out_, lang_, sums);
        out_ += "</tr>\n";
    }

    // With no rows, no group was opened and the head is followed by the single "no records" row.
    // The table is closed in both cases.
    void End(const Sums& total, bool any) override {
        if (any) {
            out_ +=
                "<tr class=\"grand-total-row\" style=\"font-size:14px;\"><td colspan=\"3\" "
                "style=\"text-align:right;\">" +
                Tx(lang_, "result_total") + ":</td>";
            AppendTotalAmounts(out_, lang_, total);
            out_ += "</tr>\n";
            // The balance is one figure in the last column, so its label spans four columns, where
            // the totals above span three and leave two for the amounts.
            out_ +=
                "<tr class=\"grand-total-row\" style=\"font-size:14px;\"><td colspan=\"4\" "
                "style=\"text-align:right;\">" +
                Tx(lang_, "period_balance") + ":</td>";
            out_ += "<td class=\"num\" style=\"font-weight:bold;\">" + Amount(lang_, total.Balance()) + "</td></tr>\n";
        } else {
            out_ += NoRecordsRow(lang_, 5);
        }
        out_ += "</tbody>\n</table>\n";
    }

private:
    std::string caixa_;
};

// The flat form: box and line are repeated in columns 0 and 1 of each row instead of standing in
// heading rows, so the data can be sorted and filtered.
class AnaliticoGrid : public GridRows {
public:
    using GridRows::GridRows;

    void Begin() override {
        // Seven dictionary keys in the column order that Row writes, 0 to 6; a column added to one
        // must be added to the other and to End.
        Heads({"col_cash_box", "chart_of_accounts", "col_movement_date", "col_document", "col_history", "col_entry",
               "col_exit"});
    }
    void Row(const ReportRow& r) override {
        // An empty box name leaves the cell empty; the code is not put in its place as on the
        // page.
        grid_.Text(row_, 0, r.caixa);
        grid_.Text(row_, 1, PlanoLabel(r.mnemonico, r.plano));
        grid_.Date(row_, 2, r.datamovimento);
        grid_.Text(row_, 3, r.numerodocumento);
        grid_.Text(row_, 4, r.historico);
        grid_.Amount(row_, 5, r.entrada);
        grid_.Amount(row_, 6, r.saida);
        ++row_;
    }
    // Row has already moved row_ past the last entry, so the total lands on the next free row. It
    // is written even when there are no entries.
    void End(const Sums& total, bool) override {
        grid_.Text(row_, 4, i18n::T(lang_, "result_total"));
        grid_.Amount(row_, 5, total.entrada);
        grid_.Amount(row_, 6, total.saida);
    }
};

}  // namespace

// A const object at namespace scope is private to its source file unless marked extern, and the
// kind table needs its address from another one.
extern const Definition kAnalitico{
    .kind = "analitico",
    .titleKey = "report_analytic_title",
    .errorPrefix = "Erro ao gerar relatório analítico: ",
    .query = repository::ReportKind::Analitico,
    .html =
        [](const std::string& lang, std::string& out) {
            return Grouped(std::make_unique<AnaliticoHtml>(lang, out), std::make_unique<ByBoxAndLine>());
        },
    .grid = [](const std::string& lang, Grid& grid) { return Grouped(std::make_unique<AnaliticoGrid>(lang, grid)); },
};

}  // namespace orlix::reports::kinds
