/*
 * Turns a report definition and a request's filter into a source of rows. NarrowFilter has to run
 * first, because OpenRows passes ctx.filtros on as it stands. The rows then come from the
 * definition's own open function or from a repository cursor, which QuerySource owns and presents
 * as a RowSource.
 */
#include "internal/reports/definition.h"

#include "internal/i18n/i18n.h"
#include "internal/repository/fluxo_repository.h"

namespace orlix::reports {
namespace {

// The repository's forward-only rows as the chain reads them.
class QuerySource : public RowSource {
public:
    explicit QuerySource(std::unique_ptr<repository::ReportCursor> cursor) : cursor_(std::move(cursor)) {}
    bool Next(ReportRow& row) override { return cursor_->Next(row); }
    const Error* Failure() const override { return cursor_->Failure(); }

private:
    std::unique_ptr<repository::ReportCursor> cursor_;
};

}  // namespace

models::FiltrosFluxo NarrowFilter(const Definition& def, models::FiltrosFluxo filtros) {
    if (def.openEntriesOnly) filtros.Situacao = "abertos";
    if (!def.takesHorizon) {
        filtros.HorizonteDias = 0;
        return filtros;
    }
    // The forecast reads its horizon and the boxes and chart lines only.
    models::FiltrosFluxo horizon;
    horizon.Caixas = std::move(filtros.Caixas);
    horizon.PlanosContas = std::move(filtros.PlanosContas);
    // A horizon out of range falls back to the default and is not clamped: 0 and kForecastMaxDays
    // + 1 both give kForecastDefaultDays.
    horizon.HorizonteDias = filtros.HorizonteDias >= 1 && filtros.HorizonteDias <= repository::kForecastMaxDays
                                ? filtros.HorizonteDias
                                : repository::kForecastDefaultDays;
    return horizon;
}

repository::ReportLabels MissingNames(const std::string& lang) {
    return {i18n::T(lang, "no_cash_box"), i18n::T(lang, "no_chart_line")};
}

Expected<std::unique_ptr<RowSource>> OpenRows(const Definition& def, const RunContext& ctx) {
    // A definition's own source wins, and its query is then not run here.
    if (def.open) return def.open(ctx);
    auto cursor = TRY(ctx.repo.OpenReport(def.query, ctx.filtros, ctx.user, MissingNames(ctx.lang)));
    return std::unique_ptr<RowSource>(std::make_unique<QuerySource>(std::move(cursor)));
}

}  // namespace orlix::reports
