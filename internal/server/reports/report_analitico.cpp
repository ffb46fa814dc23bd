// Detailed report: every entry, grouped by cash box and, inside a box, by
// chart-of-accounts line, with line, box and report totals. Only the
// current groups' sums are held.
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Streams the table with two nested group levels: Row compares each entry's codes with those of
// the open groups, closes what has ended, opens what begins and then writes the entry. Three Sums
// run side by side, for the line, the box and the whole report; LineSubtotal and BoxSubtotal print
// and clear the first two, while the third lasts until End. The rows have to arrive sorted by box
// and then by line, since a group that came back later would get a second header and subtotal.
struct Sums {
    double entrada = 0, saida = 0;
    void Add(double e, double s) { entrada += e, saida += s; }
    // A group with 0 in and 0 out answers false and gets no subtotal row, while 0 in and 50 out is
    // enough for one.
    bool AnyPositive() const { return entrada > 0 || saida > 0; }
};

class AnaliticoBody : public ReportBody {
public:
    explicit AnaliticoBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string& out) override {
        out += "<table class=\"rep-table\">\n<thead><tr>";
        out += "<th style=\"width:100px;\">" + Tx(lang_, "col_movement_date") + "</th>";
        out += "<th style=\"width:120px;\">" + Tx(lang_, "col_document") + "</th>";
        out += "<th>" + Tx(lang_, "col_history") + "</th>";
        out += "<th class=\"num\" style=\"width:130px;\">" + Tx(lang_, "col_entry") + "</th>";
        out += "<th class=\"num\" style=\"width:130px;\">" + Tx(lang_, "col_exit") + "</th>";
        out += "</tr></thead>\n<tbody>\n";
    }

    // Groups change with the codes, never with the names: lines may share a
    // description and a box may have an empty one.
    void Row(const repository::ReportRow& r, std::string& out) override {
        // While any_ is false no group is open: the first row then opens a box whatever its code,
        // and prints no subtotals for groups that never existed.
        if (!any_ || r.caixaCodigo != caixaCodigo_) {
            if (any_) {
                // The inner group closes first, and both close before caixa_ changes below,
                // because BoxSubtotal prints the name of the box that is ending.
                LineSubtotal(out);
                BoxSubtotal(out);
            }
            caixaCodigo_ = r.caixaCodigo;
            // A box without a name goes by its code, so box 7 reads "7" in its header and again in
            // its subtotal.
            caixa_ = r.caixa.empty() ? std::to_string(r.caixaCodigo) : r.caixa;
            out += "<tr class=\"group-header-caixa\"><td colspan=\"5\"><i class=\"fa-solid fa-cash-register\"></i> " +
                   Tx(lang_, "col_cash_box") + ": " + Esc(caixa_) + "</td></tr>\n";
            // A new box opens its own line group even when the line code equals the last one of
            // the box before; otherwise its first entries would stand without a line header.
            PlanoHeader(r, out);
        } else if (r.planoCodigo != planoCodigo_) {
            LineSubtotal(out);
            PlanoHeader(r, out);
        }
        out += "<tr><td>" + Day(lang_, r.datamovimento) + "</td><td>" + Esc(r.numerodocumento) + "</td><td>" +
               Esc(r.historico) + "</td>";
        out += "<td class=\"num\" style=\"color:#166534;\">" + Money(lang_, r.entrada) + "</td>";
        out += "<td class=\"num\" style=\"color:#991b1b;\">" + Money(lang_, r.saida) + "</td></tr>\n";
        // Adding after the group checks keeps this entry out of the subtotals they have just
        // printed. An exit of 50 raises the line, the box and the report by 50 each.
        linha_.Add(r.entrada, r.saida);
        caixaSoma_.Add(r.entrada, r.saida);
        total_.Add(r.entrada, r.saida);
        any_ = true;
    }

    void End(std::string& out) override {
        if (any_) {
            // The last line and box have no following row to close them, so they are closed here,
            // in the same order as in Row and ahead of the report total.
            LineSubtotal(out);
            BoxSubtotal(out);
            out += "<tr class=\"grand-total-row\" style=\"font-size:14px;\"><td colspan=\"3\" "
                   "style=\"text-align:right;\">" +
                   Tx(lang_, "result_total") + ":</td>";
            out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Money(lang_, total_.entrada) +
                   "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, total_.saida) +
                   "</td></tr>\n";
            out += "<tr class=\"grand-total-row\" style=\"font-size:14px;\"><td colspan=\"4\" "
                   "style=\"text-align:right;\">" +
                   Tx(lang_, "period_balance") + ":</td>";
            out += "<td class=\"num\" style=\"font-weight:bold;\">" + Money(lang_, total_.entrada - total_.saida) +
                   "</td></tr>\n";
        } else {
            out += NoRecordsRow(lang_, 5);
        }
        out += "</tbody>\n</table>\n";
    }

private:
    // Sets the line code that Row compares with, so each opening of a line group has to go through
    // here. The code itself is the label when PlanoLabel gives none.
    void PlanoHeader(const repository::ReportRow& r, std::string& out) {
        planoCodigo_ = r.planoCodigo;
        std::string label = PlanoLabel(r.mnemonico, r.plano);
        if (label.empty()) label = std::to_string(r.planoCodigo);
        out += "<tr class=\"group-header-plano\"><td colspan=\"5\"><i class=\"fa-solid fa-folder\"></i> " +
               Tx(lang_, "chart_of_accounts") + ": " + Esc(label) + "</td></tr>\n";
    }

    void LineSubtotal(std::string& out) {
        if (linha_.AnyPositive()) {
            out += "<tr class=\"subtotal-row\"><td colspan=\"3\" style=\"text-align:right;\">" +
                   Tx(lang_, "subtotal_plan") + "</td>";
            out += "<td class=\"num\" style=\"color:#166534;\">" + Money(lang_, linha_.entrada) + "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;\">" + Money(lang_, linha_.saida) + "</td></tr>\n";
        }
        // Cleared even when no subtotal was printed, so that the next line starts from 0.
        // BoxSubtotal does the same for the box.
        linha_ = {};
    }

    void BoxSubtotal(std::string& out) {
        if (caixaSoma_.AnyPositive()) {
            out += "<tr class=\"grand-total-row\" style=\"background:#e2e8f0;\"><td colspan=\"3\" "
                   "style=\"text-align:right;\">" +
                   Tx(lang_, "subtotal_account") + " (" + Esc(caixa_) + "):</td>";
            out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Money(lang_, caixaSoma_.entrada) +
                   "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, caixaSoma_.saida) +
                   "</td></tr>\n";
        }
        caixaSoma_ = {};
    }

    std::string lang_;
    std::string caixa_;
    int64_t caixaCodigo_ = -1, planoCodigo_ = -1;
    Sums linha_, caixaSoma_, total_;
    bool any_ = false;
};

}  // namespace

// Each call builds a new body, so sums and group codes start afresh for each report.
void renderRelatorioAnalitico(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    StreamReport(s, res, lang, rf,
                 {repository::ReportKind::Analitico, "analitico", "report_analytic_title",
                  "Erro ao gerar relatório analítico: "},
                 std::make_unique<AnaliticoBody>(lang));
}

}  // namespace orlix::server
