// Income statement: revenues and expenses per chart line and month, with
// section totals and each month's result. Every row is aggregated before
// the table is written, since its columns are the months found.
#include "internal/i18n/i18n.h"
#include "internal/server/reports/report_figures.h"
#include "internal/server/reports/report_html.h"
#include "internal/server/reports/report_stream.h"

namespace orlix::server {
namespace {

using namespace report;

// Collects the rows in a DreCollector and writes the whole table in End, one column per month
// found. Section writes the revenues and then the expenses in the same layout, taking its colours,
// icon and title from a SectionStyle, and answers its month totals. End subtracts the two lists
// month by month for the result row, so both sections have to be written, over the same month
// list, before that row can be.
struct SectionStyle {
    const char* headerBg;
    const char* headerFg;
    const char* icon;
    const char* titleKey;
    const char* totalBg;
    const char* totalFg;
};

constexpr SectionStyle kReceitas{"#ecfdf5", "#065f46", "fa-arrow-trend-up", "incomes", "#dcfce7", "#166534"};
constexpr SectionStyle kDespesas{"#fef2f2", "#991b1b", "fa-arrow-trend-down", "expenses", "#fee2e2", "#991b1b"};

// A loss is red, while a result of exactly 0 counts as green. The extra text goes inside the style
// attribute, so it must be empty or complete CSS declarations.
std::string ResultCell(const std::string& lang, double v, const char* extra) {
    return std::string("<td class=\"num\" style=\"font-weight:bold;color:") + (v < 0 ? "#dc2626" : "#16a34a") + ";" +
           extra + "\">" + Money(lang, v) + "</td>";
}

class DreBody : public ReportBody {
public:
    explicit DreBody(std::string lang) : lang_(std::move(lang)) {}

    void Begin(std::string&) override {}
    void Abort(std::string&) override {}  // the table is only written at the end
    void Row(const repository::ReportRow& r, std::string&) override { collector_.Add(r); }

    void End(std::string& out) override {
        const DreData data = collector_.Finish();
        const auto& months = data.months;
        out += "<div class=\"scroll-x\">\n<table class=\"rep-table\">\n<thead><tr><th>" +
               Tx(lang_, "classification") + " / " + Tx(lang_, "chart_of_accounts") + "</th>";
        for (const auto& m : months) out += "<th class=\"num\" style=\"width:120px;\">" + Esc(MonthLabel(m)) + "</th>";
        out += "<th class=\"num\" style=\"width:140px;\">" + Tx(lang_, "result_total") + "</th></tr></thead>\n<tbody>\n";
        const auto receitas = Section(out, data.receitas, months, kReceitas);
        const auto despesas = Section(out, data.despesas, months, kDespesas);
        out += "<tr class=\"grand-total-row\" style=\"background:#f8fafc;font-size:14px;\"><td><b>" +
               Tx(lang_, "pnl_result") + "</b></td>";
        // Both lists are read by the month's position, which relies on MonthTotals giving one
        // value per month in the order of the list. With 5000 in and 3200 out in a month, its cell
        // shows 1800.
        for (size_t i = 0; i < months.size(); ++i) out += ResultCell(lang_, receitas[i] - despesas[i], "");
        // Taken from the sections' own totals, the same figures that end their subtotal rows.
        out += ResultCell(lang_, data.receitas.Total() - data.despesas.Total(), "font-size:14px;");
        out += "</tr>\n</tbody>\n</table>\n</div>\n";
    }

private:
    // Writes a section and answers its month totals.
    std::vector<double> Section(std::string& out, const DreSection& section, const std::vector<std::string>& months,
                                const SectionStyle& st) {
        // The header spans the name column, the months and the total column, so three months give
        // a colspan of 5. Upper-casing comes before escaping, so it works on the plain text and
        // not on HTML entities.
        out += "<tr class=\"group-header-caixa\"><td colspan=\"" + std::to_string(months.size() + 2) +
               "\" style=\"background:" + st.headerBg + ";color:" + st.headerFg + ";\"><i class=\"fa-solid " +
               st.icon + "\"></i> " + Esc(UpperText(i18n::T(lang_, st.titleKey))) + "</td></tr>\n";
        for (const auto& line : section.lines) {
            out += "<tr><td>" + Esc(line.name) + "</td>";
            for (const auto& m : months) {
                // A line has entries only for months in which it had rows. The lookup uses find
                // because the line is const here and operator[] would have to insert; a missing
                // month is written as 0, which keeps the later cells under their own heads.
                auto it = line.byMonth.find(m);
                out += "<td class=\"num\">" + Money(lang_, it == line.byMonth.end() ? 0 : it->second) + "</td>";
            }
            out += "<td class=\"num\"><b>" + Money(lang_, line.Total()) + "</b></td></tr>\n";
        }
        const auto totals = section.MonthTotals(months);
        // The section's title is translated first and put into the "total_of" text, and the
        // finished sentence is then escaped as a whole.
        out += std::string("<tr class=\"subtotal-row\" style=\"background:") + st.totalBg + ";color:" + st.totalFg +
               ";\"><td><b>" + Esc(i18n::T(lang_, "total_of", {{"title", i18n::T(lang_, st.titleKey)}})) +
               "</b></td>";
        for (double t : totals) out += "<td class=\"num\">" + Money(lang_, t) + "</td>";
        out += "<td class=\"num\">" + Money(lang_, section.Total()) + "</td></tr>\n";
        return totals;
    }

    std::string lang_;
    DreCollector collector_;
};

}  // namespace

void renderRelatorioDRE(Server& s, Response& res, const std::string& lang, const ReportFilter& rf) {
    StreamReport(s, res, lang, rf, {repository::ReportKind::DRE, "dre", "report_dre_title", "Erro ao gerar DRE: "},
                 std::make_unique<DreBody>(lang));
}

}  // namespace orlix::server
