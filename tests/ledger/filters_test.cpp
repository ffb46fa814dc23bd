// The builder's condition texts are the contract every ledger reader shares,
// so they are asserted literally here.
#include <gtest/gtest.h>

#include <functional>

#include "internal/repository/fluxo_repository.h"
#include "internal/repository/fluxo_sort.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

using models::FiltrosFluxo;
using repository::FluxoRepository;
using Strings = std::vector<std::string>;

// The excluido column holds several spellings of the same state, as numbers and as text; a missing
// mark counts as live.
const std::string kLive = "(f.excluido = 0 OR f.excluido = '0' OR f.excluido = 'N' OR f.excluido IS NULL)";
const std::string kDeleted = "(f.excluido = 1 OR f.excluido = '1' OR f.excluido = 'S')";
// Limits ordinary users to open boxes. Entries with no box (NULL or 0) stay visible, but one whose
// box code is not in contas is hidden, since the subquery cannot return it.
const std::string kReserved =
    "(f.codigocontas IS NULL OR f.codigocontas = 0 OR f.codigocontas IN (SELECT codigocontas FROM contas WHERE "
    "administrador IS NULL OR administrador = 0))";

// One row of the table below. The set function changes a default filter; conditions and args are
// what the builder must return, in exactly that order, and saldoAnterior selects the
// previous-balance mode.
struct BuilderCase {
    const char* name;
    bool saldoAnterior;
    models::SessionUser user;
    std::function<void(FiltrosFluxo&)> set;
    Strings conditions;
    Strings args;
};

