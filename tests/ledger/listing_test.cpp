/*
 * Checks what GetFluxos returns for the ledger listing: the rows, their order, the totals, the
 * page numbers and the balance carried from one page to the next. Tests seed the fixture's
 * database, set fields of FiltrosFluxo and read a page, mostly through Get. A page arrives with
 * its opening balance in Totais.SaldoInicial, and ApplyRunningBalance turns that into a balance
 * per row. It therefore has to run on a page before a test compares SaldoLinha. Money is compared
 * exactly, without a tolerance.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

using models::FiltrosFluxo;
using repository::ApplyRunningBalance;

class Listing : public LedgerDb {
protected:
    // A failed read is recorded with EXPECT and yields a blank page, because ASSERT cannot be used
    // in a function that returns a value. Callers that index Items therefore assert its size
    // first, so that a failure stops the test instead of reading past the end.
    repository::FluxoPage Get(const FiltrosFluxo& f, const models::SessionUser& user = Admin()) {
        auto page = fluxo_->GetFluxos(f, user);
        EXPECT_TRUE(page) << page.error().message;
        return page ? *page : repository::FluxoPage{};
    }
    // n entries on consecutive days from 2024-01-01, entry i worth i in and 1 out.
    void AddDays(int n) {
        // Months are cut at 28 days so that every date exists: entry 28 falls on 2024-01-28, entry
        // 29 on 2024-02-01 and entry 250 on 2024-09-26. Beyond n = 336 the month would become 13.
        // Dates rise with the code, so date order and code order agree.
        for (int i = 1; i <= n; ++i) {
            char date[32];
            std::snprintf(date, sizeof date, "2024-%02d-%02d 00:00:00", 1 + (i - 1) / 28, 1 + (i - 1) % 28);
            AddEntry(i, date, i, 1);
        }
    }
};

TEST_F(Listing, EmptyLedgerGivesOnePageOfNothing) {
    auto page = Get({});
    EXPECT_TRUE(page.Items.empty());
    EXPECT_EQ(page.Totais.TotalRegistros, 0);
    EXPECT_EQ(page.Totais.Pagina, 1);
    // Zero entries still make one page; dividing the count by the page size and rounding up would
    // give 0.
    EXPECT_EQ(page.Totais.TotalPaginas, 1);
    EXPECT_EQ(page.Totais.Entradas, 0);
    EXPECT_EQ(page.Totais.Saidas, 0);
    EXPECT_EQ(page.Totais.SaldoFinal, 0);
}

TEST_F(Listing, PagesOfAHundredWithCarriedBalance) {
    AddDays(250);
    FiltrosFluxo f;
    auto first = Get(f);
    ASSERT_EQ(first.Items.size(), 100u);
    EXPECT_EQ(first.Totais.TotalRegistros, 250);
    EXPECT_EQ(first.Totais.TotalPaginas, 3);
    // The totals cover the whole selection and not just the page: 31375 in, 250 out, 31125 left.
    EXPECT_EQ(first.Totais.Entradas, 250 * 251 / 2);
    EXPECT_EQ(first.Totais.Saidas, 250);
    EXPECT_EQ(first.Totais.SaldoInicial, 0);
    EXPECT_EQ(first.Totais.SaldoFinal, 250 * 251 / 2 - 250);
    // The reported query carries the order but no paging clause, so it describes the full
    // selection.
    EXPECT_EQ(first.QuerySQL.find("LIMIT"), std::string::npos);
    EXPECT_NE(first.QuerySQL.find("ORDER BY f.datamovimento ASC, f.codigofluxo ASC"), std::string::npos);
    // Fills SaldoLinha, which the check on page 2 reads from this page's last row.
    ApplyRunningBalance(first.Items, first.Totais.SaldoInicial);

    f.Pagina = 2;
    auto second = Get(f);
    ASSERT_EQ(second.Items.size(), 100u);
    EXPECT_EQ(second.Items.front().CodigoFluxo, 101);
    EXPECT_EQ(second.Totais.Pagina, 2);
    // The running balance continues from the last row of page 1.
    EXPECT_EQ(second.Totais.SaldoInicial, first.Items.back().SaldoLinha);
    // Entries 1 to 100 bring in 5050 and take out 100, so page 2 opens at 4950.
    EXPECT_EQ(second.Totais.SaldoInicial, 100 * 101 / 2 - 100);

    f.Pagina = 3;
    auto third = Get(f);
    ASSERT_EQ(third.Items.size(), 50u);
    EXPECT_EQ(third.Items.front().CodigoFluxo, 201);
    // Page 3 opens at 19900, the net of entries 1 to 200, and its 50 rows must end on the overall
    // 31125.
    ApplyRunningBalance(third.Items, third.Totais.SaldoInicial);
    EXPECT_EQ(third.Items.back().SaldoLinha, third.Totais.SaldoFinal);

    // A page past the end is not pulled back to the last one. It keeps its number, has no rows,
    // and everything selected counts as coming before it, so opening and final balance are equal.
    f.Pagina = 5;
    auto beyond = Get(f);
    EXPECT_TRUE(beyond.Items.empty());
    EXPECT_EQ(beyond.Totais.Pagina, 5);
    EXPECT_EQ(beyond.Totais.SaldoInicial, beyond.Totais.SaldoFinal);
}

// Cent figures that a binary fraction cannot hold add to the cent however
// many there are: the totals, the balance carried to a later page and the
// running balance agree exactly with the sum of the printed figures.
TEST_F(Listing, TotalsAndBalancesAddToTheCent) {
    // All 30000 rows share one date, so the code alone decides their order. Neither 0.1 nor 0.07
    // is exact in binary, and adding them one by one as doubles would drift away from the round
    // totals expected below.
    Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
        "INSERT INTO fluxo (codigofluxo, codigocontas, codigoplanodecontas, datamovimento, valorentrada, "
        "valorsaida, excluido) SELECT i, 1, 1, '2024-01-01 00:00:00', 0.1, 0.07, 'N' FROM n");
    FiltrosFluxo f;
    // The last page holds rows 29901 to 30000. The 29900 rows before it net 0.03 each, which gives
    // the opening 897, and its first row brings that to 897.03.
    f.Pagina = 300;
    auto last = Get(f);
    EXPECT_EQ(last.Totais.Entradas, 3000.0);
    EXPECT_EQ(last.Totais.Saidas, 2100.0);
    EXPECT_EQ(last.Totais.SaldoFinal, 900.0);
    EXPECT_EQ(last.Totais.SaldoInicial, 897.0);
    ApplyRunningBalance(last.Items, last.Totais.SaldoInicial);
    ASSERT_EQ(last.Items.size(), 100u);
    EXPECT_EQ(last.Items.front().SaldoLinha, 897.03);
    EXPECT_EQ(last.Items.back().SaldoLinha, last.Totais.SaldoFinal);
}

TEST_F(Listing, CarriedBalanceFollowsTheChosenOrder) {
    AddBox(1, "Zeta");
    AddBox(2, "Alfa");
    // Codes 1 to 100 go to box 1 at 1 each and codes 101 to 150 to box 2 at 1000 each, so code
    // order and box-name order put different rows on page 1.
    for (int i = 1; i <= 150; ++i) AddEntry(i, "2024-01-01 00:00:00", i <= 100 ? 1 : 1000, 0, i <= 100 ? 1 : 2);
    FiltrosFluxo f;
    f.SortCols = "caixa_nome_ASC,f.codigofluxo_ASC";
    f.Pagina = 2;
    auto page = Get(f);
    // "Alfa" (box 2, 50 entries of 1000) sorts first, then 50 entries of box 1.
    ASSERT_EQ(page.Items.size(), 50u);
    EXPECT_EQ(page.Items.front().CaixaNome, "Zeta");
    // Page 1 in name order is worth 50050. Carrying the first 100 rows by code instead would give
    // 100.
    EXPECT_EQ(page.Totais.SaldoInicial, 50 * 1000 + 50 * 1);
    EXPECT_NE(page.QuerySQL.find("ORDER BY c.descricao ASC, f.codigofluxo ASC"), std::string::npos);
}

// Sorting on a column shared by many rows: page 2 must continue page 1 both in
// its rows and in its carried balance, whatever order SQLite picks for ties.
TEST_F(Listing, TiedSortKeysKeepPagesAndBalanceContinuous) {
    AddBox(1, "Banco");
    AddBox(2, "Caixa");
    AddLine(1, "Receitas", "REC");
    AddLine(2, "Despesas", "DES");
    // Codes out of insertion order, so the table's own order is no tie-breaker.
    for (int i = 0; i < 180; ++i) {
        // 7 and 180 share no factor, so i * 7 % 180 takes each value from 0 to 179 once and the
        // codes are exactly 1 to 180: i = 0 gives 1, i = 1 gives 8, i = 26 gives 3.
        int64_t code = (i * 7) % 180 + 1;
        // Multiples of 3 are outflows of twice their code and the rest are inflows, so swapping
        // tied rows across the page break would change the carried balance.
        bool in = code % 3 != 0;
        AddEntry(code, "2024-05-0" + std::to_string(1 + i % 3) + " 00:00:00", in ? code : 0, in ? 0 : code * 2,
                 1 + code % 2, 1 + (code / 2) % 2);
    }
    // Boxes and lines split the rows 90 and 90, and dates split them into three groups of 60, so
    // for those sorts the break after row 100 falls inside a group of ties.
    for (const char* sort : {"cont_ASC", "caixa_nome_DESC", "f.confirmacao_ASC", "f.datamovimento_DESC"}) {
        SCOPED_TRACE(sort);
        FiltrosFluxo f;
        f.SortCols = sort;
        auto first = Get(f);
        ApplyRunningBalance(first.Items, first.Totais.SaldoInicial);
        f.Pagina = 2;
        auto second = Get(f);
        ASSERT_EQ(first.Items.size() + second.Items.size(), 180u);
        EXPECT_EQ(second.Totais.SaldoInicial, first.Items.back().SaldoLinha);
        std::set<int64_t> seen;
        for (const auto& page : {first, second})
            for (const auto& item : page.Items) seen.insert(item.CodigoFluxo);
        EXPECT_EQ(seen.size(), 180u);  // no row on both pages, none on neither
        EXPECT_TRUE(first.QuerySQL.ends_with(", f.codigofluxo ASC")) << first.QuerySQL;
    }
}

// The shortcuts follow the local calendar on either side of midnight, west
// and east of UTC, where UTC's date differs from the user's.
TEST_F(Listing, ShortcutsMeanTheLocalDay) {
    AddEntry(1, "2024-02-22 09:00:00", 1, 0);
    AddEntry(2, "2024-02-28 09:00:00", 2, 0);
    AddEntry(3, "2024-02-29 23:59:00", 4, 0);
    AddEntry(4, "2024-03-01 00:01:00", 8, 0);
    struct Case {
        // With February 29 as today, the week takes in February 22 and also entry 4, dated the
        // next day. With March 1 as today, February 22 drops out. The month follows the local date
        // too, so it changes at local midnight.
        const char* name;
        core::Instant at;
        // POSIX zone text counts hours west of UTC as positive: "<-03>3" is three hours behind and
        // "<+09>-9" nine ahead. In the first case 01:30 UTC on March 1 is therefore 22:30 on
        // February 29.
        const char* zone;
        std::vector<int64_t> today, week, month;
    } cases[] = {
        {"west, evening: UTC is already tomorrow",
         testing::UtcInstant(2024, 3, 1, 1, 30),
         "<-03>3",
         {3},
         {1, 2, 3, 4},
         {1, 2, 3}},
        {"west, after midnight", testing::UtcInstant(2024, 3, 1, 3, 30), "<-03>3", {4}, {2, 3, 4}, {4}},
        {"east, after midnight: UTC is still yesterday",
         testing::UtcInstant(2024, 2, 29, 15, 30),
         "<+09>-9",
         {4},
         {2, 3, 4},
         {4}},
        {"east, before midnight", testing::UtcInstant(2024, 2, 29, 14, 30), "<+09>-9", {3}, {1, 2, 3, 4}, {1, 2, 3}},
    };
    auto codes = [&](void (*set)(FiltrosFluxo&)) {
        FiltrosFluxo f;
        set(f);
        std::vector<int64_t> out;
        for (const auto& item : Get(f).Items) out.push_back(item.CodigoFluxo);
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pin has to outlive the four reads below, since the local day is worked out while
        // each listing runs.
        testing::PinnedClock pin(c.at, c.zone);
        EXPECT_EQ(codes([](FiltrosFluxo& f) { f.AtalhoHoje = true; }), c.today);
        EXPECT_EQ(codes([](FiltrosFluxo& f) { f.CadastradoHoje = true; }), c.today);
        EXPECT_EQ(codes([](FiltrosFluxo& f) { f.AtalhoSemana = true; }), c.week);
        EXPECT_EQ(codes([](FiltrosFluxo& f) { f.AtalhoMes = true; }), c.month);
    }
}

// The entries before March 1 that are not deleted net 200 - 500 = -300. The flag and the start
// date together put a synthetic row with that balance ahead of the period's own entry.
TEST_F(Listing, NegativePreviousBalanceOpensPageOne) {
    AddEntry(1, "2024-02-10 00:00:00", 0, 500);
    AddEntry(2, "2024-02-20 00:00:00", 200, 0);
    AddEntry(3, "2024-02-25 00:00:00", 0, 999, 1, 1, "1");  // deleted: never in a balance
    AddEntry(4, "2024-03-01 00:00:00", 50, 0);
    FiltrosFluxo f;
    f.PeriodoMovIni = "2024-03-01";
    f.SaldoAnterior = true;
    auto page = Get(f);
    ASSERT_EQ(page.Items.size(), 2u);
    const auto& saldo = page.Items.front();
    EXPECT_TRUE(saldo.IsSaldoRow);
    EXPECT_EQ(saldo.Historico, "SALDO ANTERIOR");
    EXPECT_EQ(saldo.Cont, "SLD");
    EXPECT_EQ(saldo.CaixaNome, "-");
    // The synthetic row is dated at the period's start and keeps the space form, while stored
    // dates come back with "T" and "Z".
    EXPECT_EQ(saldo.DataMovimento, "2024-03-01 00:00:00");
    EXPECT_EQ(saldo.ValorEntrada, 0);
    // A negative balance is shown as a positive outflow of 300, with nothing on the inflow side.
    EXPECT_EQ(saldo.ValorSaida, 300);
    EXPECT_EQ(page.SaldoAnterior.Saldo, -300);
    EXPECT_EQ(page.SaldoAnterior.Saidas, 500);
    EXPECT_EQ(page.Totais.SaldoInicial, -300);
    EXPECT_EQ(page.Totais.SaldoFinal, -250);
    EXPECT_EQ(page.Totais.TotalRegistros, 1);  // the synthetic row is not counted
    ApplyRunningBalance(page.Items, page.Totais.SaldoInicial);
    // The opening balance already contains the synthetic row's amount, so the running balance must
    // not subtract it again; doing so would give -600 here.
    EXPECT_EQ(page.Items[0].SaldoLinha, -300);
    EXPECT_EQ(page.Items[1].SaldoLinha, -250);

    f.Pagina = 2;
    auto later = Get(f);
    EXPECT_TRUE(later.Items.empty());
    // Page 2 gets no synthetic row. Its opening balance is the previous -300 plus the 50 on page
    // 1.
    EXPECT_EQ(later.Totais.SaldoInicial, -250);
}

// A day's entries are every text that starts with it: bare dates, a "T"
// before the time (as legacy files write it) and fractions of the last
// second. None may fall between the period and its previous balance.
TEST_F(Listing, EveryStoredFormOfADayBelongsToThatDay) {
    // These dates are awkward when compared as text. "T" sorts after a space, so a bound of
    // "2024-01-31 23:59:59" would lose entries 4 and 5, and a bare "2024-01-01" sorts before
    // "2024-01-01 00:00:00", so a lower bound with a time would lose entry 2.
    AddEntry(1, "2023-12-31T23:30:00", 10, 0);
    AddEntry(2, "2024-01-01", 1, 0);
    AddEntry(3, "2024-01-15 12:00:00", 2, 0);
    AddEntry(4, "2024-01-31T10:00:00", 4, 0);
    AddEntry(5, "2024-01-31 23:59:59.5", 8, 0);
    AddEntry(6, "2024-02-01", 100, 0);
    struct Case {
        const char* name;
        bool otherDates;  // a filter the kept summaries cannot answer
    } cases[] = {{"movement dates only", false}, {"with registration dates too", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FiltrosFluxo f;
        f.PeriodoMovIni = "2024-01-01";
        f.PeriodoMovFim = "2024-01-31";
        f.SaldoAnterior = true;
        // The registration range is wide enough to let the same entries through, so both cases
        // must reach the same figures: 10 before the period, 1 + 2 + 4 + 8 = 15 inside it and 25
        // at the end.
        if (c.otherDates) {
            f.PeriodoCadIni = "2023-01-01";
            f.PeriodoCadFim = "2024-12-31";
        }
        auto page = Get(f);
        EXPECT_EQ(page.Totais.TotalRegistros, 4);
        EXPECT_EQ(page.Totais.Entradas, 15);
        EXPECT_EQ(page.SaldoAnterior.Entradas, 10);
        EXPECT_EQ(page.Totais.SaldoFinal, 25);
        std::set<int64_t> codes;
        for (const auto& row : page.Items)
            if (!row.IsSaldoRow) codes.insert(row.CodigoFluxo);
        EXPECT_EQ(codes, (std::set<int64_t>{2, 3, 4, 5}));
    }
}

TEST_F(Listing, PreviousBalanceNeedsBothTheFlagAndAStartDate) {
    AddEntry(1, "2024-02-10 00:00:00", 0, 500);
    AddEntry(2, "2024-03-05 00:00:00", 10, 0);
    FiltrosFluxo noStart;
    noStart.SaldoAnterior = true;
    auto page = Get(noStart);
    ASSERT_EQ(page.Items.size(), 2u);
    EXPECT_FALSE(page.Items[0].IsSaldoRow);
    // Without a start date there is no "before", so the flag alone adds no row and carries
    // nothing.
    EXPECT_EQ(page.Totais.SaldoInicial, 0);
    EXPECT_EQ(page.SaldoAnterior.Saidas, 0);

    FiltrosFluxo startOnly;
    startOnly.PeriodoMovIni = "2024-03-01";
    page = Get(startOnly);
    ASSERT_EQ(page.Items.size(), 1u);
    EXPECT_FALSE(page.Items[0].IsSaldoRow);
    // Without the flag, the -500 from before the period stays out of the opening balance even
    // though SaldoAnterior reports it.
    EXPECT_EQ(page.Totais.SaldoInicial, 0);
    EXPECT_EQ(page.SaldoAnterior.Saldo, -500);  // filled all the same
}

TEST_F(Listing, DeletedRowsShownAreCountedButNotSummed) {
    AddEntry(1, "2024-01-01 00:00:00", 100, 0);
    // The marks "1" and "S" count as deleted, while "0" and the default do not.
    AddEntry(2, "2024-01-02 00:00:00", 40, 0, 1, 1, "1");
    AddEntry(3, "2024-01-03 00:00:00", 0, 30, 1, 1, "S");
    AddEntry(4, "2024-01-04 00:00:00", 0, 10, 1, 1, "0");
    FiltrosFluxo f;
    f.MostrarExcluidos = true;
    auto page = Get(f);
    ASSERT_EQ(page.Items.size(), 4u);
    EXPECT_EQ(page.Totais.TotalRegistros, 4);
    EXPECT_EQ(page.Totais.Entradas, 100);
    EXPECT_EQ(page.Totais.Saidas, 10);
    ApplyRunningBalance(page.Items, page.Totais.SaldoInicial);
    EXPECT_EQ(page.Items[1].Excluido, "1");
    // A deleted row repeats the balance of the row above it, so the column reads 100, 100, 100,
    // 90.
    EXPECT_EQ(page.Items[1].SaldoLinha, 100);
    EXPECT_EQ(page.Items[2].Excluido, "S");  // the stored mark is kept as it is
    EXPECT_EQ(page.Items[2].SaldoLinha, 100);
    EXPECT_EQ(page.Items[3].SaldoLinha, 90);
    const bool deleted[] = {false, true, true, false};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(page.Items[i].Deleted, deleted[i]) << page.Items[i].Excluido;

    f.MostrarExcluidos = false;
    EXPECT_EQ(Get(f).Totais.TotalRegistros, 2);
}

TEST_F(Listing, RowsCarryJoinedNamesAndDefaults) {
    AddBox(1, "Caixa Central");
    AddLine(1, "Receitas", "REC", "#aabbcc");
    AddEntry(1, "2024-03-01 14:30:00", 10, 0);
    AddEntry(2, "2024-03-02 00:00:00", 10, 0, 9, 9);  // box and line that name no row
    // Leaves the box, the document number and the amounts unset and stores a date that is no date.
    // As text "ontem" sorts after the digits, which makes this the third row.
    Exec("INSERT INTO fluxo (codigofluxo, datamovimento, excluido) VALUES (3, 'ontem', 'N')");
    auto page = Get({});
    ASSERT_EQ(page.Items.size(), 3u);
    const auto& a = page.Items[0];
    EXPECT_EQ(a.CaixaNome, "Caixa Central");
    EXPECT_EQ(a.DescricaoConta, "Caixa Central");
    EXPECT_EQ(a.DescricaoPlano, "Receitas");
    EXPECT_EQ(a.Cont, "REC");
    EXPECT_EQ(a.MnemonicoPlano, "REC");
    EXPECT_EQ(a.CorFundoPlano, "#aabbcc");
    EXPECT_EQ(a.DataMovimento, "2024-03-01T14:30:00Z");
    EXPECT_EQ(a.Excluido, "N");
    const auto& orphan = page.Items[1];
    // The stored box code survives although no box matches it; just the joined names fall back to
    // empty text and the colour to white.
    EXPECT_EQ(orphan.CodigoContas, 9);
    EXPECT_EQ(orphan.CaixaNome, "");
    EXPECT_EQ(orphan.DescricaoPlano, "");
    EXPECT_EQ(orphan.Cont, "");
    EXPECT_EQ(orphan.CorFundoPlano, "#ffffff");
    const auto& bare = page.Items[2];
    EXPECT_EQ(bare.CodigoContas, 0);
    EXPECT_EQ(bare.NumeroDocumento, "");
    EXPECT_EQ(bare.ValorEntrada, 0);
    // Text that cannot be read as a date is passed through unchanged instead of failing the row.
    EXPECT_EQ(bare.DataMovimento, "ontem");
    EXPECT_EQ(bare.DataOcorrencia, "");
}

TEST_F(Listing, OrdinaryUsersNeverSeeReservedBoxes) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    AddEntry(1, "2024-01-01 00:00:00", 10, 0, 1);
    AddEntry(2, "2024-01-02 00:00:00", 20, 0, 2);
    // In SQL a comparison with NULL is neither true nor false, so a plain condition on the box
    // would silently drop this row. It belongs to no reserved box and must stay visible.
    Exec(
        "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, valorentrada, excluido) "
        "VALUES (3, NULL, '2024-01-03 00:00:00', 30, 'N')");
    AddEntry(4, "2024-01-04 00:00:00", 40, 0, 0);  // no box, as the start-up repair stores it
    auto own = Get({}, Ordinary());
    ASSERT_EQ(own.Items.size(), 3u);
    EXPECT_EQ(own.Items[0].CodigoFluxo, 1);
    EXPECT_EQ(own.Items[1].CodigoFluxo, 3);
    EXPECT_EQ(own.Items[2].CodigoFluxo, 4);
    // The totals obey the same restriction as the rows: 10 + 30 + 40, without the reserved 20,
    // which would otherwise leak through the sum.
    EXPECT_EQ(own.Totais.Entradas, 80);
    EXPECT_EQ(Get({}, Admin()).Items.size(), 4u);
}

TEST_F(Listing, UnreadableRowFailsTheListing) {
    AddEntry(1, "2024-01-01 00:00:00", 10, 0);
    Exec("UPDATE fluxo SET valorentrada = 'dez' WHERE codigofluxo = 1");
    // Calls GetFluxos directly because Get would report the expected error as a test failure.
    auto page = fluxo_->GetFluxos({}, Admin());
    ASSERT_FALSE(page);
    // rfind with position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(page.error().message.rfind("erro scan fluxo: ", 0), 0u) << page.error().message;
}

}  // namespace
}  // namespace orlix::ledgertest
