// Future cash flow: the open entries by occurrence date as amounts to
// receive and to pay, with a subtotal per day and the projected totals.
#include "internal/i18n/format.h"
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

// Days as the reader's language shows them: entries stamped at different
// hours of one day fall in one group.
class ByDay : public Grouping {
public:
    // Takes the language by value and moves it in, so the grouping does not depend on the caller's
    // string.
    explicit ByDay(std::string lang) : lang_(std::move(lang)) {}
    int Levels() const override { return 1; }
    // Answers 0 when the row starts a new day and 1, the same as Levels(), when it stays in the
    // current one. Two entries of one day stamped 08:00 and 14:30 differ as text, so the second is
    // formatted, found equal to day_ and kept in the group.
    int Breaks(const ReportRow& r) override {
        // Rows come in date order, so most share the previous row's date
        // text and need no formatting to know their day.
        if (r.dataocorrencia == lastDate_ && !day_.empty()) return 1;
        // Stored even when the day turns out to be the same, so that a run of rows with this exact
        // text takes the shortcut above.
        lastDate_ = r.dataocorrencia;
        std::string day = i18n::FormatDate(lang_, r.dataocorrencia, false);
        if (day == day_) return 1;
        day_ = std::move(day);
        return 0;
    }

private:
    // lastDate_ is the raw text of the latest row formatted and day_ the day it shows as. Both
    // start empty, so the first row with a readable day opens a group.
    std::string lang_, lastDate_, day_;
};

// Relies on the calls coming as Open, its rows, then Close for each day: Open sets the day text
// that the other two print.
class FuturoHtml : public HtmlTable {
public:
    using HtmlTable::HtmlTable;

    // Sets up six columns, four of text and two of amounts. The colspans in Close and End and the
    // width given to NoRecordsRow depend on that count.
    void Begin() override {
        AppendTableHead(out_, {{Tx(lang_, "col_due_date"), "width:100px;"},
                               {Tx(lang_, "col_cash_box"), "width:140px;"},
                               {Tx(lang_, "chart_of_accounts"), "width:150px;"},
                               {Tx(lang_, "col_history") + " / " + Tx(lang_, "col_document")},
                               {Tx(lang_, "to_receive"), "width:130px;", true},
                               {Tx(lang_, "to_pay"), "width:130px;", true}});
        // Translated once for the whole table. Tx gives HTML text, so Row appends it without
        // escaping it again.
        documento_ = Tx(lang_, "col_document");
    }

    // Formats the day once per group. Close receives sums but no row, so it could not work out the
    // date itself.
    void Open(int, const ReportRow& r) override { day_ = i18n::FormatDate(lang_, r.dataocorrencia, false); }

    void Row(const ReportRow& r) override {
        out_ += "<tr><td>";
        AppendEsc(out_, day_);
        out_ += "</td><td>";
        AppendEsc(out_, r.caixa);
        out_ += "</td><td>";
        AppendEsc(out_, r.plano);
        out_ += "</td><td>";
        AppendEsc(out_, r.historico);
        // An entry without a document number shows its history alone, with no empty parentheses.
        if (!r.numerodocumento.empty()) {
            out_ += " (";
            out_ += documento_;
            out_ += ": ";
            AppendEsc(out_, r.numerodocumento);
            out_ += ")";
        }
        out_ += "</td><td class=\"num\" style=\"color:#166534;\">";
        AppendAmount(out_, lang_, r.entrada);
        out_ += "</td><td class=\"num\" style=\"color:#991b1b;\">";
        AppendAmount(out_, lang_, r.saida);
        out_ += "</td></tr>\n";
    }

    // Writes no subtotal for a day whose two sums are both zero. One nonzero side is enough to
    // keep the row.
    void Close(int, const Sums& day) override {
        if (day.entrada == core::Money() && day.saida == core::Money()) return;
        out_ += "<tr class=\"subtotal-row\"><td colspan=\"4\" style=\"text-align:right;\">" +
                Esc(i18n::T(lang_, "subtotal_day", {{"date", day_}})) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#166534;\">" + Amount(lang_, day.entrada) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#991b1b;\">" + Amount(lang_, day.saida) + "</td></tr>\n";
    }

    // The table is closed on both branches. When there were no rows, a single notice replaces the
    // totals.
    void End(const Sums& total, bool any) override {
        if (any) {
            out_ += "<tr class=\"grand-total-row\"><td colspan=\"4\" style=\"text-align:right;font-weight:bold;\">" +
                    Tx(lang_, "grand_total_projected") + " (" + Tx(lang_, "to_receive") + " / " + Tx(lang_, "to_pay") +
                    "):</td>";
            AppendTotalAmounts(out_, lang_, total);
            out_ += "</tr>\n";
            // The label spans five columns here, one more than in the row above, because the
            // balance is a single amount and fills the last column.
            out_ += "<tr class=\"grand-total-row\"><td colspan=\"5\" style=\"text-align:right;font-weight:bold;\">" +
                    Tx(lang_, "period_balance") + ":</td>";
            out_ += "<td class=\"num\" style=\"font-weight:bold;\">" + Amount(lang_, total.Balance()) + "</td></tr>\n";
        } else {
            out_ += NoRecordsRow(lang_, 6);
        }
        out_ += "</tbody>\n</table>\n";
    }

private:
    std::string documento_, day_;
};

// Leaves the day groups aside: each entry is one grid row, and the document number has a column of
// its own instead of being joined to the history.
class FuturoGrid : public GridRows {
public:
    using GridRows::GridRows;

    void Begin() override {
        // The position in this list is the column number, so Row and End must use the same order.
        Heads({"col_due_date", "col_cash_box", "chart_of_accounts", "col_document", "col_history", "to_receive",
               "to_pay"});
    }
    void Row(const ReportRow& r) override {
        grid_.Date(row_, 0, r.dataocorrencia);
        grid_.Text(row_, 1, r.caixa);
        grid_.Text(row_, 2, r.plano);
        grid_.Text(row_, 3, r.numerodocumento);
        grid_.Text(row_, 4, r.historico);
        grid_.Amount(row_, 5, r.entrada);
        grid_.Amount(row_, 6, r.saida);
        // Leaves row_ on the first free row, which is where End puts the totals.
        ++row_;
    }
    // Ignores the flag for whether rows came: with none, the totals land on the first data row.
    void End(const Sums& total, bool) override {
        grid_.Text(row_, 4, i18n::T(lang_, "grand_total_projected"));
        grid_.Amount(row_, 5, total.entrada);
        grid_.Amount(row_, 6, total.saida);
        grid_.Text(row_ + 1, 4, i18n::T(lang_, "period_balance"));
        grid_.Amount(row_ + 1, 5, total.Balance());
    }
};

}  // namespace

// openEntriesOnly is set here and not in the listing or the summary, as this report concerns
// amounts still to be received or paid.
extern const Definition kFluxoFuturo{
    .kind = "fluxo_futuro",
    .titleKey = "report_future_title",
    .errorPrefix = "Erro ao gerar fluxo futuro: ",
    .query = repository::ReportKind::FluxoFuturo,
    .openEntriesOnly = true,
    .html =
        [](const std::string& lang, std::string& out) {
            // The HTML gets day groups through ByDay; the grid below passes no grouping and falls
            // back to NoGrouping.
            return Grouped(std::make_unique<FuturoHtml>(lang, out), std::make_unique<ByDay>(lang));
        },
    .grid = [](const std::string& lang, Grid& grid) { return Grouped(std::make_unique<FuturoGrid>(lang, grid)); },
};

}  // namespace orlix::reports::kinds
