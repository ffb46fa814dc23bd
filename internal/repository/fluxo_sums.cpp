#include "internal/repository/fluxo_sums.h"

#include <algorithm>
#include <map>
#include <optional>

#include "internal/core/date.h"
#include "internal/db/fluxo_summary.h"

namespace orlix::repository {
namespace {

using models::FiltrosFluxo;
using models::SessionUser;

bool IsDayOrEmpty(const std::string& text) { return text.empty() || core::ParseIsoDay(text).has_value(); }

// The first and last days of movement the listing selects: "" for an open
// end. Only strict days reach here (SummaryCanAnswer).
struct MovementRange {
    std::string from, to;
};

MovementRange RangeOf(bool saldoAnterior, const FiltrosFluxo& f) {
    if (saldoAnterior) return {"", core::IsoDay(core::AddDays(*core::ParseIsoDay(f.PeriodoMovIni), -1))};
    return {f.PeriodoMovIni, f.PeriodoMovFim};
}

// Whether a bound takes in its whole month. A date text with a calendar month
// M is written "M-DD…" with DD from 01 to 31 (SQLite reads no other day, and
// keeps "2024-02-30" in February), so it compares at or after M's first day
// and before the next month's: a range that starts on M's first day or ends
// on its last takes every such text, the summary answers for that month too,
// and a year of whole months reads no entry from the ledger.
bool StartsItsMonth(const std::string& day) { return day.ends_with("-01"); }
bool EndsItsMonth(const std::string& day) {
    return core::IsoDay(core::AddDays(*core::ParseIsoDay(day), 1)).ends_with("-01");
}

void AddInList(WhereClause& w, std::string_view column, const std::vector<std::string>& codes) {
    if (codes.empty()) return;
    std::string cond = std::string(column) + " IN (";
    for (size_t i = 0; i < codes.size(); ++i) cond += i ? ",?" : "?";
    w = WithCondition(std::move(w), cond + ")", codes);
}

// The filter on the summary's columns. Whole months strictly inside the
// range: every date text of such a month compares inside both bounds, since
// the month's seven characters already differ from the bounds' own; and a
// bound's own month when the bound takes it whole.
// The deletion state and the boxes the user may see, on either summary.
WhereClause SummaryStateWhere(bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user) {
    WhereClause w;
    if (saldoAnterior || (!f.SomenteExcluidos && !f.MostrarExcluidos))
        w = WithCondition(std::move(w), "s.situacao = 0", {});
    else if (f.SomenteExcluidos)
        w = WithCondition(std::move(w), "s.situacao = 1", {});
    if (!models::IsAdmin(user)) w = WithCondition(std::move(w), core::VisibleBoxCondition("s."), {});
    return w;
}

WhereClause SummaryWhere(bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user,
                         const MovementRange& range) {
    WhereClause w = SummaryStateWhere(saldoAnterior, f, user);
    if (f.Situacao == "baixados")
        w = WithCondition(std::move(w), "s.confirmado = 1", {});
    else if (f.Situacao == "abertos")
        w = WithCondition(std::move(w), "s.confirmado = 0", {});
    w = WithCondition(std::move(w), "s.mes IS NOT NULL", {});
    if (!range.from.empty())
        w = WithCondition(std::move(w), StartsItsMonth(range.from) ? "s.mes >= ?" : "s.mes > ?",
                          {range.from.substr(0, 7)});
    if (!range.to.empty())
        w = WithCondition(std::move(w), EndsItsMonth(range.to) ? "s.mes <= ?" : "s.mes < ?", {range.to.substr(0, 7)});
    AddInList(w, "s.codigocontas", f.Caixas);
    AddInList(w, "s.codigoplanodecontas", f.PlanosContas);
    return w;
}

Expected<LedgerSums> ReadSums(db::Connection& conn, const std::string& sql, const db::Args& args) {
    LedgerSums out;
    TRY(conn.Query(sql, args, [&](const db::Row& r) -> Status {
        out.Count = r.Int(0);
        out.Entradas = r.Cents(1);
        out.Saidas = r.Cents(2);
        return Ok();
    }));
    return out;
}

// Count and live totals of the rows of a summary table (`fluxo_resumo` or
// `fluxo_resumo_dia`, as `s`) that `w` selects.
Expected<LedgerSums> SummedPart(db::Connection& conn, std::string_view table, const WhereClause& w) {
    return ReadSums(conn,
                    "SELECT COALESCE(SUM(s.quantidade), 0), "
                    "COALESCE(SUM(CASE WHEN s.situacao = 1 THEN 0 ELSE s.entradas END), 0), "
                    "COALESCE(SUM(CASE WHEN s.situacao = 1 THEN 0 ELSE s.saidas END), 0) FROM " +
                        std::string(table) + " s" + w.WherePart(),
                    w.Bound());
}

Expected<LedgerSums> SummaryPart(db::Connection& conn, const WhereClause& w) {
    return SummedPart(conn, "fluxo_resumo", w);
}

void Add(LedgerSums& total, const LedgerSums& part) {
    total.Count += part.Count;
    total.Entradas += part.Entradas;
    total.Saidas += part.Saidas;
}

// The months a bound cuts: the summary cannot answer for them as a whole.
std::vector<std::string> CutMonths(const MovementRange& range) {
    std::vector<std::string> edges;
    if (!range.from.empty() && !StartsItsMonth(range.from)) edges.push_back(range.from.substr(0, 7));
    if (!range.to.empty() && !EndsItsMonth(range.to) && (edges.empty() || edges[0] != range.to.substr(0, 7)))
        edges.push_back(range.to.substr(0, 7));
    return edges;
}

// The selected entries of a cut month that have a month (every date text of
// month M lies in ["M-", "M.")), read through the movement-date index.
WhereClause MonthPart(const WhereClause& plain, const std::string& month) {
    return WithCondition(plain,
                         "f.datamovimento >= ? AND f.datamovimento < ? AND " + db::HasSummaryMonth("f.datamovimento"),
                         {month + "-", month + "."});
}

// The selected entries whose date has no month, found among those without a
// day through their partial index (a date with a day always has a month). A
// text of month M that is no calendar date is in this part only.
WhereClause MonthlessPart(const WhereClause& plain) {
    return WithCondition(plain,
                         "f.codigofluxo IN (SELECT codigofluxo FROM fluxo INDEXED BY " +
                             std::string(db::kDaylessIndex) + " WHERE NOT " + db::HasSummaryDay("datamovimento") +
                             " AND NOT " + db::HasSummaryMonth("datamovimento") + ")",
                         {});
}

// The entries the summary leaves to the ledger: the months a bound cuts and
// the entries whose date has no month.
std::vector<WhereClause> LedgerParts(const WhereClause& plain, const MovementRange& range) {
    std::vector<WhereClause> parts;
    for (const auto& month : CutMonths(range)) parts.push_back(MonthPart(plain, month));
    parts.push_back(MonthlessPart(plain));
    return parts;
}

// Whether the day summary can answer for the days of a cut month: it keeps
// boxes and the deletion state, but neither chart lines nor confirmation.
bool DaySummaryCanAnswer(const FiltrosFluxo& f) {
    return f.PlanosContas.empty() && f.Situacao != "baixados" && f.Situacao != "abertos";
}

// The day summary's rows inside the range, of one month when `month` is
// given. An entry's text starts with its key D, so it compares with a day as
// D does: the ledger's bounds apply to the key unchanged. (Not "D <= to":
// SQLite reads "2024-02-30" as a day of its own, after the 29th.)
WhereClause DaySummaryWhere(bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user,
                            const MovementRange& range, const std::optional<std::string>& month) {
    WhereClause w = SummaryStateWhere(saldoAnterior, f, user);
    if (month) w = WithCondition(std::move(w), "s.dia >= ? AND s.dia < ?", {*month + "-", *month + "."});
    if (!range.from.empty())
        w = WithCondition(std::move(w), "s.dia " + core::FromDay(range.from).op + " ?",
                          {core::FromDay(range.from).value});
    if (!range.to.empty())
        w = WithCondition(std::move(w), "s.dia " + core::UpToDay(range.to).op + " ?", {core::UpToDay(range.to).value});
    AddInList(w, "s.codigocontas", f.Caixas);
    return w;
}

Expected<LedgerSums> DaySummaryPart(db::Connection& conn, const WhereClause& w) {
    return SummedPart(conn, "fluxo_resumo_dia", w);
}

// The selected entries that have no day in the day summary, through their
// partial index.
WhereClause DaylessPart(const WhereClause& plain) {
    return WithCondition(plain,
                         "f.codigofluxo IN (SELECT codigofluxo FROM fluxo INDEXED BY " +
                             std::string(db::kDaylessIndex) + " WHERE NOT " + db::HasSummaryDay("datamovimento") + ")",
                         {});
}

// Count and totals of what the filter selects in a month a bound cuts: from
// the day summary and the month's few dayless entries when the filter names
// only what the day summary keeps, from the ledger otherwise.
Expected<LedgerSums> CutMonthSums(db::Connection& conn, bool saldoAnterior, const FiltrosFluxo& f,
                                  const SessionUser& user, const MovementRange& range, const WhereClause& plain,
                                  const std::string& month) {
    if (!DaySummaryCanAnswer(f)) return SumSelectedPlain(conn, MonthPart(plain, month));
    LedgerSums sums = TRY(DaySummaryPart(conn, DaySummaryWhere(saldoAnterior, f, user, range, month)));
    Add(sums, TRY(SumSelectedPlain(conn, DaylessPart(MonthPart(plain, month)))));
    return sums;
}

void Append(db::Args& args, const db::Args& more) { args.insert(args.end(), more.begin(), more.end()); }

struct MonthFigures {
    int64_t count = 0;
    core::Money net;
};

Status AddMonths(db::Connection& conn, const std::string& sql, const db::Args& args,
                 std::map<std::string, MonthFigures>& months) {
    return conn.Query(sql, args, [&](const db::Row& r) -> Status {
        auto& m = months[r.Text(0)];
        m.count += r.Int(1);
        m.net += r.Cents(2) - r.Cents(3);
        return Ok();
    });
}

// Count and net of the selected entries per month of movement, or nullopt
// when some selected entry has no month (its place in the order is not a
// month's).
Expected<std::optional<std::map<std::string, MonthFigures>>> MonthsSelected(db::Connection& conn, const FiltrosFluxo& f,
                                                                            const SessionUser& user) {
    const MovementRange range = RangeOf(false, f);
    const WhereClause plain = BuildWhere(false, f, user);
    const LedgerSums stray = TRY(SumSelectedPlain(conn, MonthlessPart(plain)));
    if (stray.Count > 0) return std::nullopt;
    std::map<std::string, MonthFigures> months;
    const WhereClause summary = SummaryWhere(false, f, user, range);
    TRY(AddMonths(conn,
                  "SELECT s.mes, SUM(s.quantidade), SUM(CASE WHEN s.situacao = 1 THEN 0 ELSE s.entradas END), "
                  "SUM(CASE WHEN s.situacao = 1 THEN 0 ELSE s.saidas END) FROM fluxo_resumo s" +
                      summary.WherePart() + " GROUP BY s.mes",
                  summary.Bound(), months));
    for (const auto& month : CutMonths(range)) {
        const LedgerSums cut = TRY(CutMonthSums(conn, false, f, user, range, plain, month));
        if (cut.Count == 0) continue;
        months[month].count += cut.Count;
        months[month].net += cut.Entradas - cut.Saidas;
    }
    return months;
}

}  // namespace

bool SummaryCanAnswer(bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user) {
    if (!f.Documento.empty() || !f.Historico.empty()) return false;
    if (saldoAnterior) return core::ParseIsoDay(f.PeriodoMovIni).has_value();
    // An ordinary user's deleted entries are chosen by who deleted them.
    if ((f.SomenteExcluidos || f.MostrarExcluidos) && !models::IsAdmin(user)) return false;
    if (f.AtalhoHoje || f.AtalhoSemana || f.AtalhoMes || f.CadastradoHoje) return false;
    for (const auto* other :
         {&f.PeriodoCadIni, &f.PeriodoCadFim, &f.PeriodoOcoIni, &f.PeriodoOcoFim, &f.PeriodoAtuIni, &f.PeriodoAtuFim})
        if (!other->empty()) return false;
    return IsDayOrEmpty(f.PeriodoMovIni) && IsDayOrEmpty(f.PeriodoMovFim);
}

Expected<LedgerSums> SumSelectedPlain(db::Connection& conn, const WhereClause& where) {
    return ReadSums(conn,
                    "SELECT COUNT(*), " + LiveCentsSum("f.valorentrada") + ", " + LiveCentsSum("f.valorsaida") +
                        " FROM fluxo f" + where.WherePart(),
                    where.Bound());
}

Expected<LedgerSums> SumSelected(db::Connection& conn, bool saldoAnterior, const FiltrosFluxo& f,
                                 const SessionUser& user) {
    const WhereClause plain = BuildWhere(saldoAnterior, f, user);
    if (!SummaryCanAnswer(saldoAnterior, f, user) || !TRY(db::SummariesCurrent(conn)))
        return SumSelectedPlain(conn, plain);
    const MovementRange range = RangeOf(saldoAnterior, f);
    LedgerSums total = TRY(SummaryPart(conn, SummaryWhere(saldoAnterior, f, user, range)));
    for (const auto& month : CutMonths(range))
        Add(total, TRY(CutMonthSums(conn, saldoAnterior, f, user, range, plain, month)));
    Add(total, TRY(SumSelectedPlain(conn, MonthlessPart(plain))));
    return total;
}

namespace {

// One condition of a WhereClause with its own arguments.
struct Condition {
    std::string sql;
    std::vector<std::string> args;
    bool operator==(const Condition&) const = default;
};

std::vector<Condition> ConditionsOf(const WhereClause& w) {
    std::vector<Condition> out;
    size_t arg = 0;
    for (size_t i = 0; i < w.Conditions.size(); ++i) {
        Condition c{w.Conditions[i], {}};
        for (size_t n = 0; n < w.ArgCounts[i]; ++n) c.args.push_back(w.Args[arg++]);
        out.push_back(std::move(c));
    }
    return out;
}

WhereClause Joined(const std::vector<Condition>& conditions) {
    WhereClause w;
    for (const auto& c : conditions) w = WithCondition(std::move(w), c.sql, c.args);
    return w;
}

// "(a AND b …)", or a true condition when there is none.
std::string AllOf(const WhereClause& w) { return w.Empty() ? "1" : "(" + w.Joined + ")"; }

// The conditions `a` and `b` share, and those of each alone.
struct Split {
    WhereClause common, onlyA, onlyB;
};
Split SplitCommon(const WhereClause& a, const WhereClause& b) {
    std::vector<Condition> inA = ConditionsOf(a), inB = ConditionsOf(b), common, onlyA;
    for (auto& c : inA) {
        auto same = std::find(inB.begin(), inB.end(), c);
        if (same == inB.end()) {
            onlyA.push_back(std::move(c));
            continue;
        }
        inB.erase(same);
        common.push_back(std::move(c));
    }
    return {Joined(common), Joined(onlyA), Joined(inB)};
}

Expected<ListingSums> SumBothInOnePass(db::Connection& conn, const WhereClause& listing, const WhereClause& previous) {
    const Split split = SplitCommon(listing, previous);
    const std::string inListing = AllOf(split.onlyA), inPrevious = AllOf(split.onlyB);
    auto sums = [](const char* flag) {
        return std::string("COALESCE(SUM(") + flag + "), 0), COALESCE(CAST(SUM(CASE WHEN " + flag +
               " THEN e END) AS INTEGER), 0), COALESCE(CAST(SUM(CASE WHEN " + flag + " THEN s END) AS INTEGER), 0)";
    };
    const std::string sql = "SELECT " + sums("l") + ", " + sums("p") + " FROM (SELECT CASE WHEN " + inListing +
                            " THEN 1 ELSE 0 END AS l, CASE WHEN " + inPrevious + " THEN 1 ELSE 0 END AS p, ROUND((" +
                            LiveAmount("f.valorentrada") + ") * 100) AS e, ROUND((" + LiveAmount("f.valorsaida") +
                            ") * 100) AS s FROM fluxo f" +
                            WithCondition(split.common, "(" + inListing + " OR " + inPrevious + ")", {}).WherePart() +
                            ")";
    db::Args args = split.onlyA.Bound();
    Append(args, split.onlyB.Bound());
    Append(args, split.common.Bound());
    Append(args, split.onlyA.Bound());
    Append(args, split.onlyB.Bound());
    ListingSums out;
    out.Previous.emplace();
    TRY(conn.Query(sql, args, [&](const db::Row& r) -> Status {
        out.Listing = {r.Int(0), r.Cents(1), r.Cents(2)};
        *out.Previous = {r.Int(3), r.Cents(4), r.Cents(5)};
        return Ok();
    }));
    return out;
}

}  // namespace

Expected<ListingSums> SumListingAndPrevious(db::Connection& conn, const FiltrosFluxo& f, const SessionUser& user) {
    const WhereClause listing = BuildWhere(false, f, user);
    if (!f.PeriodoMovIni.empty() && listing.TextNarrowed)
        return SumBothInOnePass(conn, listing, BuildWhere(true, f, user));
    ListingSums out;
    out.Listing = TRY(SumSelected(conn, false, f, user));
    if (!f.PeriodoMovIni.empty()) out.Previous = TRY(SumSelected(conn, true, f, user));
    return out;
}

Expected<std::optional<MonthSeek>> SeekByMonth(db::Connection& conn, const FiltrosFluxo& f, const SessionUser& user,
                                               int64_t offset, bool descending) {
    if (offset <= 0 || !SummaryCanAnswer(false, f, user) || !TRY(db::SummariesCurrent(conn))) return std::nullopt;
    const auto months = TRY(MonthsSelected(conn, f, user));
    if (!months) return std::nullopt;
    MonthSeek seek;
    auto settle = [&](const std::string& month, const MonthFigures& figures) -> bool {
        if (offset - seek.Skip >= figures.count) {
            seek.Skip += figures.count;
            seek.Before += figures.net;
            return false;
        }
        // Every text of a month lies in ["M-", "M."): the bound keeps this
        // month and those after it in the order, and nothing before.
        seek.Condition = descending ? "f.datamovimento < ?" : "f.datamovimento >= ?";
        seek.Arg = month + (descending ? "." : "-");
        seek.Skip = offset - seek.Skip;
        return true;
    };
    if (descending) {
        for (auto it = months->rbegin(); it != months->rend(); ++it)
            if (settle(it->first, it->second)) return seek;
    } else {
        for (const auto& [month, figures] : *months)
            if (settle(month, figures)) return seek;
    }
    return std::nullopt;
}

Expected<std::optional<SummedSource>> SummedRowSource(db::Connection& conn, const FiltrosFluxo& f,
                                                      const SessionUser& user) {
    if (!SummaryCanAnswer(false, f, user) || !TRY(db::SummariesCurrent(conn))) return std::nullopt;
    const MovementRange range = RangeOf(false, f);
    const WhereClause summary = SummaryWhere(false, f, user, range);
    SummedSource out;
    out.Sql =
        "SELECT s.codigoplanodecontas AS plano, s.mes AS mes, "
        "CASE WHEN s.situacao = 1 THEN 0 ELSE s.entradas END AS e, "
        "CASE WHEN s.situacao = 1 THEN 0 ELSE s.saidas END AS sd, s.positivas_qtd AS pq, "
        "CASE WHEN s.situacao = 1 THEN 0 ELSE s.positivas END AS ps, s.entradas_positivas_qtd AS peq, "
        "CASE WHEN s.situacao = 1 THEN 0 ELSE s.entradas_positivas END AS pe FROM fluxo_resumo s" +
        summary.WherePart();
    out.Args = summary.Bound();
    const std::string liveEntry = "ROUND((" + LiveAmount("f.valorentrada") + ") * 100)";
    const std::string liveExit = "ROUND((" + LiveAmount("f.valorsaida") + ") * 100)";
    for (const auto& part : LedgerParts(BuildWhere(false, f, user), range)) {
        out.Sql += " UNION ALL SELECT f.codigoplanodecontas, strftime('%Y-%m', f.datamovimento), " + liveEntry + ", " +
                   liveExit + ", CASE WHEN f.valorsaida > 0 THEN 1 ELSE 0 END, CASE WHEN f.valorsaida > 0 THEN " +
                   liveExit + " ELSE 0 END, CASE WHEN f.valorentrada > 0 THEN 1 ELSE 0 END, CASE WHEN " +
                   "f.valorentrada > 0 THEN " + liveEntry + " ELSE 0 END FROM fluxo f" + part.WherePart();
        Append(out.Args, part.Bound());
    }
    return out;
}

Expected<std::optional<SummedSource>> SummedDaySource(db::Connection& conn, const FiltrosFluxo& f,
                                                      const SessionUser& user) {
    // The day summary has neither chart lines nor confirmation, and the
    // dashboard wants only live entries.
    if (!f.PlanosContas.empty() || f.Situacao == "baixados" || f.Situacao == "abertos" || f.SomenteExcluidos ||
        f.MostrarExcluidos)
        return std::nullopt;
    if (!SummaryCanAnswer(false, f, user) || !TRY(db::SummariesCurrent(conn))) return std::nullopt;
    const WhereClause w = DaySummaryWhere(false, f, user, RangeOf(false, f), std::nullopt);
    SummedSource out;
    out.Sql = "SELECT s.dia AS dia, s.entradas AS e, s.saidas AS sd FROM fluxo_resumo_dia s" + w.WherePart();
    out.Args = w.Bound();
    const WhereClause dayless = DaylessPart(BuildWhere(false, f, user));
    out.Sql += " UNION ALL SELECT strftime('%Y-%m-%d', f.datamovimento), ROUND((" + LiveAmount("f.valorentrada") +
               ") * 100), ROUND((" + LiveAmount("f.valorsaida") + ") * 100) FROM fluxo f" + dayless.WherePart();
    Append(out.Args, dayless.Bound());
    return out;
}

}  // namespace orlix::repository
