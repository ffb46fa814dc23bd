// Listing: the filtered entries one per line in movement-date order, with
// their status and a final total. Also the kind of any unknown request.
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

// Writes each report row straight out as it arrives, either as an HTML table row or as a grid row.
// Both renderers run behind GroupTotals without a grouping, so they see Begin, the rows and End
// with the sums. Begin also translates the two status words, and Row picks one of them by the
// entry's confirmado flag, so Begin has to come first. In HTML, End closes the table after a
// normal run, while the inherited Abort closes it after an error.
class ListagemHtml : public HtmlTable {
public:
    using HtmlTable::HtmlTable;

    // Nine columns: the total row's spans and the width given to NoRecordsRow must change together
    // with this list.
    void Begin() override {
        AppendTableHead(out_, {{Tx(lang_, "col_movement_date"), "width:85px;"},
                               {Tx(lang_, "col_document"), "width:95px;"},
                               {Tx(lang_, "col_history")},
                               {Tx(lang_, "col_cash_box"), "width:120px;"},
                               {Tx(lang_, "chart_of_accounts"), "width:140px;"},
                               {Tx(lang_, "col_entry"), "width:110px;", true},
                               {Tx(lang_, "col_exit"), "width:110px;", true},
                               {Tx(lang_, "col_due_date"), "width:85px;"},
                               {Tx(lang_, "col_status"), "width:70px;text-align:center;"}});
        // Looked up once rather than for every entry. These are HTML text already, which is why
        // Row appends them as they are.
        cleared_ = Tx(lang_, "cleared");
        open_ = Tx(lang_, "open");
    }

    void Row(const ReportRow& r) override {
        out_ += "<tr><td>";
        AppendDay(out_, lang_, r.datamovimento);
        out_ += "</td><td>";
        AppendEsc(out_, r.numerodocumento);
        out_ += "</td><td>";
        AppendEsc(out_, r.historico);
        out_ += "</td><td>";
        AppendEsc(out_, r.caixa);
        out_ += "</td><td>";
        AppendEsc(out_, r.plano);
        out_ += "</td><td class=\"num\" style=\"color:#166534;\">";
        AppendAmount(out_, lang_, r.entrada);
        out_ += "</td><td class=\"num\" style=\"color:#991b1b;\">";
        AppendAmount(out_, lang_, r.saida);
        out_ += "</td><td>";
        AppendDay(out_, lang_, r.dataocorrencia);
        // The colour and the word after it hang on the same flag: green with the cleared text,
        // amber with the open one.
        out_ += r.confirmado ? "</td><td style=\"text-align:center;color:#16a34a;font-weight:600;\">"
                             : "</td><td style=\"text-align:center;color:#d97706;font-weight:600;\">";
        out_ += r.confirmado ? cleared_ : open_;
        out_ += "</td></tr>\n";
    }

    // The total row fills the nine columns as a label over five, two amounts, and a last cell over
    // two that holds the balance.
    void End(const Sums& total, bool any) override {
        if (any) {
            out_ += "<tr class=\"grand-total-row\"><td colspan=\"5\" style=\"text-align:right;font-weight:bold;\">" +
                    Tx(lang_, "result_total") + ":</td>";
            AppendTotalAmounts(out_, lang_, total);
            out_ += "<td colspan=\"2\" style=\"text-align:right;font-weight:bold;\">" + Tx(lang_, "col_balance") +
                    ": " + Amount(lang_, total.Balance()) + "</td></tr>\n";
        } else {
            // With no entries, one notice across all nine columns takes the place of the totals,
            // and the table is still closed below.
            out_ += NoRecordsRow(lang_, 9);
        }
        out_ += "</tbody>\n</table>\n";
    }

private:
    std::string cleared_, open_;
};

// Holds the same nine columns as the HTML table, in the same order, but hands dates and amounts to
// the grid through its own typed calls instead of as formatted text.
class ListagemGrid : public GridRows {
public:
    using GridRows::GridRows;

    void Begin() override {
        Heads({"col_movement_date", "col_document", "col_history", "col_cash_box", "chart_of_accounts", "col_entry",
               "col_exit", "col_due_date", "col_status"});
        // Uses i18n::T rather than Tx because a grid cell takes plain text, not HTML.
        cleared_ = i18n::T(lang_, "cleared");
        open_ = i18n::T(lang_, "open");
    }
    void Row(const ReportRow& r) override {
        grid_.Date(row_, 0, r.datamovimento);
        grid_.Text(row_, 1, r.numerodocumento);
        grid_.Text(row_, 2, r.historico);
        grid_.Text(row_, 3, r.caixa);
        grid_.Text(row_, 4, r.plano);
        grid_.Amount(row_, 5, r.entrada);
        grid_.Amount(row_, 6, r.saida);
        grid_.Date(row_, 7, r.dataocorrencia);
        grid_.Text(row_, 8, r.confirmado ? cleared_ : open_);
        // Moves on after each entry, so End finds row_ just below the last one.
        ++row_;
    }
    // The label sits in column 4, right beside the entry and exit sums in 5 and 6. Unlike the
    // HTML, the grid gets no balance here.
    void End(const Sums& total, bool) override {
        grid_.Text(row_, 4, i18n::T(lang_, "result_total"));
        grid_.Amount(row_, 5, total.entrada);
        grid_.Amount(row_, 6, total.saida);
    }

private:
    std::string cleared_, open_;
};

}  // namespace

// Grouped is called without a grouping, so there are no subtotals, just the sums passed to End.
extern const Definition kListagem{
    .kind = "listagem",
    .titleKey = "report_listing_title",
    .errorPrefix = "Erro ao gerar listagem simples: ",
    .query = repository::ReportKind::Listagem,
    .html = [](const std::string& lang,
               std::string& out) { return Grouped(std::make_unique<ListagemHtml>(lang, out)); },
    .grid = [](const std::string& lang, Grid& grid) { return Grouped(std::make_unique<ListagemGrid>(lang, grid)); },
};

}  // namespace orlix::reports::kinds
