#include "internal/repository/fluxo_export.h"

#include "internal/repository/fluxo_filters.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_row.h"
#include "internal/repository/fluxo_sort.h"

namespace orlix::repository {

FluxoCursor::FluxoCursor(db::Holder::Lease lease, db::Database::Pooled conn)
    : lease_(std::move(lease)), conn_(std::move(conn)) {}

FluxoCursor::~FluxoCursor() {
    stmt_ = db::Statement();
    // A read transaction has nothing to keep; ending it lets checkpoints go on.
    if (inTransaction_) (void)conn_->Exec("COMMIT");
}

// Steps the first row at once, so a failing query is reported before any
// byte of the export is sent.
Status FluxoCursor::Start(const std::string& sql, const db::Args& args) {
    TRY(conn_->Exec("BEGIN"));
    inTransaction_ = true;
    stmt_ = TRY(conn_->Prepare(sql));
    TRY(stmt_.Bind(args));
    hasRow_ = TRY(stmt_.Step());
    return Ok();
}

Status FluxoCursor::Next(std::vector<models::Fluxo>& batch, size_t max) {
    // The entries of the last batch are filled again in place: their texts
    // keep their storage, so a large export allocates almost nothing per row.
    size_t filled = 0;
    while (hasRow_ && filled < max) {
        if (filled == batch.size()) batch.emplace_back();
        if (auto st = ReadListingRowInto(stmt_.CurrentRow(), batch[filled]); !st) {
            batch.clear();
            return Wrap("erro scan fluxo", st.error());
        }
        ++filled;
        auto more = stmt_.Step();
        if (!more) {
            hasRow_ = false;
            batch.clear();
            return Wrap("erro ao consultar fluxo", more.error());
        }
        hasRow_ = *more;
    }
    batch.resize(filled);
    return Ok();
}

Expected<std::unique_ptr<FluxoCursor>> FluxoRepository::OpenExportCursor(const models::SessionUser& user,
                                                                        const models::FiltrosFluxo& filtros) {
    auto lease = holder_.Use();
    auto conn = lease->Acquire();
    if (!conn) return Wrap("erro ao consultar fluxo", conn.error());
    std::unique_ptr<FluxoCursor> cursor(new FluxoCursor(std::move(lease), std::move(*conn)));
    auto where = BuildWhere(false, filtros, user);
    const std::string orderBy = BuildOrderBy(filtros.SortCols);
    std::string sql =
        ListingSelectFrom(LedgerTable(where, orderBy, LedgerRead::Whole)) + where.WherePart() + " ORDER BY " + orderBy;
    if (auto st = cursor->Start(sql, where.Bound()); !st) return Wrap("erro ao consultar fluxo", st.error());
    return cursor;
}

}  // namespace orlix::repository
