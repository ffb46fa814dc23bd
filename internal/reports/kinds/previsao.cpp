// Balance forecast: the repository's day-by-day projection as a report. Its
// rows are the opening balance, the overdue open entries (already counted on
// today) and one row per day with entries, exits and the projected balance;
// the first day anything is short is named under the totals: the total below
// zero, or a cash box below the minimum the user set for it.
#include <optional>
#include <vector>

#include "internal/i18n/format.h"
#include "internal/reports/kinds/kind_parts.h"
#include "internal/repository/fluxo_repository.h"

namespace orlix::reports::kinds {
namespace {

// What a row is, in ReportRow::tipo: the rows are not entries, so the chart
// line's type is free to say it.
constexpr std::string_view kOpeningRow = "S";
// Day rows carry no mark at all: their tipo stays empty, and ForecastTotals tells them apart by
// that.
constexpr std::string_view kOverdueRow = "A";
// After the days, when a box falls below its minimum before (not on) the day
// the total falls below zero: the box's name, the day and its own balance.
constexpr std::string_view kBelowMinimumRow = "M";

// Feeds rows that were all built beforehand through the same interface as rows read one at a time.
class ForecastRows : public RowSource {
public:
    explicit ForecastRows(std::vector<ReportRow> rows) : rows_(std::move(rows)) {}
    // Moves each row out of the vector, so the source can be read through just once. Past the end
    // it answers false and leaves row untouched.
    bool Next(ReportRow& row) override {
        if (next_ >= rows_.size()) return false;
        row = std::move(rows_[next_++]);
        return true;
    }
    // Nothing can fail at this stage: an error from the forecast has already been returned by
    // OpenForecast, before this source exists.
    const Error* Failure() const override { return nullptr; }

private:
    std::vector<ReportRow> rows_;
    size_t next_ = 0;
};

// Turns the forecast into report rows in a fixed order: opening balance, overdue entries if there
// are any, the days, then the below-minimum row if there is one. The renderers write rows as they
// come, so this order is the order on the page.
Expected<std::unique_ptr<RowSource>> OpenForecast(const RunContext& ctx) {
    // TRY returns the repository's error to the caller at once, before any row is built.
    const auto forecast = TRY(ctx.repo.ForecastFor(ctx.user, static_cast<int>(ctx.filtros.HorizonteDias), ctx.filtros));
    const auto& f = forecast.total;
    std::vector<ReportRow> rows;
    rows.reserve(f.dias.size() + 2);
    ReportRow opening;
    opening.tipo = kOpeningRow;
    opening.historico = i18n::T(ctx.lang, "forecast_opening");
    opening.saldo = f.saldoInicial;
    rows.push_back(std::move(opening));
    // With nothing overdue the row is left out altogether instead of showing zeros.
    if (f.atrasados > 0) {
        ReportRow overdue;
        overdue.tipo = kOverdueRow;
        overdue.historico = i18n::T(ctx.lang, "forecast_overdue", {{"n", std::to_string(f.atrasados)}});
        // Shown for information: if 200 overdue is part of today's 500, the total must say 500,
        // not 700. The row's mark keeps it out of the sums.
        overdue.entrada = f.atrasadosEntradas;
        overdue.saida = f.atrasadosSaidas;
        rows.push_back(std::move(overdue));
    }
    // tipo is left empty, so these rows are the ones that get summed and checked for a negative
    // balance.
    for (const auto& d : f.dias) {
        ReportRow day;
        day.dataocorrencia = core::IsoDay(d.day);
        day.entrada = d.entradas;
        day.saida = d.saidas;
        day.saldo = d.saldo;
        rows.push_back(std::move(day));
    }
    // An alert without a cash box concerns the overall total. It needs no row of its own, because
    // ForecastTotals finds that day from the day rows.
    if (forecast.primeiroAlerta && forecast.primeiroAlerta->caixa) {
        const auto& alert = *forecast.primeiroAlerta;
        ReportRow below;
        below.tipo = kBelowMinimumRow;
        // The row borrows entry fields: historico carries the box's name and saldo that box's
        // balance, not the total's.
        below.historico = alert.caixa->descricao;
        below.dataocorrencia = core::IsoDay(alert.dia.day);
        below.saldo = alert.dia.saldo;
        rows.push_back(std::move(below));
    }
    // The pointer is converted to the RowSource type first, so that the Expected is built from
    // exactly the type it holds.
    return std::unique_ptr<RowSource>(std::make_unique<ForecastRows>(std::move(rows)));
}

// The figures every format ends with: the days' sums, the last balance and
// the first day below zero (the forecast's own, carried by the rows).
class ForecastTotals : public RowHandler {
public:
    // Sorts the rows by mark. The below-minimum row is kept for the closing sentence and not
    // drawn, other marked rows go to RowOf, and unmarked ones are days, which are added up before
    // DayOf draws them.
    void Row(const ReportRow& r) override {
        if (r.tipo == kBelowMinimumRow) {
            // Copies the row, since r is only a reference and the sentence is written later, in
            // End.
            belowMinimum_ = r;
            return;
        }
        // Leaves before the sums, so the opening and overdue rows change neither the totals nor
        // the last balance.
        if (!r.tipo.empty()) return RowOf(r);
        sums_.Add(r);
        last_ = r.saldo;
        // The empty test holds on to the first negative day: balances of 100, -50 and -80 keep the
        // second day and -50.
        if (negativeDay_.empty() && r.saldo.IsNegative()) {
            negativeDay_ = r.dataocorrencia;
            negative_ = r.saldo;
        }
        DayOf(r);
    }

protected:
    virtual void RowOf(const ReportRow& r) = 0;
    virtual void DayOf(const ReportRow& r) = 0;
    // A box below its minimum comes first, then the case of no negative day, then the first
    // negative day with its balance. The result is plain text, so the HTML renderer has to escape
    // it.
    std::string NegativeSentence(const std::string& lang) const {
        if (belowMinimum_)
            return i18n::T(lang, "forecast_below_minimum",
                           {{"box", belowMinimum_->historico},
                            {"date", i18n::FormatDate(lang, belowMinimum_->dataocorrencia, false)},
                            {"amount", Amount(lang, belowMinimum_->saldo)}});
        if (negativeDay_.empty()) return i18n::T(lang, "forecast_no_negative");
        return i18n::T(lang, "forecast_negative",
                       {{"date", i18n::FormatDate(lang, negativeDay_, false)}, {"amount", Amount(lang, negative_)}});
    }

