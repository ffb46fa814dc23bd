// ABC curve: the chart lines ranked by money spent, with each line's share,
// the accumulated share and its class. The total is needed for the first
// share, so every row is read before the table is written.
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

// Green for A, amber for B, and red for C or any other letter.
const char* ClassColour(char klass) {
    switch (klass) {
        case 'A': return "#16a34a";
        case 'B': return "#d97706";
        default: return "#dc2626";
    }
}

// Prints figures that are already worked out: CollectAbc gathers the rows and hands over the
// finished lines, so nothing is ranked or summed here. Begin opens the table, and either Figures
// or Abort closes it.
class AbcHtml : public AbcSink {
public:
    // The language is copied but the output is held by reference, so the string must outlive the
    // handler.
    AbcHtml(const std::string& lang, std::string& out) : lang_(lang), out_(out) {}

    void Begin() override {
        AppendTableHead(out_, {{"Pos.", "width:50px;text-align:center;"},
                               {Tx(lang_, "chart_of_accounts") + " / " + Tx(lang_, "col_exit")},
                               {Tx(lang_, "amount_spent"), "width:140px;", true},
                               {Tx(lang_, "pct_of_total"), "width:110px;", true},
                               {Tx(lang_, "pct_accumulated"), "width:110px;", true},
                               {Tx(lang_, "abc_class"), "width:90px;text-align:center;"}});
    }

    void Figures(const AbcData& data) override {
        const std::string classLabel = Tx(lang_, "abc_class");
        int n = 0;
        // Lines are printed in the order received, and the position is a plain count, so two lines
        // with equal amounts still get different numbers.
        for (const auto& line : data.lines) {
            out_ += "<tr><td style=\"text-align:center;font-weight:bold;\">#" + std::to_string(++n) + "</td>";
            out_ += "<td><b>" + Esc(line.plano) + "</b></td>";
            out_ += "<td class=\"num\">" + Amount(lang_, line.valor) + "</td>";
            out_ += "<td class=\"num\">" + Percent(line.share) + "</td>";
            out_ += "<td class=\"num\">" + Percent(line.accumulated) + "</td>";
            // The leading std::string is needed because two C strings cannot be joined with "+".
            out_ += std::string("<td style=\"text-align:center;\"><span style=\"background:") +
                    ClassColour(line.klass) +
                    ";color:#fff;font-weight:bold;font-size:11px;padding:2px 8px;border-radius:10px;\">" + classLabel +
                    " " + line.klass + "</span></td></tr>\n";
        }
        // n now holds the number of lines, so zero means there was nothing to rank.
        if (n > 0) {
            out_ += "<tr class=\"grand-total-row\"><td colspan=\"2\" style=\"text-align:right;font-weight:bold;\">" +
                    Tx(lang_, "total_expenses") + ":</td>";
            out_ +=
                "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Amount(lang_, data.total) + "</td>";
            // The whole is 100% by definition, so it is written as fixed text and does not depend
            // on how the lines' shares were rounded.
            out_ += "<td class=\"num\" style=\"font-weight:bold;\">100.00%</td><td></td><td></td></tr>\n";
        } else {
            out_ += NoRecordsRow(lang_, 6);
        }
        out_ += "</tbody>\n</table>\n";
    }

    // Leaves the page well formed when the report stops before its figures: the rows are missing,
    // but the table opened by Begin is closed.
    void Abort() override { out_ += "</tbody>\n</table>\n"; }

private:
    std::string lang_;
    std::string& out_;
};

// The same six columns for the workbook and the CSV file. Texts go in unescaped, because these
// cells are not HTML.
class AbcGrid : public AbcSink {
public:
    AbcGrid(const std::string& lang, Grid& grid) : lang_(lang), grid_(grid) {}

    void Begin() override {
        grid_.Text(kHeadRow, 0, "Pos.");
        grid_.Text(kHeadRow, 1, i18n::T(lang_, "chart_of_accounts") + " / " + i18n::T(lang_, "col_exit"));
        grid_.Text(kHeadRow, 2, i18n::T(lang_, "amount_spent"));
        grid_.Text(kHeadRow, 3, i18n::T(lang_, "pct_of_total"));
        grid_.Text(kHeadRow, 4, i18n::T(lang_, "pct_accumulated"));
        grid_.Text(kHeadRow, 5, i18n::T(lang_, "abc_class"));
    }

    void Figures(const AbcData& data) override {
        const std::string classLabel = i18n::T(lang_, "abc_class");
        // Three lines fill rows 5, 6 and 7, and the total goes in row 8. With no lines, the total
        // stands in row 5, directly under the heads.
        int row = kFirstDataRow, n = 0;
        for (const auto& line : data.lines) {
            grid_.Text(row, 0, "#" + std::to_string(++n));
            grid_.Text(row, 1, line.plano);
            grid_.Amount(row, 2, line.valor);
            // The shares are written as text in the form the page shows, not as numbers; only the
            // amounts go in as Money.
            grid_.Text(row, 3, Percent(line.share));
            grid_.Text(row, 4, Percent(line.accumulated));
            grid_.Text(row, 5, classLabel + " " + line.klass);
            ++row;
        }
        grid_.Text(row, 1, i18n::T(lang_, "total_expenses"));
        grid_.Amount(row, 2, data.total);
    }

private:
    std::string lang_;
    Grid& grid_;
};

}  // namespace

// Both forms put the same CollectAbc in front of their own sink, so page and grid show the same
// figures. The lambdas name their return type to yield the base pointer instead of one to
// CollectAbc.
extern const Definition kCurvaAbc{
    .kind = "curva_abc",
    .titleKey = "report_abc_title",
    .errorPrefix = "Erro ao gerar curva ABC: ",
    .query = repository::ReportKind::CurvaABC,
    .html = [](const std::string& lang, std::string& out) -> std::unique_ptr<RowHandler> {
        return std::make_unique<CollectAbc>(std::make_unique<AbcHtml>(lang, out));
    },
    .grid = [](const std::string& lang, Grid& grid) -> std::unique_ptr<RowHandler> {
        return std::make_unique<CollectAbc>(std::make_unique<AbcGrid>(lang, grid));
    },
};

}  // namespace orlix::reports::kinds
