// Income statement: revenues and expenses per chart line and month, with
// section totals and each month's result. Every row is aggregated before
// the table is written, since its columns are the months found.
#include "internal/reports/kinds/kind_parts.h"

namespace orlix::reports::kinds {
namespace {

using core::Money;

// Renders the finished income statement twice over, as an HTML table and as a grid. Both renderers
// receive the whole DreData in a single Figures call. There each writes the income section, then
// the expense section, and Section hands back that block's month totals. Figures keeps those two
// vectors and subtracts them index by index for the result row, so both must follow the order of
// data.months. kDre puts either renderer behind a CollectDre, which is what takes the report rows.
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

// Only a negative amount turns red, so a month that breaks even shows green. The extra text goes
// into the style attribute unescaped and must be plain CSS from the caller.
std::string ResultCell(const std::string& lang, Money v, const char* extra) {
    return std::string("<td class=\"num\" style=\"font-weight:bold;color:") + (v.IsNegative() ? "#dc2626" : "#16a34a") +
           ";" + extra + "\">" + Amount(lang, v) + "</td>";
}

// Nothing is written before the end, so an error leaves nothing to close.
class DreHtml : public DreSink {
public:
    // Keeps a reference to out, so the caller's string has to outlive this object; lang is copied.
    DreHtml(const std::string& lang, std::string& out) : lang_(lang), out_(out) {}

    void Figures(const DreData& data) override {
        const auto& months = data.months;
        out_ += "<div class=\"scroll-x\">\n<table class=\"rep-table\">\n<thead><tr><th>" + Tx(lang_, "classification") +
                " / " + Tx(lang_, "chart_of_accounts") + "</th>";
        for (const auto& m : months) out_ += "<th class=\"num\" style=\"width:120px;\">" + Esc(MonthLabel(m)) + "</th>";
        out_ +=
            "<th class=\"num\" style=\"width:140px;\">" + Tx(lang_, "result_total") + "</th></tr></thead>\n<tbody>\n";
        // Section appends to out_ while it computes, so these two calls also fix the order of the
        // blocks on the page. Both must run before the result row, which needs their totals.
        const auto receitas = Section(data.receitas, months, kReceitas);
        const auto despesas = Section(data.despesas, months, kDespesas);
        out_ += "<tr class=\"grand-total-row\" style=\"background:#f8fafc;font-size:14px;\"><td><b>" +
                Tx(lang_, "pnl_result") + "</b></td>";
        // Incomes of 1000 and expenses of 1200 in month i give -200, shown in red.
        for (size_t i = 0; i < months.size(); ++i) out_ += ResultCell(lang_, receitas[i] - despesas[i], "");
        // The last cell takes the two sections' own totals instead of adding up the month results.
        out_ += ResultCell(lang_, data.receitas.Total() - data.despesas.Total(), "font-size:14px;");
        out_ += "</tr>\n</tbody>\n</table>\n</div>\n";
    }

private:
    // Writes a section and answers its month totals.
    std::vector<Money> Section(const DreSection& section, const std::vector<std::string>& months,
                               const SectionStyle& st) {
        // The heading spans the label column, the months and the total column: three months give a
        // colspan of 5.
        out_ += "<tr class=\"group-header-caixa\"><td colspan=\"" + std::to_string(months.size() + 2) +
                "\" style=\"background:" + st.headerBg + ";color:" + st.headerFg + ";\"><i class=\"fa-solid " +
                st.icon + "\"></i> " + Esc(UpperText(i18n::T(lang_, st.titleKey))) + "</td></tr>\n";
        for (const auto& line : section.lines) {
            out_ += "<tr><td>" + Esc(line.name) + "</td>";
            // Loops over the table's months rather than the line's own, so each cell stands under
            // its month's head.
            for (const auto& m : months) out_ += "<td class=\"num\">" + Amount(lang_, line.In(m)) + "</td>";
            out_ += "<td class=\"num\"><b>" + Amount(lang_, line.Total()) + "</b></td></tr>\n";
        }
        const auto totals = section.MonthTotals(months);
        out_ += std::string("<tr class=\"subtotal-row\" style=\"background:") + st.totalBg + ";color:" + st.totalFg +
                ";\"><td><b>" + Esc(i18n::T(lang_, "total_of", {{"title", i18n::T(lang_, st.titleKey)}})) + "</b></td>";
        // Writes one cell per total, so the row fits the heads only if MonthTotals answers one
        // amount per month.
        for (Money t : totals) out_ += "<td class=\"num\">" + Amount(lang_, t) + "</td>";
        out_ += "<td class=\"num\">" + Amount(lang_, section.Total()) + "</td></tr>\n";
        return totals;
    }

