// Future cash flow: the open entries by occurrence date as amounts to
// receive and to pay, with a subtotal per day and the projected totals.
#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Writes each entry as it is read and breaks the table by day. Row formats the date, and when the
// day changes it has DaySubtotal print and clear the sums of the day before; the report sums run
// on until End, which closes the last day and prints the projected totals and their balance. The
// rows must come in date order, or a day would be split into several subtotals.
class FuturoBody : public ReportBody {
public:
    explicit FuturoBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string& out) override {
        out += "<table class=\"rep-table\">\n<thead><tr>";
        out += "<th style=\"width:100px;\">" + Tx(lang_, "col_due_date") + "</th>";
        out += "<th style=\"width:140px;\">" + Tx(lang_, "col_cash_box") + "</th>";
        out += "<th style=\"width:150px;\">" + Tx(lang_, "chart_of_accounts") + "</th>";
        out += "<th>" + Tx(lang_, "col_history") + " / " + Tx(lang_, "col_document") + "</th>";
        out += "<th class=\"num\" style=\"width:130px;\">" + Tx(lang_, "to_receive") + "</th>";
        out += "<th class=\"num\" style=\"width:130px;\">" + Tx(lang_, "to_pay") + "</th>";
        out += "</tr></thead>\n<tbody>\n";
        // Kept for Row, which prints this word beside each document number; Begin therefore has to
        // run before the first row.
        documento_ = Tx(lang_, "col_document");
    }

    void Row(const repository::ReportRow& r, std::string& out) override {
        // Rows come in date order, so most share the previous row's date
        // text and need no formatting to know their day.
        if (r.dataocorrencia != lastDate_ || dia_.empty()) {
            lastDate_ = r.dataocorrencia;
            std::string key = i18n::FormatDate(lang_, r.dataocorrencia, false);
            // The formatted days are compared, not the raw texts, so two different texts that
            // format to the same day stay under one subtotal.
            if (key != dia_) {
                // The subtotal prints dia_, so it has to come before dia_ takes the new day. An
                // empty dia_ means that no day is open yet, as on the first row. For rows on days
                // 1, 1 and 2, day 1 closes just before the third row is written.
                if (!dia_.empty()) DaySubtotal(out);
                dia_ = std::move(key);
            }
        }
        out += "<tr><td>";
        AppendEsc(out, dia_);
        out += "</td><td>";
        AppendEsc(out, r.caixa);
        out += "</td><td>";
        AppendEsc(out, r.plano);
        out += "</td><td>";
        AppendEsc(out, r.historico);
        // The parentheses appear only with a number, so an entry without a document shows its
        // history text alone.
        if (!r.numerodocumento.empty()) {
            out += " (";
            out += documento_;
            out += ": ";
            AppendEsc(out, r.numerodocumento);
            out += ")";
        }
        out += "</td><td class=\"num\" style=\"color:#166534;\">";
        AppendMoney(out, lang_, r.entrada);
        out += "</td><td class=\"num\" style=\"color:#991b1b;\">";
        AppendMoney(out, lang_, r.saida);
        out += "</td></tr>\n";
        // Added after the day check, so the amounts count for this row's own day and not for the
        // one just closed.
        diaEntrada_ += r.entrada, diaSaida_ += r.saida;
        entradas_ += r.entrada, saidas_ += r.saida;
        any_ = true;
    }

    void End(std::string& out) override {
        if (any_) {
            // No later row closes the last day, so its subtotal is written here.
            DaySubtotal(out);
            out += "<tr class=\"grand-total-row\"><td colspan=\"4\" style=\"text-align:right;font-weight:bold;\">" +
                   Tx(lang_, "grand_total_projected") + " (" + Tx(lang_, "to_receive") + " / " + Tx(lang_, "to_pay") +
                   "):</td>";
            out += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Money(lang_, entradas_) + "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Money(lang_, saidas_) +
                   "</td></tr>\n";
            out += "<tr class=\"grand-total-row\"><td colspan=\"5\" style=\"text-align:right;font-weight:bold;\">" +
                   Tx(lang_, "period_balance") + ":</td>";
            // What is to be received less what is to be paid: 900 and 1200 give -300. The colspan
            // of 5 and this cell fill the six columns.
            out += "<td class=\"num\" style=\"font-weight:bold;\">" + Money(lang_, entradas_ - saidas_) +
                   "</td></tr>\n";
        } else {
            out += NoRecordsRow(lang_, 6);
        }
        out += "</tbody>\n</table>\n";
    }

private:
    void DaySubtotal(std::string& out) {
        // A day with 0 on both sides gets no subtotal row. The sums are cleared below in either
        // case, so that the next day starts from 0.
        if (diaEntrada_ != 0 || diaSaida_ != 0) {
            out += "<tr class=\"subtotal-row\"><td colspan=\"4\" style=\"text-align:right;\">" +
                   Esc(i18n::T(lang_, "subtotal_day", {{"date", dia_}})) + "</td>";
            out += "<td class=\"num\" style=\"color:#166534;\">" + Money(lang_, diaEntrada_) + "</td>";
            out += "<td class=\"num\" style=\"color:#991b1b;\">" + Money(lang_, diaSaida_) + "</td></tr>\n";
        }
        diaEntrada_ = diaSaida_ = 0;
    }

    std::string lang_, documento_, dia_, lastDate_;
    double diaEntrada_ = 0, diaSaida_ = 0, entradas_ = 0, saidas_ = 0;
    bool any_ = false;
};

}  // namespace

void renderRelatorioFluxoFuturo(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    // Only what is still to be received or paid, whatever the request asked.
    ReportFilter open = rf;
    // The caller's filter is const and keeps its own status; only this copy is changed, and it is
    // the copy that goes to StreamReport.
    open.Filtros.Situacao = "abertos";
    StreamReport(s, res, lang, open,
                 {repository::ReportKind::FluxoFuturo, "fluxo_futuro", "report_future_title",
                  "Erro ao gerar fluxo futuro: "},
                 std::make_unique<FuturoBody>(lang));
}

}  // namespace orlix::server