// Order matters because arguments are bound by position. Conditions come as deleted state,
// reserved boxes, document, history, situation, periods, boxes, chart lines and shortcuts.
TEST(Builder, ConditionsAndArgumentsFollowTheFixedOrder) {
    // 22:30 on 29 February three hours west of UTC: the database's UTC clock
    // would already say 1 March.
    testing::PinnedClock evening(testing::UtcInstant(2024, 3, 1, 1, 30), "<-03>3");
    // With the local day pinned to 2024-02-29, the shortcuts must yield that day for today,
    // 2024-02-22 for the week (seven days back) and 2024-02 for the month. A UTC reading would
    // give 1 March and the wrong month.
    const BuilderCase cases[] = {
        {"empty filter, admin", false, Admin(), [](FiltrosFluxo&) {}, {kLive}, {}},
        {"empty filter, ordinary user", false, Ordinary(), [](FiltrosFluxo&) {}, {kLive, kReserved}, {}},
        {"admin shows deleted: no condition at all",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.MostrarExcluidos = true; },
         {},
         {}},
        {"ordinary user shows deleted: live or own deleted",
         false,
         Ordinary(),
         [](FiltrosFluxo& f) { f.MostrarExcluidos = true; },
         {"(" + kLive + " OR (" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?)))", kReserved},
         {"ana", "Ana Lima"}},
        {"admin only deleted", false, Admin(), [](FiltrosFluxo& f) { f.SomenteExcluidos = true; }, {kDeleted}, {}},
        {"ordinary user only deleted",
         false,
         Ordinary(),
         [](FiltrosFluxo& f) { f.SomenteExcluidos = true; },
         {"(" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?))", kReserved},
         {"ana", "Ana Lima"}},
        {"empty login owns as sistema",
         false,
         Ordinary("", "Sem Login"),
         [](FiltrosFluxo& f) { f.SomenteExcluidos = true; },
         {"(" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?))", kReserved},
         {"sistema", "Sem Login"}},
        {"both deleted flags act as only deleted",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.SomenteExcluidos = f.MostrarExcluidos = true; },
         {kDeleted},
         {}},
        {"'Admin' is an ordinary profile",
         false,
         {1, "X", "x", "Admin", "pt"},
         [](FiltrosFluxo&) {},
         {kLive, kReserved},
         {}},
        {"document and history folded, wildcards taken literally",
         false,
         Admin(),
         [](FiltrosFluxo& f) {
             f.Documento = "10%_\\";
             // The search text is folded like the column, losing case and accents: ELÉTRICA
             // becomes eletrica.
             f.Historico = "ELÉTRICA";
         },
         {kLive, "fold(f.numerodocumento) LIKE ? ESCAPE '\\'", "fold(f.historico) LIKE ? ESCAPE '\\'"},
         {"%10\\%\\_\\\\%", "%eletrica%"}},
        {"not-like searches keep NULLs",
         false,
         Admin(),
         [](FiltrosFluxo& f) {
             // NOT LIKE on a NULL column yields NULL, which WHERE treats as false; the extra IS
             // NULL arm keeps entries that have no document at all.
             f.Documento = "NF";
             f.DocumentoNotLike = true;
             f.Historico = "x";
             f.HistoricoNotLike = true;
         },
         {kLive, "(fold(f.numerodocumento) NOT LIKE ? ESCAPE '\\' OR f.numerodocumento IS NULL)",
          "(fold(f.historico) NOT LIKE ? ESCAPE '\\' OR f.historico IS NULL)"},
         {"%nf%", "%x%"}},
        {"texts are not trimmed",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.Historico = " a "; },
         {kLive, "fold(f.historico) LIKE ? ESCAPE '\\'"},
         {"% a %"}},
        {"baixados",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.Situacao = "baixados"; },
         {kLive, "f.confirmacao = 1"},
         {}},
        {"abertos",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.Situacao = "abertos"; },
         {kLive, "(f.confirmacao = 0 OR f.confirmacao IS NULL)"},
         {}},
        {"todos", false, Admin(), [](FiltrosFluxo& f) { f.Situacao = "todos"; }, {kLive}, {}},
        {"BAIXADOS in capitals", false, Admin(), [](FiltrosFluxo& f) { f.Situacao = "BAIXADOS"; }, {kLive}, {}},
        {"all eight range bounds in order",
         false,
         Admin(),
         [](FiltrosFluxo& f) {
             f.PeriodoMovIni = "2024-01-01";
             // The end day is included by comparing with less than the following day, so 31
             // January becomes < 2024-02-01 and entries late on the 31st still count.
             f.PeriodoMovFim = "2024-01-31";
             f.PeriodoCadIni = "2024-02-01";
             // The following day respects leap years: 29 February 2024 leads to 1 March.
             f.PeriodoCadFim = "2024-02-29";
             f.PeriodoOcoIni = "2024-03-01";
             f.PeriodoOcoFim = "2024-03-31";
             f.PeriodoAtuIni = "2024-04-01";
             // An end that is not a date has no following day, so the text is bound as given with
             // 23:59:59 added, using <= instead of <.
             f.PeriodoAtuFim = "bad";
         },
         {kLive, "f.datamovimento >= ?", "f.datamovimento < ?", "f.datacadastro >= ?", "f.datacadastro < ?",
          "f.dataocorrencia >= ?", "f.dataocorrencia < ?", "f.dataatualizacao >= ?", "f.dataatualizacao <= ?"},
         {"2024-01-01", "2024-02-01", "2024-02-01", "2024-03-01", "2024-03-01", "2024-04-01", "2024-04-01",
          "bad 23:59:59"}},
        {"boxes and chart lines as text marks",
         false,
         Admin(),
         [](FiltrosFluxo& f) {
             // Each value gets its own mark and is bound as text, so even the chart line "x" goes
             // in as an argument and never becomes part of the SQL.
             f.Caixas = {"1", "3"};
             f.PlanosContas = {"x"};
         },
         {kLive, "f.codigocontas IN (?,?)", "f.codigoplanodecontas IN (?)"},
         {"1", "3", "x"}},
        {"shortcuts in order",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.AtalhoHoje = f.AtalhoSemana = f.AtalhoMes = f.CadastradoHoje = true; },
         {kLive, "DATE(f.datamovimento) = ?", "DATE(f.datamovimento) >= ?", "strftime('%Y-%m', f.datamovimento) = ?",
          "DATE(f.datacadastro) = ?"},
         {"2024-02-29", "2024-02-22", "2024-02", "2024-02-29"}},
        {"everything at once, ordinary user",
         false,
         Ordinary(),
         [](FiltrosFluxo& f) {
             // For an ordinary user this widens the live condition with their own deleted entries.
             // Its two marks come first in the text, so login and name lead the arguments.
             f.MostrarExcluidos = true;
             f.Documento = "d";
             f.Historico = "h";
             f.Situacao = "abertos";
             // An end without a start adds a single bound, 2024-02-01.
             f.PeriodoMovFim = "2024-01-31";
             f.Caixas = {"2"};
             f.PlanosContas = {"5"};
             f.AtalhoMes = true;
         },
         {"(" + kLive + " OR (" + kDeleted + " AND (f.usuario = ? OR f.usuario = ?)))", kReserved,
          "fold(f.numerodocumento) LIKE ? ESCAPE '\\'", "fold(f.historico) LIKE ? ESCAPE '\\'",
          "(f.confirmacao = 0 OR f.confirmacao IS NULL)", "f.datamovimento < ?", "f.codigocontas IN (?)",
          "f.codigoplanodecontas IN (?)", "strftime('%Y-%m', f.datamovimento) = ?"},
         {"ana", "Ana Lima", "%d%", "%h%", "2024-02-01", "2", "5", "2024-02"}},
        // Previous-balance mode.
        {"previous balance: live only, day before the start",
         true,
         Admin(),
         [](FiltrosFluxo& f) {
             // Ignored in this mode: deleted entries never count towards a previous balance.
             f.SomenteExcluidos = true;
             // The start of the period becomes the upper limit, exclusive, so the balance stops
             // just before 2024-01-01.
             f.PeriodoMovIni = "2024-01-01";
             // The period end, the registration period and the today shortcut set below add no
             // condition here, as they would cut entries out of the earlier balance.
             f.PeriodoMovFim = "2024-01-31";
             f.PeriodoCadIni = "2024-01-01";
             f.AtalhoHoje = true;
         },
         {kLive, "f.datamovimento < ?"},
         {"2024-01-01"}},
        {"period ending on a leap day",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.PeriodoMovFim = "2024-02-29"; },
         {kLive, "f.datamovimento < ?"},
         {"2024-03-01"}},
        {"period ending on New Year's Eve",
         false,
         Admin(),
         [](FiltrosFluxo& f) { f.PeriodoMovFim = "2023-12-31"; },
         {kLive, "f.datamovimento < ?"},
         {"2024-01-01"}},
        {"previous balance keeps the other filters, ordinary user",
         true,
         Ordinary(),
         [](FiltrosFluxo& f) {
             // Has no effect in this mode even for an ordinary user, so the live condition stands
             // alone and binds no login or name.
             f.MostrarExcluidos = true;
             // History, situation and box still apply, so the balance covers the same selection as
             // the list it precedes.
             f.Historico = "h";
             f.Situacao = "baixados";
             f.PeriodoMovIni = "2024-05-10";
             f.Caixas = {"7"};
         },
         {kLive, kReserved, "fold(f.historico) LIKE ? ESCAPE '\\'", "f.confirmacao = 1", "f.datamovimento < ?",
          "f.codigocontas IN (?)"},
         {"%h%", "2024-05-10", "7"}},
        {"previous balance without a start date", true, Admin(), [](FiltrosFluxo&) {}, {kLive, "1 = 0"}, {}},
        {"previous balance with a day/month/year start",
         true,
         Admin(),
         [](FiltrosFluxo& f) { f.PeriodoMovIni = "01/03/2024"; },
         {kLive, "1 = 0"},
         {}},
        {"previous balance with an impossible date",
         true,
         Admin(),
         [](FiltrosFluxo& f) { f.PeriodoMovIni = "2023-02-29"; },
         {kLive, "1 = 0"},
         {}},
        {"previous balance with a one-digit month",
         true,
         Admin(),
         [](FiltrosFluxo& f) { f.PeriodoMovIni = "2024-3-01"; },
         {kLive, "1 = 0"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh filter for each case, so nothing set by one leaks into the next.
        FiltrosFluxo f;
        c.set(f);
        // In previous-balance mode a start that is missing or not a valid yyyy-mm-dd date
        // (01/03/2024, 2023-02-29, 2024-3-01) must give 1 = 0, which matches no entry, rather than
        // leaving the balance without an upper limit.
        auto w = FluxoRepository::buildWhereClause(c.saldoAnterior, f, c.user);
        EXPECT_EQ(w.Conditions, c.conditions);
        EXPECT_EQ(w.Args, c.args);
        std::string joined;
        for (size_t i = 0; i < c.conditions.size(); ++i) joined += (i ? " AND " : "") + c.conditions[i];
        EXPECT_EQ(w.Joined, joined);
        // Without conditions the WHERE part is empty, as for an administrator who shows deleted
        // entries; a bare WHERE would be invalid SQL.
        EXPECT_EQ(w.WherePart(), joined.empty() ? "" : " WHERE " + joined);
        // Every question mark in the text must have one argument. Counting characters works
        // because user text never enters the conditions.
        size_t marks = std::count(joined.begin(), joined.end(), '?');
        EXPECT_EQ(marks, w.Args.size());
        // The report builder takes no mode argument, so it can be compared only with the ordinary
        // cases, where it must agree exactly.
        if (!c.saldoAnterior) {
            auto r = FluxoRepository::BuildWhereForReports(f, c.user);
            EXPECT_EQ(r.Conditions, w.Conditions);
            EXPECT_EQ(r.Args, w.Args);
        }
    }
}