    std::string lang_;
    std::string& out_;
};

class DreGrid : public DreSink {
public:
    // The grid is held by reference and must outlive this object.
    DreGrid(const std::string& lang, Grid& grid) : lang_(lang), grid_(grid) {}

    void Figures(const DreData& data) override {
        const auto& months = data.months;
        // Column 0 holds the labels and month i sits in column i + 1, so with three months the
        // total goes to column 4.
        const int last = static_cast<int>(months.size()) + 1;
        grid_.Text(kHeadRow, 0, i18n::T(lang_, "classification") + " / " + i18n::T(lang_, "chart_of_accounts"));
        // The grid head takes the month text as it is stored, while the HTML head passes it
        // through MonthLabel.
        for (size_t i = 0; i < months.size(); ++i) grid_.Text(kHeadRow, static_cast<int>(i) + 1, months[i]);
        grid_.Text(kHeadRow, last, i18n::T(lang_, "result_total"));
        int row = kFirstDataRow;
        // Section advances row past all it wrote. With two income lines the title, the lines and
        // the total take four rows, and row comes back on the fifth, which the next step leaves
        // empty.
        const auto receitas = Section(row, data.receitas, months, "incomes");
        ++row;  // an empty row between the blocks
        const auto despesas = Section(row, data.despesas, months, "expenses");
        ++row;
        grid_.Text(row, 0, i18n::T(lang_, "pnl_result"));
        for (size_t i = 0; i < months.size(); ++i)
            grid_.Amount(row, static_cast<int>(i) + 1, receitas[i] - despesas[i]);
        grid_.Amount(row, last, data.receitas.Total() - data.despesas.Total());
    }

private:
    // row is both input and output: it enters on the title's row and leaves on the first free row
    // after the section total.
    std::vector<Money> Section(int& row, const DreSection& section, const std::vector<std::string>& months,
                               const char* titleKey) {
        const int last = static_cast<int>(months.size()) + 1;
        grid_.Text(row++, 0, UpperText(i18n::T(lang_, titleKey)));
        for (const auto& line : section.lines) {
            grid_.Text(row, 0, line.name);
            for (size_t i = 0; i < months.size(); ++i) grid_.Amount(row, static_cast<int>(i) + 1, line.In(months[i]));
            // The row advances with the last cell of the line, so the label and month cells must
            // be written before this.
            grid_.Amount(row++, last, line.Total());
        }
        const auto totals = section.MonthTotals(months);
        grid_.Text(row, 0, i18n::T(lang_, "total_of", {{"title", i18n::T(lang_, titleKey)}}));
        for (size_t i = 0; i < months.size(); ++i) grid_.Amount(row, static_cast<int>(i) + 1, totals[i]);
        grid_.Amount(row++, last, section.Total());
        return totals;
    }

    std::string lang_;
    Grid& grid_;
};

}  // namespace

// A const at namespace scope is local to its source file by default; extern lets other files refer
// to this definition.
extern const Definition kDre{
    .kind = "dre",
    .titleKey = "report_dre_title",
    .errorPrefix = "Erro ao gerar DRE: ",
    .query = repository::ReportKind::DRE,
    .html = [](const std::string& lang, std::string& out) -> std::unique_ptr<RowHandler> {
        // CollectDre takes ownership of the renderer, and the stated return type converts the
        // result to the RowHandler pointer.
        return std::make_unique<CollectDre>(std::make_unique<DreHtml>(lang, out));
    },
    .grid = [](const std::string& lang, Grid& grid) -> std::unique_ptr<RowHandler> {
        return std::make_unique<CollectDre>(std::make_unique<DreGrid>(lang, grid));
    },
};

}  // namespace orlix::reports::kinds
