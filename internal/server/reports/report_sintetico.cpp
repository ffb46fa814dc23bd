// Summary report: one line per chart-of-accounts line with its entries,
// exits and balance.
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Keeps only two sums and a flag between rows, because each query row is already a finished line.
// The sums are never reset, so one object serves one report: Begin once, Row for each row, then
// End.
class SinteticoBody : public ReportBody {
public:
    explicit SinteticoBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string& out) override {
        out += "<table class=\"rep-table\">\n<thead><tr><th>" + Tx(lang_, "chart_of_accounts") + "</th>";
        for (const char* key : {"col_entry", "col_exit", "col_balance"})
            out += "<th class=\"num\" style=\"width:150px;\">" + Tx(lang_, key) + "</th>";
        out += "</tr></thead>\n<tbody>\n";
    }

    // Writes the line at once and adds its amounts to the totals that End prints. Entries of 500
    // and exits of 200 give a balance of 300; a line with more exits than entries gets a negative
    // one.
    void Row(const repository::ReportRow& r, std::string& out) override {
        out += "<tr><td><b>" + Esc(PlanoLabel(r.mnemonico, r.plano)) + "</b></td>";
        out += "<td class=\"num\" style=\"color:#166534;\">" + Money(lang_, r.entrada) + "</td>";
        out += "<td class=\"num\" style=\"color:#991b1b;\">" + Money(lang_, r.saida) + "</td>";
        out += "<td class=\"num\" style=\"font-weight:600;\">" + Money(lang_, r.entrada - r.saida) + "</td></tr>\n";
        entradas_ += r.entrada;
        saidas_ += r.saida;
        any_ = true;
    }

    void End(std::string& out) override {
        if (any_) {
            out += "<tr class=\"grand-total-row\"><td style=\"text-align:right;\"><b>" + Tx(lang_, "result_total") +
                   ":</b></td>";
            out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Money(lang_, entradas_) + "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, saidas_) + "</td>";
            out += "<td class=\"num\" style=\"font-weight:bold;\">" + Money(lang_, entradas_ - saidas_) +
                   "</td></tr>\n";
        } else {
            // Without rows the table still gets a body line; the 4 matches the label column and
            // the three amount columns that Begin writes.
            out += NoRecordsRow(lang_, 4);
        }
        out += "</tbody>\n</table>\n";
    }

private:
    std::string lang_;
    double entradas_ = 0, saidas_ = 0;
    // Set by Row instead of being read off the sums: lines whose amounts are all zero still count
    // as records and get a total line.
    bool any_ = false;
};

}  // namespace

void renderRelatorioSintetico(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    StreamReport(s, res, lang, rf,
                 {repository::ReportKind::Sintetico, "sintetico", "report_synthetic_title",
                  "Erro ao gerar relatório sintético: "},
                 std::make_unique<SinteticoBody>(lang));
}

}  // namespace orlix::server
