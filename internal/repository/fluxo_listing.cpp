#include <cmath>
#include <limits>

#include "internal/repository/fluxo_cursor.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_row.h"
#include "internal/repository/fluxo_sort.h"
#include "internal/repository/fluxo_sums.h"
#include "internal/repository/read_snapshot.h"

namespace orlix::repository {
namespace {

using models::FiltrosFluxo;
using models::SessionUser;
using models::Totais;

// Rows skipped before a page; saturates instead of overflowing for absurd
// page numbers (the page is then simply past the end).
int64_t PageOffset(int64_t page) {
    constexpr int64_t kMaxPage = std::numeric_limits<int64_t>::max() / kFluxoPageSize;
    return page > kMaxPage ? std::numeric_limits<int64_t>::max() : (page - 1) * kFluxoPageSize;
}

// Count and sums of everything the filter selects. A failed read is an
// error: zeros here would read as a true balance.
Status FillListingTotals(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user, int64_t page,
                         Totais& totais) {
    const LedgerSums sums = TRY_WRAP("erro ao somar fluxo", SumSelected(conn, false, filtros, user));
    totais.TotalRegistros = sums.Count;
    totais.Entradas = sums.Entradas.ToStored();
    totais.Saidas = sums.Saidas.ToStored();
    totais.Saldo = (sums.Entradas - sums.Saidas).ToStored();
    totais.Pagina = page;
    auto pages = static_cast<int64_t>(std::ceil(static_cast<double>(totais.TotalRegistros) / kFluxoPageSize));
    totais.TotalPaginas = std::max<int64_t>(1, pages);
    return Ok();
}

Expected<Totais> SaldoAnteriorOn(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user) {
    const LedgerSums sums = TRY_WRAP("erro ao calcular saldo anterior", SumSelected(conn, true, filtros, user));
    Totais t;
    t.Entradas = sums.Entradas.ToStored();
    t.Saidas = sums.Saidas.ToStored();
    t.Saldo = (sums.Entradas - sums.Saidas).ToStored();
    return t;
}

// About how many entries the ledger holds, for choosing a plan: codes are
// handed out in increasing order, so the last one is never below the count
// and costs one step of the table's own order.
Expected<int64_t> LedgerSize(db::Connection& conn) {
    return TRY_WRAP("erro ao consultar fluxo", conn.QueryInt("SELECT COALESCE(MAX(codigofluxo), 0) FROM fluxo"));
}

// What a text search's page reads choose their plan by (SearchPageTable):
// how many entries the search selects and about how many the ledger holds.
// Zeros for a page without a search.
struct SearchFigures {
    int64_t matches = 0, entries = 0;
};

Expected<core::Money> NetOfFirstRows(db::Connection& conn, int64_t rows, const std::string& orderBy,
                                     const WhereClause& where, const SearchFigures& search = {}) {
    if (rows <= 0) return core::Money();
    std::string sql = "SELECT " + LiveCentsSum("COALESCE(f.valorentrada, 0)") + " - " +
                      LiveCentsSum("COALESCE(f.valorsaida, 0)") +
                      " FROM (SELECT f.valorentrada, f.valorsaida, f.excluido FROM " +
                      SearchPageTable(where, orderBy, rows, search.matches, search.entries) +
                      std::string(core::kJoinChartLine) + std::string(core::kJoinBox) + where.WherePart() +
                      " ORDER BY " + orderBy + " LIMIT " + std::to_string(rows) + ") f";
    core::Money net;
    TRY_WRAP("erro ao calcular saldo transportado", conn.Query(sql, where.Bound(), [&](const db::Row& r) -> Status {
        net = r.Cents(0);
        return Ok();
    }));
    return net;
}

Expected<core::Money> SaldoOffsetOn(db::Connection& conn, int64_t offset, const std::string& orderBy,
                                    const FiltrosFluxo& filtros, const SessionUser& user) {
    return NetOfFirstRows(conn, offset, orderBy, BuildWhere(false, filtros, user));
}

// Where the page's rows start: the rows to skip in `where` (narrowed when
// the summary can place the page's month) and the net of every row before
// the page.
struct PageStart {
    WhereClause where;
    int64_t skip = 0;
    core::Money before;
};

Expected<PageStart> FindPageStart(db::Connection& conn, int64_t offset, const std::string& orderBy,
                                  const FiltrosFluxo& filtros, const SessionUser& user, WhereClause where,
                                  const SearchFigures& search) {
    const auto terms = OrderTerms(filtros.SortCols);
    if (offset > 0 && !terms.empty() && terms.front().column == "f.datamovimento") {
        auto seek =
            TRY_WRAP("erro ao consultar fluxo", SeekByMonth(conn, filtros, user, offset, terms.front().descending));
        if (seek) {
            PageStart start{WithCondition(std::move(where), seek->Condition, {seek->Arg}), seek->Skip, seek->Before};
            start.before += TRY(NetOfFirstRows(conn, start.skip, orderBy, start.where, search));
            return start;
        }
    }
    core::Money before = TRY(NetOfFirstRows(conn, offset, orderBy, where, search));
    return PageStart{std::move(where), offset, before};
}

Status ReadPage(db::Connection& conn, const std::string& sql, const db::Args& args, std::vector<models::Fluxo>& items) {
    auto stmt = TRY_WRAP("erro ao consultar fluxo", conn.Prepare(sql));
    TRY_WRAP("erro ao consultar fluxo", stmt.Bind(args));
    while (true) {
        auto more = stmt.Step();
        if (!more) return Wrap("erro ao consultar fluxo", more.error());
        if (!*more) return Ok();
        auto row = ReadListingRow(stmt.CurrentRow());
        if (!row) return Wrap("erro scan fluxo", row.error());
        items.push_back(std::move(*row));
    }
}

}  // namespace

WhereClause FluxoRepository::buildWhereClause(bool saldoAnterior, const FiltrosFluxo& filtros,
                                              const SessionUser& user) {
    return BuildWhere(saldoAnterior, filtros, user);
}

WhereClause FluxoRepository::BuildWhereForReports(const FiltrosFluxo& filtros, const SessionUser& user) {
    return BuildWhere(false, filtros, user);
}

Expected<Totais> FluxoRepository::getSaldoAnterior(const FiltrosFluxo& filtros, const SessionUser& user) {
    auto lease = holder_.Use();
    auto conn = TRY_WRAP("erro ao calcular saldo anterior", lease->Acquire());
    return SaldoAnteriorOn(*conn, filtros, user);
}

Expected<double> FluxoRepository::getSaldoAnteriorOffset(int64_t offset, const std::string& orderBy,
                                                         const FiltrosFluxo& filtros, const SessionUser& user) {
    auto lease = holder_.Use();
    auto conn = TRY_WRAP("erro ao calcular saldo transportado", lease->Acquire());
    return TRY(SaldoOffsetOn(*conn, offset, orderBy, filtros, user)).ToStored();
}

Expected<FluxoPage> FluxoRepository::GetFluxos(const FiltrosFluxo& filtros, const SessionUser& user,
                                               const std::optional<ShownRow>& shown) {
    auto lease = holder_.Use();
    auto pooled = lease->Acquire();
    if (!pooled) return Wrap("erro ao consultar fluxo", pooled.error());
    db::Connection& conn = **pooled;
    // Totals, previous balance, carried balance and rows are four reads; one
    // read transaction makes them see the same moment, so a save landing in
    // between cannot make the page disagree with itself.
    ReadSnapshot snapshot(conn);
    TRY_WRAP("erro ao consultar fluxo", snapshot.Begin());

    const int64_t page = std::max<int64_t>(1, filtros.Pagina);
    const auto where = BuildWhere(false, filtros, user);
    FluxoPage out;
    TRY(FillListingTotals(conn, filtros, user, page, out.Totais));

    core::Money carried;
    if (!filtros.PeriodoMovIni.empty()) {
        out.SaldoAnterior = TRY(SaldoAnteriorOn(conn, filtros, user));
        if (filtros.SaldoAnterior) carried = core::Money::FromStored(out.SaldoAnterior.Saldo);
    }

    const std::string orderBy = BuildOrderBy(filtros.SortCols);
    std::optional<AfterRow> after;
    if (shown) after = TRY_WRAP("erro ao consultar fluxo", AfterRowCondition(conn, filtros.SortCols, shown->Codigo));
    const int64_t offset = after ? 0 : PageOffset(page);
    SearchFigures search;
    if (where.TextNarrowed) search = {out.Totais.TotalRegistros, TRY(LedgerSize(conn))};
    // After a shown row the page continues from that row's running balance,
    // a figure this server computed for it; summing every row before it
    // again would cost what the position spares.
    PageStart start{where, 0, {}};
    if (after)
        start.before = core::Money::FromCents(shown->SaldoCentavos);
    else
        start = TRY(FindPageStart(conn, offset, orderBy, filtros, user, where, search));
    if (!after) start.before += carried;
    out.Totais.SaldoInicial = start.before.ToStored();
    out.Totais.SaldoFinal = (carried + core::Money::FromStored(out.Totais.Saldo)).ToStored();

    out.QuerySQL = ListingSelectFrom() + where.WherePart() + " ORDER BY " + orderBy;
    if (filtros.SaldoAnterior && !filtros.PeriodoMovIni.empty() && page == 1 && !after)
        out.Items.push_back(PreviousBalanceRow(filtros.PeriodoMovIni, carried.ToStored()));

    std::string sql = ListingSelectFrom(SearchPageTable(start.where, orderBy, start.skip + kFluxoPageSize,
                                                        search.matches, search.entries)) +
                      start.where.WherePart();
    db::Args args = start.where.Bound();
    if (after) {
        sql += (start.where.Empty() ? " WHERE " : " AND ") + after->sql;
        args.insert(args.end(), after->args.begin(), after->args.end());
    }
    sql += " ORDER BY " + orderBy + " LIMIT " + std::to_string(kFluxoPageSize);
    if (start.skip > 0) sql += " OFFSET " + std::to_string(start.skip);
    if (auto st = ReadPage(conn, sql, args, out.Items); !st) return st.error();
    return out;
}

}  // namespace orlix::repository