    Sums sums_;
    // last_ is the balance of the latest day seen. negative_ has a meaning only once negativeDay_
    // is filled.
    core::Money last_, negative_;
    std::string negativeDay_;
    std::optional<ReportRow> belowMinimum_;
};

// Derives from ForecastTotals and not from HtmlTable, so it brings its own head and its own Abort.
class ForecastHtml : public ForecastTotals {
public:
    ForecastHtml(const std::string& lang, std::string& out) : lang_(lang), out_(out) {}

    void Begin() override {
        out_ += "<table class=\"rep-table\">\n<thead><tr>";
        out_ += "<th>" + Tx(lang_, "col_movement_date") + "</th>";
        out_ += "<th class=\"num\" style=\"width:150px;\">" + Tx(lang_, "col_entry") + "</th>";
        out_ += "<th class=\"num\" style=\"width:150px;\">" + Tx(lang_, "col_exit") + "</th>";
        out_ += "<th class=\"num\" style=\"width:170px;\">" + Tx(lang_, "forecast_balance") + "</th>";
        out_ += "</tr></thead>\n<tbody>\n";
    }
    void End() override {
        out_ += "<tr class=\"grand-total-row\"><td style=\"text-align:right;font-weight:bold;\">" +
                Tx(lang_, "grand_total_projected") + "</td>";
        out_ += "<td class=\"num\" style=\"color:#166534;font-weight:bold;\">" + Amount(lang_, sums_.entrada) + "</td>";
        out_ += "<td class=\"num\" style=\"color:#991b1b;font-weight:bold;\">" + Amount(lang_, sums_.saida) + "</td>";
        // The balance column ends with the last day's balance, since adding up daily balances
        // would mean nothing.
        out_ += "<td class=\"num\" style=\"font-weight:bold;\">" + Amount(lang_, last_) + "</td></tr>\n";
        // The sentence is a paragraph, so the table must be closed before it.
        out_ += "</tbody>\n</table>\n<p class=\"forecast-negative\" style=\"font-weight:bold;\">" +
                Esc(NegativeSentence(lang_)) + "</p>\n";
    }
    // After an error the table is closed without totals or sentence, as the figures would cover
    // only part of the days.
    void Abort() override { out_ += "</tbody>\n</table>\n"; }

private:
    // Either branch fills all four columns: overdue entries have amounts but no balance, the
    // opening has a balance but no amounts.
    void RowOf(const ReportRow& r) override {
        out_ += "<tr class=\"subtotal-row\"><td>";
        AppendEsc(out_, r.historico);
        out_ += "</td>";
        if (r.tipo == kOverdueRow) {
            out_ += "<td class=\"num\">" + Amount(lang_, r.entrada) + "</td>";
            out_ += "<td class=\"num\">" + Amount(lang_, r.saida) + "</td><td></td></tr>\n";
        } else {
            out_ += "<td></td><td></td><td class=\"num\">" + Amount(lang_, r.saldo) + "</td></tr>\n";
        }
    }
    void DayOf(const ReportRow& r) override {
        out_ += "<tr><td>";
        AppendEsc(out_, i18n::FormatDate(lang_, r.dataocorrencia, false));
        out_ += "</td><td class=\"num\" style=\"color:#166534;\">";
        AppendAmount(out_, lang_, r.entrada);
        out_ += "</td><td class=\"num\" style=\"color:#991b1b;\">";
        AppendAmount(out_, lang_, r.saida);
        // Red marks a balance below zero; exactly zero keeps the normal colour.
        out_ += r.saldo.IsNegative() ? "</td><td class=\"num\" style=\"color:#991b1b;\">" : "</td><td class=\"num\">";
        AppendAmount(out_, lang_, r.saldo);
        out_ += "</td></tr>\n";
    }

