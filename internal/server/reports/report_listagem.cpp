// Listing report: the filtered entries one per line in movement-date order,
// with their status and a final total. Also the fallback for unknown kinds.
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Writes one table row per entry as it is read, in the order the query gives, with no grouping.
// Begin writes the nine heads and keeps the two status words, Row writes the cells in the order of
// those heads and adds to the running sums, and End prints the totals with their balance or, when
// no row came, the empty message. Only the two sums and a flag carry over from row to row.
class ListagemBody : public ReportBody {
public:
    explicit ListagemBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string& out) override {
        // The order here has to match the cells in Row, and the count has to match the colspans in
        // End. An empty style leaves the attribute out, so the history column gets no fixed width.
        const std::pair<const char*, const char*> heads[] = {
            {"col_movement_date", "width:85px;"}, {"col_document", "width:95px;"},
            {"col_history", ""},                  {"col_cash_box", "width:120px;"},
            {"chart_of_accounts", "width:140px;"}, {"col_entry", "width:110px;"},
            {"col_exit", "width:110px;"},          {"col_due_date", "width:85px;"},
            {"col_status", "width:70px;text-align:center;"}};
        out += "<table class=\"rep-table\">\n<thead><tr>";
        for (const auto& [key, style] : heads) {
            // The string_view makes this a comparison of text; two const char pointers would be
            // compared by address.
            bool num = std::string_view(key) == "col_entry" || std::string_view(key) == "col_exit";
            out += std::string("<th") + (num ? " class=\"num\"" : "") + (*style ? " style=\"" + std::string(style) + "\"" : "") +
                   ">" + Tx(lang_, key) + "</th>";
        }
        out += "</tr></thead>\n<tbody>\n";
        // Looked up once for the whole table, since each row prints one of the two. Begin must run
        // before Row, or the status cells would be empty.
        cleared_ = Tx(lang_, "cleared");
        open_ = Tx(lang_, "open");
    }

    void Row(const repository::ReportRow& r, std::string& out) override {
        out += "<tr><td>";
        AppendDay(out, lang_, r.datamovimento);
        out += "</td><td>";
        AppendEsc(out, r.numerodocumento);
        out += "</td><td>";
        AppendEsc(out, r.historico);
        out += "</td><td>";
        AppendEsc(out, r.caixa);
        out += "</td><td>";
        AppendEsc(out, r.plano);
        out += "</td><td class=\"num\" style=\"color:#166534;\">";
        AppendMoney(out, lang_, r.entrada);
        out += "</td><td class=\"num\" style=\"color:#991b1b;\">";
        AppendMoney(out, lang_, r.saida);
        out += "</td><td>";
        AppendDay(out, lang_, r.dataocorrencia);
        // Both choices also close the due date's cell, so they differ only in colour: green for a
        // cleared entry, amber for an open one.
        out += r.confirmado ? "</td><td style=\"text-align:center;color:#16a34a;font-weight:600;\">"
                            : "</td><td style=\"text-align:center;color:#d97706;font-weight:600;\">";
        out += r.confirmado ? cleared_ : open_;
        out += "</td></tr>\n";
        // Cleared and open entries count alike, so the final total covers each row shown, whatever
        // its status.
        entradas_ += r.entrada;
        saidas_ += r.saida;
        any_ = true;
    }

    void End(std::string& out) override {
        if (any_) {
            out += "<tr class=\"grand-total-row\"><td colspan=\"5\" style=\"text-align:right;font-weight:bold;\">" +
                   Tx(lang_, "result_total") + ":</td>";
            out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Money(lang_, entradas_) + "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, saidas_) + "</td>";
            // Entries less exits, so 1000 and 250 give 750. The label and the amount share one
            // cell under the due date and status heads, which fills the row: 5 + 1 + 1 + 2 = 9
            // columns.
            out += "<td colspan=\"2\" style=\"text-align:right;font-weight:bold;\">" + Tx(lang_, "col_balance") + ": " +
                   Money(lang_, entradas_ - saidas_) + "</td></tr>\n";
        } else {
            out += NoRecordsRow(lang_, 9);
        }
        out += "</tbody>\n</table>\n";
    }

private:
    std::string lang_, cleared_, open_;
    double entradas_ = 0, saidas_ = 0;
    bool any_ = false;
};

}  // namespace

void renderRelatorioListagem(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    StreamReport(s, res, lang, rf,
                 {repository::ReportKind::Listagem, "listagem", "report_listing_title",
                  "Erro ao gerar listagem simples: "},
                 std::make_unique<ListagemBody>(lang));
}

}  // namespace orlix::server
