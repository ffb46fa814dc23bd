/*
 * Turns the ledger's filters into a WHERE clause with bound arguments and picks the table phrase
 * that steers SQLite's choice of index. BuildWhere passes a Builder through the Add helpers, each
 * adding conditions only for the filters that are set. The same code serves the listing and the
 * previous balance, told apart by saldoAnterior. LedgerTable and SearchPageTable then read the
 * flags BuildWhere leaves on the clause together with the first sort column.
 */
#include "internal/repository/fluxo_filters.h"

#include "internal/db/schema.h"
#include "internal/db/search_index.h"

#include "internal/core/clock.h"
#include "internal/core/date.h"

namespace orlix::repository {
namespace {

using models::FiltrosFluxo;
using models::SessionUser;

// Keeps conditions and arguments in step: ArgCounts[i] says how many entries of the flat Args list
// belong to Conditions[i]. Marks bind by position, so arguments must be added in the order their
// marks appear.
class Builder {
public:
    void Add(std::string condition) {
        where_.Conditions.push_back(std::move(condition));
        where_.ArgCounts.push_back(0);
    }
    void Add(std::string condition, std::string arg) {
        Add(std::move(condition));
        AddArg(std::move(arg));
    }
    // An argument of the condition added last.
    void AddArg(std::string arg) {
        where_.Args.push_back(std::move(arg));
        // Needs a condition added before it, since back() on an empty list is undefined.
        ++where_.ArgCounts.back();
    }
    WhereClause Finish() {
        for (size_t i = 0; i < where_.Conditions.size(); ++i) {
            if (i) where_.Joined += " AND ";
            where_.Joined += where_.Conditions[i];
        }
        // Moves the clause out, so a Builder is finished once and not used again.
        return std::move(where_);
    }

private:
    WhereClause where_;
};

// Deleted entries an ordinary user sees are those carrying their own login
// (or "sistema" for an empty one) or display name: whoever deletes an entry
// is stamped on it.
void AddOwnerArgs(Builder& b, const SessionUser& user) {
    b.AddArg(user.Usuario.empty() ? "sistema" : user.Usuario);
    b.AddArg(user.Nome);
}

void AddDeletedState(Builder& b, bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user) {
    const std::string live = LiveCondition(), deleted = DeletedCondition();
    const bool admin = models::IsAdmin(user);
    // The previous balance counts live entries whatever the deleted filters say. Otherwise
    // SomenteExcluidos wins over MostrarExcluidos when both are set.
    if (saldoAnterior) {
        b.Add(live);
    } else if (f.SomenteExcluidos) {
        if (admin) {
            b.Add(deleted);
        } else {
            b.Add("(" + deleted + " AND (f.usuario = ? OR f.usuario = ?))");
            AddOwnerArgs(b, user);
        }
    } else if (f.MostrarExcluidos) {
        // An administrator sees live and deleted entries alike, so no condition is added and the
        // whole clause may stay empty.
        if (!admin) {
            // The outer parentheses keep the OR together once Finish joins the conditions with
            // AND.
            b.Add("(" + live + " OR (" + deleted + " AND (f.usuario = ? OR f.usuario = ?)))");
            AddOwnerArgs(b, user);
        }
    } else {
        b.Add(live);
    }
}

void AddTextSearch(Builder& b, std::string_view column, std::string_view indexColumn, const std::string& text,
                   bool notLike) {
    if (text.empty()) return;
    auto cond = db::IndexedContainsText("f.codigofluxo", column, indexColumn, text, notLike);
    b.Add(std::move(cond.sql));
    for (auto& arg : cond.args) b.AddArg(std::move(arg));
}

void AddSituation(Builder& b, const std::string& situacao) {
    if (situacao == "baixados")
        b.Add("f.confirmacao = 1");
    else if (situacao == "abertos")
        b.Add("(f.confirmacao = 0 OR f.confirmacao IS NULL)");
}

void AddComparison(Builder& b, std::string_view column, const core::DayComparison& c) {
    b.Add(std::string(column) + " " + c.op + " ?", c.value);
}

void AddDates(Builder& b, bool saldoAnterior, const FiltrosFluxo& f) {
    if (saldoAnterior) {
        // The previous balance covers what lies before the listing's first day. Without a usable
        // day, 1 = 0 selects nothing; the other date ranges are not applied to it.
        auto before = core::BeforeDay(f.PeriodoMovIni);
        if (!before)
            b.Add("1 = 0");
        else
            AddComparison(b, "f.datamovimento", *before);
        return;
    }
    struct Range {
        std::string_view column;
        const std::string& from;
        const std::string& to;
    };
    const Range ranges[] = {{"f.datamovimento", f.PeriodoMovIni, f.PeriodoMovFim},
                            {"f.datacadastro", f.PeriodoCadIni, f.PeriodoCadFim},
                            {"f.dataocorrencia", f.PeriodoOcoIni, f.PeriodoOcoFim},
                            {"f.dataatualizacao", f.PeriodoAtuIni, f.PeriodoAtuFim}};
    for (const auto& r : ranges) {
        if (!r.from.empty()) AddComparison(b, r.column, core::FromDay(r.from));
        if (!r.to.empty()) AddComparison(b, r.column, core::UpToDay(r.to));
    }
}

void AddInList(Builder& b, std::string_view column, const std::vector<std::string>& codes) {
    // No codes means no filter; an empty IN list would match no entry at all.
    if (codes.empty()) return;
    std::string cond = std::string(column) + " IN (";
    for (size_t i = 0; i < codes.size(); ++i) cond += i ? ",?" : "?";
    cond += ")";
    b.Add(std::move(cond));
    for (const auto& c : codes) b.AddArg(c);
}

// Days compared on the local calendar: the page fills its date fields with
// the user's dates, so the shortcuts must mean the same day (see core/clock.h).
void AddShortcuts(Builder& b, const FiltrosFluxo& f) {
    if (f.AtalhoHoje) b.Add("DATE(f.datamovimento) = ?", core::TodayIso());
    // On the 15th this takes entries from the 8th onwards. Shortcuts set together are joined with
    // AND, so they narrow one another.
    if (f.AtalhoSemana) b.Add("DATE(f.datamovimento) >= ?", core::IsoDay(core::DaysFromToday(-7)));
    // The first seven characters are year and month: "2024-05-17" gives "2024-05".
    if (f.AtalhoMes) b.Add("strftime('%Y-%m', f.datamovimento) = ?", core::TodayIso().substr(0, 7));
    if (f.CadastradoHoje) b.Add("DATE(f.datacadastro) = ?", core::TodayIso());
}

// Whether ordering by `column` makes every entry come from the table: an
// entry column outside the movement-date index. Box and chart-line names come
// from their own tables through codes the index holds.
bool NeedsTableRow(std::string_view column) {
    if (!column.starts_with("f.")) return false;
    // Drops the "f." alias, as the index list is compared with bare column names.
    column.remove_prefix(2);
    for (auto indexed : db::kMovementIndexColumns)
        if (column == indexed) return false;
    return true;
}

// The column an ORDER BY text sorts by first.
std::string_view FirstSortColumn(std::string_view orderBy) { return orderBy.substr(0, orderBy.find_first_of(" ,")); }

}  // namespace

// Callers append this directly to a FROM, so an empty clause must give no WHERE keyword.
std::string WhereClause::WherePart() const { return Empty() ? std::string() : " WHERE " + Joined; }

db::Args WhereClause::Bound() const {
    db::Args out;
    out.reserve(Args.size());
    for (const auto& a : Args) out.emplace_back(a);
    return out;
}

WhereClause WithCondition(WhereClause where, std::string condition, std::vector<std::string> args) {
    where.Conditions.push_back(std::move(condition));
    where.ArgCounts.push_back(args.size());
    // Appended last, like the condition, so positions still match the marks. Joined is then
    // rebuilt from all conditions, while the flags keep the values BuildWhere gave them.
    for (auto& a : args) where.Args.push_back(std::move(a));
    where.Joined.clear();
    for (size_t i = 0; i < where.Conditions.size(); ++i) {
        if (i) where.Joined += " AND ";
        where.Joined += where.Conditions[i];
    }
    return where;
}

WhereClause BuildWhere(bool saldoAnterior, const FiltrosFluxo& f, const SessionUser& user) {
    Builder b;
    AddDeletedState(b, saldoAnterior, f, user);
    if (!models::IsAdmin(user)) b.Add(VisibleBoxCondition());
    AddTextSearch(b, "f.numerodocumento", "documento", f.Documento, f.DocumentoNotLike);
    AddTextSearch(b, "f.historico", "historico", f.Historico, f.HistoricoNotLike);
    AddSituation(b, f.Situacao);
    AddDates(b, saldoAnterior, f);
    AddInList(b, "f.codigocontas", f.Caixas);
    AddInList(b, "f.codigoplanodecontas", f.PlanosContas);
    // The shortcuts select days of the listing itself; applied to the previous balance they would
    // cut away the earlier entries it has to sum.
    if (!saldoAnterior) AddShortcuts(b, f);
    // The flags below are hints for the table choice and change no result. CadastradoHoje and the
    // other date ranges do not count as movement bounds, because they test other columns.
    WhereClause where = b.Finish();
    where.MovementBounded = saldoAnterior || !f.PeriodoMovIni.empty() || !f.PeriodoMovFim.empty() || f.AtalhoHoje ||
                            f.AtalhoSemana || f.AtalhoMes;
    where.TextNarrowed = (!f.Historico.empty() && !f.HistoricoNotLike) || (!f.Documento.empty() && !f.DocumentoNotLike);
    return where;
}

std::string LedgerTable(const WhereClause& where, std::string_view orderBy, LedgerRead read) {
    const std::string_view first = FirstSortColumn(orderBy);
    const bool byMovement = first == "f.datamovimento";
    // With a movement bound or movement order the planner is left free to use the date index.
    if (where.MovementBounded || byMovement) return "fluxo f";
    // NOT INDEXED makes SQLite scan the table. A whole read, or a sort on a column outside the
    // index, needs the table rows anyway, and fetching them one by one through an index costs
    // more.
    if (read == LedgerRead::Whole || NeedsTableRow(first)) return "fluxo f NOT INDEXED";
    return "fluxo f";
}

std::string SearchPageTable(const WhereClause& where, std::string_view orderBy, int64_t rowsNeeded, int64_t matches,
                            int64_t entries) {
    const std::string_view first = FirstSortColumn(orderBy);
    // Walking in date order meets a match about every entries / matches rows, so the page costs
    // rowsNeeded * entries / matches steps, weighed against 10 * matches. For 50 rows of 100000
    // entries, 1000 matches give 5 million < 10 million and the walk wins; 500 matches give 5
    // million against 2.5 million and it does not. Doubles keep the products from overflowing
    // int64.
    const bool walkCheaper = matches > 0 && static_cast<double>(rowsNeeded) * static_cast<double>(entries) <
                                                10.0 * static_cast<double>(matches) * static_cast<double>(matches);
    // The walk pays only if the index already delivers the page's order, hence the test on the
    // first sort column. INDEXED BY is binding: SQLite refuses the statement if it cannot use that
    // index.
    if (where.TextNarrowed && first == "f.datamovimento" && walkCheaper)
        return "fluxo f INDEXED BY " + std::string(db::kMovementIndexName);
    return LedgerTable(where, orderBy, LedgerRead::Page);
}

}  // namespace orlix::repository