    std::string lang_;
    std::string& out_;
};

class ForecastGrid : public ForecastTotals {
public:
    ForecastGrid(const std::string& lang, Grid& grid) : lang_(lang), grid_(grid) {}

    void Begin() override {
        int col = 0;
        for (const char* key : {"col_movement_date", "col_entry", "col_exit", "forecast_balance"})
            grid_.Text(kHeadRow, col++, i18n::T(lang_, key));
    }
    // Writes the totals on the first free row and the sentence on the row below, in column 0.
    void End() override {
        grid_.Text(row_, 0, i18n::T(lang_, "grand_total_projected"));
        grid_.Amount(row_, 1, sums_.entrada);
        grid_.Amount(row_, 2, sums_.saida);
        grid_.Amount(row_, 3, last_);
        grid_.Text(row_ + 1, 0, NegativeSentence(lang_));
    }

private:
    // Cells that do not apply are left unwritten, where the HTML needs empty ones to keep its
    // columns aligned.
    void RowOf(const ReportRow& r) override {
        grid_.Text(row_, 0, r.historico);
        if (r.tipo == kOverdueRow) {
            grid_.Amount(row_, 1, r.entrada);
            grid_.Amount(row_, 2, r.saida);
        } else {
            grid_.Amount(row_, 3, r.saldo);
        }
        ++row_;
    }
    void DayOf(const ReportRow& r) override {
        grid_.Date(row_, 0, r.dataocorrencia);
        grid_.Amount(row_, 1, r.entrada);
        grid_.Amount(row_, 2, r.saida);
        grid_.Amount(row_, 3, r.saldo);
        ++row_;
    }

    std::string lang_;
    Grid& grid_;
    int row_ = kFirstDataRow;
};

}  // namespace

// Sets no query, because open supplies the rows instead. takesHorizon goes with the HorizonteDias
// value that OpenForecast reads from the filters.
extern const Definition kPrevisao{
    .kind = "previsao",
    .titleKey = "report_forecast_title",
    .errorPrefix = "Erro ao gerar previsão de saldo: ",
    .takesHorizon = true,
    .html = [](const std::string& lang, std::string& out) -> std::unique_ptr<RowHandler> {
        return std::make_unique<ForecastHtml>(lang, out);
    },
    .grid = [](const std::string& lang, Grid& grid) -> std::unique_ptr<RowHandler> {
        return std::make_unique<ForecastGrid>(lang, grid);
    },
    .open = OpenForecast,
};

}  // namespace orlix::reports::kinds