TEST(SortOrder, OnlyWhitelistedKeysReachTheSqlAndTheEntryCodeBreaksTies) {
    // Each item is a known column key, an underscore and a direction in any letter case. Items
    // that do not fit are dropped whole: one with trailing SQL, one without a direction, or
    // valorsaida without its f. prefix. If nothing remains, the order is by movement date.
    struct Case {
        const char* sortCols;
        const char* orderBy;
    } cases[] = {
        {"", "f.datamovimento ASC, f.codigofluxo ASC"},
        {"f.valorsaida_DESC,caixa_nome_asc", "f.valorsaida DESC, c.descricao ASC, f.codigofluxo ASC"},
        {"cont_ASC", "p.Mnemonico ASC, f.codigofluxo ASC"},
        {"f.historico_ASC;DROP TABLE fluxo", "f.datamovimento ASC, f.codigofluxo ASC"},
        {"f.historico", "f.datamovimento ASC, f.codigofluxo ASC"},
        {"valorsaida_ASC,f.usuario_Desc", "f.usuario DESC, f.codigofluxo ASC"},
        {"(SELECT 1)_ASC", "f.datamovimento ASC, f.codigofluxo ASC"},
        {"f.codigofluxo_DESC,,f.datacadastro_ASC", "f.codigofluxo DESC, f.datacadastro ASC"},
        {"f.datamovimento_ASC", "f.datamovimento ASC, f.codigofluxo ASC"},
        {"f.codigofluxo_ASC", "f.codigofluxo ASC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortCols);
        // The entry code is added last to make the order total, unless it is already a sort key:
        // f.codigofluxo_DESC,,f.datacadastro_ASC skips the empty item and gets no second code
        // column.
        EXPECT_EQ(repository::BuildOrderBy(c.sortCols), c.orderBy);
    }
}

}  // namespace
}  // namespace orlix::ledgertest
