// The workbook layouts of the income statement and the ABC curve, which
// must see every row before writing: the same figures as their pages.
#include "internal/i18n/i18n.h"
#include "internal/server/reports/excel_layouts.h"
#include "internal/server/reports/report_figures.h"
#include "internal/server/reports/report_html.h"

namespace orlix::server::excel {
namespace {

using i18n::T;

// Builds the income statement with months as columns. Row only feeds the collector; End finishes
// it and writes heads, both sections and the result.
class DreLayout : public Layout {
public:
    explicit DreLayout(std::string lang) : lang_(std::move(lang)) {}
    // The month columns are known only at the end.
    void Heads(Sheet&) override {}
    void Row(const repository::ReportRow& r, Sheet&) override { collector_.Add(r); }

    void End(Sheet& s) override {
        const auto data = collector_.Finish();
        const auto& months = data.months;
        // Column 0 holds the names and the months start at column 1, so three months put the total
        // in column 4.
        const int last = static_cast<int>(months.size()) + 1;
        s.Text(kHeadRow, 0, T(lang_, "classification") + " / " + T(lang_, "chart_of_accounts"));
        for (size_t i = 0; i < months.size(); ++i) s.Text(kHeadRow, static_cast<int>(i) + 1, months[i]);
        s.Text(kHeadRow, last, T(lang_, "result_total"));
        int row = kFirstDataRow;
        // Section moves row past what it wrote, so the blocks follow each other however many lines
        // they have. The month totals it returns are kept for the result line below.
        const auto receitas = Section(s, row, data.receitas, months, "incomes");
        ++row;  // an empty row between the blocks
        const auto despesas = Section(s, row, data.despesas, months, "expenses");
        ++row;
        s.Text(row, 0, T(lang_, "pnl_result"));
        // Both vectors come from the same months list, so index i is the same month in each: 900
        // of income and 650 of expenses give 250.
        for (size_t i = 0; i < months.size(); ++i) s.Number(row, static_cast<int>(i) + 1, receitas[i] - despesas[i]);
        s.Number(row, last, data.receitas.Total() - data.despesas.Total());
    }

private:
    // Writes a title, one row per line and a total row, and leaves row on the next free one.
    // Starting at row 5 with two lines, the title is in 5, the lines in 6 and 7, the total in 8,
    // and row ends at 9.
    std::vector<double> Section(Sheet& s, int& row, const report::DreSection& section,
                                const std::vector<std::string>& months, const char* titleKey) {
        const int last = static_cast<int>(months.size()) + 1;
        s.Text(row++, 0, report::UpperText(T(lang_, titleKey)));
        for (const auto& line : section.lines) {
            s.Text(row, 0, line.name);
            for (size_t i = 0; i < months.size(); ++i) {
                auto it = line.byMonth.find(months[i]);
                // A line with no entry for a month gets 0, so each month column is filled.
                s.Number(row, static_cast<int>(i) + 1, it == line.byMonth.end() ? 0 : it->second);
            }
            s.Number(row++, last, line.Total());
        }
        const auto totals = section.MonthTotals(months);
        s.Text(row, 0, T(lang_, "total_of", {{"title", T(lang_, titleKey)}}));
        for (size_t i = 0; i < months.size(); ++i) s.Number(row, static_cast<int>(i) + 1, totals[i]);
        s.Number(row++, last, section.Total());
        return totals;
    }

    std::string lang_;
    report::DreCollector collector_;
};

// The heads are fixed and can be written at once, but a share needs the grand total, so the rows
// wait in the collector until End.
class AbcLayout : public Layout {
public:
    explicit AbcLayout(std::string lang) : lang_(std::move(lang)) {}
    void Heads(Sheet& s) override {
        s.Text(kHeadRow, 0, "Pos.");
        s.Text(kHeadRow, 1, T(lang_, "chart_of_accounts") + " / " + T(lang_, "col_exit"));
        s.Text(kHeadRow, 2, T(lang_, "amount_spent"));
        s.Text(kHeadRow, 3, T(lang_, "pct_of_total"));
        s.Text(kHeadRow, 4, T(lang_, "pct_accumulated"));
        s.Text(kHeadRow, 5, T(lang_, "abc_class"));
    }
    void Row(const repository::ReportRow& r, Sheet&) override { collector_.Add(r); }
    void End(Sheet& s) override {
        const auto data = collector_.Finish();
        const std::string classLabel = T(lang_, "abc_class");
        int row = kFirstDataRow, n = 0;
        for (const auto& line : data.lines) {
            // The position is counted here, from the order in which the collector returns the
            // lines; nothing is sorted in this loop.
            s.Text(row, 0, "#" + std::to_string(++n));
            s.Text(row, 1, line.plano);
            s.Number(row, 2, line.valor);
            // Both percentages are written as formatted text, so a formula in the workbook does
            // not see them as numbers, unlike the amount in column 2.
            s.Text(row, 3, report::Percent(line.share));
            s.Text(row, 4, report::Percent(line.accumulated));
            s.Text(row, 5, classLabel + " " + line.klass);
            ++row;
        }
        // After the loop row is the first free one, so the total comes directly under the last
        // line, with its figure in the amount column.
        s.Text(row, 1, T(lang_, "total_expenses"));
        s.Number(row, 2, data.total);
    }

private:
    std::string lang_;
    report::AbcCollector collector_;
};

}  // namespace

// These two functions are the only way to the classes above, which are local to this file.
// excel_layouts.cpp repeats their declarations, so a changed signature must be changed there too.
std::unique_ptr<Layout> MakeDreLayout(const std::string& lang) { return std::make_unique<DreLayout>(lang); }
std::unique_ptr<Layout> MakeAbcLayout(const std::string& lang) { return std::make_unique<AbcLayout>(lang); }

}  // namespace orlix::server::excel
