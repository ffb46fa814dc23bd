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

int64_t SaturatingAdd(int64_t a, int64_t b) {
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}

// The page's count and sums of everything the filter selects.
void FillListingTotals(const LedgerSums& sums, int64_t page, Totais& totais) {
    totais.TotalRegistros = sums.Count;
    totais.Entradas = sums.Entradas.ToStored();
    totais.Saidas = sums.Saidas.ToStored();
    totais.Saldo = (sums.Entradas - sums.Saidas).ToStored();
    totais.Pagina = page;
    auto pages = static_cast<int64_t>(std::ceil(static_cast<double>(totais.TotalRegistros) / kFluxoPageSize));
    totais.TotalPaginas = std::max<int64_t>(1, pages);
}

Totais PreviousBalance(const LedgerSums& sums) {
    Totais t;
    t.Entradas = sums.Entradas.ToStored();
    t.Saidas = sums.Saidas.ToStored();
    t.Saldo = (sums.Entradas - sums.Saidas).ToStored();
    return t;
}

Expected<Totais> SaldoAnteriorOn(db::Connection& conn, const FiltrosFluxo& filtros, const SessionUser& user) {
    return PreviousBalance(TRY_WRAP("erro ao calcular saldo anterior", SumSelected(conn, true, filtros, user)));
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

// A page in an order the movement-date index does not give (history, amounts,
// box, chart line...): SQLite must read and sort every selected entry. Sorting
// whole listing rows (22 columns and two joins each) cost two to eight times
// what sorting the entry's code and amounts costs, and the carried balance
// sorted the same entries a second time. One pass over narrow rows sums the
// rows before the page and finds the page's codes; the page's rows are then
// fetched by code.
struct SortedCodes {
    core::Money before;
    std::vector<int64_t> codes;
};

Expected<SortedCodes> ReadSortedCodes(db::Connection& conn, const std::string& fromWhere, const db::Args& args,
                                      const std::string& orderBy, int64_t skip) {
    const std::string sql = "SELECT f.codigofluxo, " + core::SqlCents(LiveAmount("COALESCE(f.valorentrada, 0)")) +
                            ", " + core::SqlCents(LiveAmount("COALESCE(f.valorsaida, 0)")) + " FROM " + fromWhere +
                            " ORDER BY " + orderBy + " LIMIT " + std::to_string(SaturatingAdd(skip, kFluxoPageSize));
    SortedCodes out;
    int64_t row = 0;
    TRY_WRAP("erro ao consultar fluxo", conn.Query(sql, args, [&](const db::Row& r) -> Status {
        if (row++ < skip)
            out.before += r.Cents(1) - r.Cents(2);
        else
            out.codes.push_back(r.Int(0));
        return Ok();
    }));
    return out;
}

// The listing rows of `codes`, in `orderBy` (a total order: it ends with the
// entry code), so they come back in the order the codes were found.
std::string RowsByCodesSql(size_t count, const std::string& orderBy) {
    std::string marks;
    for (size_t i = 0; i < count; ++i) marks += i ? ",?" : "?";
    return ListingSelectFrom() + " WHERE f.codigofluxo IN (" + marks + ") ORDER BY " + orderBy;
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

// What a page read needs besides the connection: the selection, its order,
// the rows to skip and the row the page continues after (cursor paging).
struct PageRequest {
    const FiltrosFluxo& filtros;
    const SessionUser& user;
    const WhereClause& where;
    const std::string& orderBy;
    int64_t offset = 0;
    const std::optional<AfterRow>& after;
    SearchFigures search;
};

// " WHERE …" of the selection, narrowed to the rows after a shown one.
std::string WhereAfter(const WhereClause& where, const std::optional<AfterRow>& after, db::Args& args) {
    args = where.Bound();
    if (!after) return where.WherePart();
    args.insert(args.end(), after->args.begin(), after->args.end());
    return (where.Empty() ? " WHERE " : where.WherePart() + " AND ") + after->sql;
}

// Reads the page's rows into `items`; answers the net of the rows before it.
Expected<core::Money> ReadSortedPage(db::Connection& conn, const PageRequest& req, std::vector<models::Fluxo>& items) {
    db::Args args;
    const std::string fromWhere = SearchPageTable(req.where, req.orderBy, SaturatingAdd(req.offset, kFluxoPageSize),
                                                  req.search.matches, req.search.entries) +
                                  std::string(core::kJoinChartLine) + std::string(core::kJoinBox) +
                                  WhereAfter(req.where, req.after, args);
    const SortedCodes sorted = TRY(ReadSortedCodes(conn, fromWhere, args, req.orderBy, req.offset));
    if (!sorted.codes.empty())
        TRY(ReadPage(conn, RowsByCodesSql(sorted.codes.size(), req.orderBy),
                     db::Args(sorted.codes.begin(), sorted.codes.end()), items));
    return sorted.before;
}

// The movement-date order: the index gives it, so the page is read in place
// after its start has been found (by month from the summary when it can).
Expected<core::Money> ReadMovementOrderedPage(db::Connection& conn, const PageRequest& req,
                                              std::vector<models::Fluxo>& items) {
    PageStart start{req.where, 0, {}};
    if (!req.after)
        start = TRY(FindPageStart(conn, req.offset, req.orderBy, req.filtros, req.user, req.where, req.search));
    db::Args args;
    std::string sql =
        ListingSelectFrom(SearchPageTable(start.where, req.orderBy, SaturatingAdd(start.skip, kFluxoPageSize),
                                          req.search.matches, req.search.entries)) +
        WhereAfter(start.where, req.after, args) + " ORDER BY " + req.orderBy + " LIMIT " +
        std::to_string(kFluxoPageSize);
    if (start.skip > 0) sql += " OFFSET " + std::to_string(start.skip);
    TRY(ReadPage(conn, sql, args, items));
    return start.before;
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
    // A failed sum is an error: zeros here would read as a true balance.
    const ListingSums sums = TRY_WRAP("erro ao somar fluxo", SumListingAndPrevious(conn, filtros, user));
    FillListingTotals(sums.Listing, page, out.Totais);

    core::Money carried;
    if (sums.Previous) {
        out.SaldoAnterior = PreviousBalance(*sums.Previous);
        if (filtros.SaldoAnterior) carried = core::Money::FromStored(out.SaldoAnterior.Saldo);
    }

    const std::string orderBy = BuildOrderBy(filtros.SortCols);
    std::optional<AfterRow> after;
    if (shown) after = TRY_WRAP("erro ao consultar fluxo", AfterRowCondition(conn, filtros.SortCols, shown->Codigo));
    SearchFigures search;
    if (where.TextNarrowed) search = {out.Totais.TotalRegistros, TRY(LedgerSize(conn))};
    out.QuerySQL = ListingSelectFrom() + where.WherePart() + " ORDER BY " + orderBy;
    if (filtros.SaldoAnterior && !filtros.PeriodoMovIni.empty() && page == 1 && !after)
        out.Items.push_back(PreviousBalanceRow(filtros.PeriodoMovIni, carried.ToStored()));

    PageRequest request{filtros, user, where, orderBy, after ? 0 : PageOffset(page), after, search};
    // A text search cannot be placed by month, and each statement over it
    // gathers its matches anew: its pages are read in one pass too.
    const bool inPlace = OrderTerms(filtros.SortCols).front().column == "f.datamovimento" && !where.TextNarrowed;
    core::Money before =
        TRY(inPlace ? ReadMovementOrderedPage(conn, request, out.Items) : ReadSortedPage(conn, request, out.Items));
    // After a shown row the page continues from that row's running balance,
    // a figure this server computed for it; summing every row before it
    // again would cost what the position spares.
    before = after ? core::Money::FromCents(shown->SaldoCentavos) : before + carried;
    out.Totais.SaldoInicial = before.ToStored();
    out.Totais.SaldoFinal = (carried + core::Money::FromStored(out.Totais.Saldo)).ToStored();
    return out;
}

}  // namespace orlix::repository
