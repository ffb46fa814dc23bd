// ABC curve: the chart lines ranked by money spent, with each line's share,
// the accumulated share and its class. The total is needed for the first
// share, so every row is read before the table is written.
#include "internal/server/reports/report_figures.h"
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Holds the rows back in an AbcCollector and writes the ranking in one pass at the end. Begin
// opens the table with its six heads, Row only feeds the collector, and End walks the finished
// lines in their order, gives each a position and a class badge, then adds the total row and
// closes the table. ClassColour picks the badge's background, with red for C and for any other
// letter.
const char* ClassColour(char klass) {
    switch (klass) {
        case 'A': return "#16a34a";
        case 'B': return "#d97706";
        default: return "#dc2626";
    }
}

class AbcBody : public ReportBody {
public:
    explicit AbcBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string& out) override {
        out += "<table class=\"rep-table\">\n<thead><tr>";
        out += "<th style=\"width:50px;text-align:center;\">Pos.</th>";
        out += "<th>" + Tx(lang_, "chart_of_accounts") + " / " + Tx(lang_, "col_exit") + "</th>";
        out += "<th class=\"num\" style=\"width:140px;\">" + Tx(lang_, "amount_spent") + "</th>";
        out += "<th class=\"num\" style=\"width:110px;\">" + Tx(lang_, "pct_of_total") + "</th>";
        out += "<th class=\"num\" style=\"width:110px;\">" + Tx(lang_, "pct_accumulated") + "</th>";
        out += "<th style=\"width:90px;text-align:center;\">" + Tx(lang_, "abc_class") + "</th>";
        out += "</tr></thead>\n<tbody>\n";
    }

    void Row(const repository::ReportRow& r, std::string&) override { collector_.Add(r); }

    // Finish supplies the shares and classes, so it has to come after the last Row. By the limits
    // given with AbcCollector, lines of 600, 300 and 100 make a total of 1000, accumulate to 60%,
    // 90% and 100%, and come out as A, B and C.
    void End(std::string& out) override {
        const AbcData data = collector_.Finish();
        const std::string classLabel = Tx(lang_, "abc_class");
        int n = 0;
        for (const auto& line : data.lines) {
            // Pre-increment numbers the first line #1 and leaves n as the count of lines written,
            // which decides below between the total row and the empty message.
            out += "<tr><td style=\"text-align:center;font-weight:bold;\">#" + std::to_string(++n) + "</td>";
            out += "<td><b>" + Esc(line.plano) + "</b></td>";
            out += "<td class=\"num\">" + Money(lang_, line.valor) + "</td>";
            out += "<td class=\"num\">" + Percent(line.share) + "</td>";
            out += "<td class=\"num\">" + Percent(line.accumulated) + "</td>";
            out += std::string("<td style=\"text-align:center;\"><span style=\"background:") + ClassColour(line.klass) +
                   ";color:#fff;font-weight:bold;font-size:11px;padding:2px 8px;border-radius:10px;\">" + classLabel +
                   " " + line.klass + "</span></td></tr>\n";
        }
        if (n > 0) {
            out += "<tr class=\"grand-total-row\"><td colspan=\"2\" style=\"text-align:right;font-weight:bold;\">" +
                   Tx(lang_, "total_expenses") + ":</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, data.total) + "</td>";
            // The shares are parts of this same total, so their sum is fixed text and does not
            // depend on how the lines were rounded. The two empty cells stand under the
            // accumulated and class heads: 2 + 1 + 1 + 1 + 1 = 6 columns.
            out += "<td class=\"num\" style=\"font-weight:bold;\">100.00%</td><td></td><td></td></tr>\n";
        } else {
            out += NoRecordsRow(lang_, 6);
        }
        out += "</tbody>\n</table>\n";
    }

private:
    std::string lang_;
    AbcCollector collector_;
};

}  // namespace

void renderRelatorioCurvaABC(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    StreamReport(s, res, lang, rf,
                 {repository::ReportKind::CurvaABC, "curva_abc", "report_abc_title", "Erro ao gerar curva ABC: "},
                 std::make_unique<AbcBody>(lang));
}

}  // namespace orlix::server
