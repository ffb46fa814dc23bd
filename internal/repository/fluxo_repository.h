#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/db/holder.h"
#include "internal/models/records.h"
#include "internal/repository/fluxo_balance.h"
#include "internal/repository/fluxo_cursor.h"
#include "internal/repository/fluxo_export.h"
#include "internal/repository/fluxo_filters.h"
#include "internal/repository/fluxo_forecast.h"
#include "internal/repository/fluxo_forecast_minimum.h"
#include "internal/repository/fluxo_import.h"
#include "internal/repository/fluxo_report.h"

namespace orlix::repository {

// Rows of one ledger page read from the table (the synthetic previous-balance
// row comes on top of these).
inline constexpr int64_t kFluxoPageSize = 100;

// One page of the ledger as the main page shows it.
struct FluxoPage {
    std::vector<models::Fluxo> Items;  // the synthetic previous-balance row first when it applies
    models::Totais Totais;             // of everything the filter selects
    models::Totais SaldoAnterior;      // of the live entries before the movement start date
    std::string QuerySQL;              // the listing statement, without LIMIT/OFFSET
};

// An update that changed no row: the entry is gone, or the user may not
// change it (a box reserved to the administrator).
inline constexpr std::string_view kErrFluxoNaoEncontrado = "lançamento não encontrado";

// How an update treats the stored observation: the ledger's editor has no
// observation field, and saving from it must not erase one already stored.
enum class Observacao { Replace, KeepStored };

// Fetches the database handle from the holder for each operation; never keeps one.
class FluxoRepository {
public:
    explicit FluxoRepository(db::Holder& holder) : holder_(holder) {}

    // The filter builder (listing mode, or previous-balance mode when
    // saldoAnterior is true). Reports call BuildWhereForReports.
    static WhereClause buildWhereClause(bool saldoAnterior, const models::FiltrosFluxo& filtros,
                                        const models::SessionUser& user);
    static WhereClause BuildWhereForReports(const models::FiltrosFluxo& filtros, const models::SessionUser& user);

    // The requested page (filtros.Pagina, below 1 read as 1) with its totals,
    // all read from one snapshot. Any failed read, totals and balances
    // included, is an error: a page never shows a balance it could not read.
    // With `after`, the page of rows after that shown row (fluxo_cursor.h)
    // instead of page filtros.Pagina, which then only numbers it.
    Expected<FluxoPage> GetFluxos(const models::FiltrosFluxo& filtros, const models::SessionUser& user,
                                  const std::optional<ShownRow>& after = std::nullopt);
    // Totals of the live entries before filtros.PeriodoMovIni.
    Expected<models::Totais> getSaldoAnterior(const models::FiltrosFluxo& filtros, const models::SessionUser& user);
    // Net amount of the first `offset` rows of the listing in `orderBy`
    // (a text from BuildOrderBy only).
    Expected<double> getSaldoAnteriorOffset(int64_t offset, const std::string& orderBy,
                                            const models::FiltrosFluxo& filtros, const models::SessionUser& user);

    // Inserts (CodigoFluxo <= 0, the new code written back) or updates. An
    // ordinary user can neither book into a reserved box nor change an entry
    // booked to one.
    Status SaveFluxo(models::Fluxo& fluxo, const models::SessionUser& user,
                     Observacao observacao = Observacao::Replace);
    // New entries, all or none (one transaction): the installments of one
    // purchase. The codes are written back.
    Status InsertAll(std::vector<models::Fluxo>& entries, const models::SessionUser& user);
    Status SetConfirmacao(int64_t codigo, int64_t confirmacao, const models::SessionUser& user);
    Status ToggleConfirmacao(int64_t codigo, const models::SessionUser& user);
    Status DeleteFluxo(int64_t codigo, const models::SessionUser& user);
    // An ordinary user restores only entries last changed by their own login
    // or by "sistema".
    Status RestoreFluxo(int64_t codigo, const models::SessionUser& user);
    // The seventeen table columns; the database's error for a missing row.
    Expected<models::Fluxo> GetFluxoByID(int64_t codigo);

    // The dashboard's figures for a period (empty dates: the current month)
    // and the given box and chart codes (blank ones ignored). Never fails: a
    // query that fails leaves its part zero or empty.
    models::DashboardData GetDashboardData(const std::string& dataIni, const std::string& dataFim,
                                           const std::vector<std::string>& caixas,
                                           const std::vector<std::string>& planos, const models::SessionUser& user);

    // The entries the filter selects for the user (without paging), in the
    // filter's order, read from one read transaction while the cursor lives.
    // The default filter: every live entry the user may see.
    Expected<std::unique_ptr<FluxoCursor>> OpenExportCursor(const models::SessionUser& user,
                                                            const models::FiltrosFluxo& filtros = {});

    // The rows of a financial report over BuildWhereForReports(filtros, user),
    // with the first row already read; the error is the database's own text.
    Expected<std::unique_ptr<ReportCursor>> OpenReport(ReportKind kind, const models::FiltrosFluxo& filtros,
                                                       const models::SessionUser& user, ReportLabels labels = {});

    // ForecastWithAlerts over this repository's database.
    Expected<ForecastWithMinimums> ForecastFor(const models::SessionUser& user, int days,
                                               const models::FiltrosFluxo& filtros) {
        return ForecastWithAlerts(holder_, user, days, filtros);
    }

    // Legacy import (fluxo_import.cpp): writes a table of text into one of
    // ImportTables() in one transaction, replacing its rows or merging by
    // primary key; answers the number of records written.
    Expected<int64_t> ImportTableRows(const std::string& table, const std::vector<std::string>& header,
                                      const std::vector<ImportRecord>& records, bool replace);
    Expected<int64_t> ImportFluxoRows(const std::vector<std::string>& header,
                                      const std::vector<ImportRecord>& records, bool replace);
    // The same with the records read one at a time, so a large file is never
    // held whole in memory.
    Expected<int64_t> ImportTableStream(const std::string& table, const std::vector<std::string>& header,
                                        const RecordSource& records, bool replace,
                                        const ImportProgress& progress = {});

private:
    db::Holder& holder_;
};

}  // namespace orlix::repository
