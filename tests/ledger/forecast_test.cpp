// The projected balance against a day-by-day sum written out plainly, on
// random ledgers, for an administrator and an ordinary user, with and without
// random box and chart-line filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "internal/core/clock.h"
#include "internal/repository/fluxo_forecast.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

// A generated row has an amount on one side only and 0 on the other. A plano of 0 is an entry
// without a chart line.
struct Row {
    int offset;              // days from today
    int64_t entrada, saida;  // cents
    int64_t caixa, plano;
    bool settled, deleted;
};

// Codes as the ledger's filter carries them; empty means every one.
struct Scope {
    std::vector<int64_t> caixas, planos;
    // The forecast takes its codes as strings, while BruteForce reads the numeric lists directly.
    // Both come from the same Scope, so the two sides of the comparison always use the same
    // filter.
    models::FiltrosFluxo Filtros() const {
        models::FiltrosFluxo f;
        for (auto c : caixas) f.Caixas.push_back(std::to_string(c));
        for (auto p : planos) f.PlanosContas.push_back(std::to_string(p));
        return f;
    }
};

// An empty list lets everything through instead of nothing, as an empty filter does in the
// forecast.
bool In(const std::vector<int64_t>& codes, int64_t code) {
    return codes.empty() || std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Each code is kept about half the time, and the order is preserved. The result may be empty,
// which a Scope reads as no filter, so some rounds can restrict only boxes or only lines.
std::vector<int64_t> SomeOf(std::mt19937& rng, std::vector<int64_t> all) {
    std::vector<int64_t> out;
    for (auto c : all)
        if (rng() % 2) out.push_back(c);
    return out;
}

// What the forecast must say, summed entry by entry.
repository::Forecast BruteForce(const std::vector<Row>& rows, bool admin, int days, const Scope& scope) {
    repository::Forecast f;
    // The index is the number of days from today. There must be at least one day, because overdue
    // entries are added to index 0.
    std::vector<core::Money> in(days), out(days);
    for (const auto& r : rows) {
        // Box 9 is the reserved one, hidden from an ordinary user even when the filter names it.
        if (r.deleted || (!admin && r.caixa == 9)) continue;
        if (!In(scope.caixas, r.caixa) || !In(scope.planos, r.plano)) continue;
        const auto e = core::Money::FromCents(r.entrada), s = core::Money::FromCents(r.saida);
        // The order of the branches matters. Settled entries up to today go to the opening
        // balance, and unsettled ones before today are overdue and move to day 0, so an unsettled
        // payment of 700 at offset -3 adds 700 to out[0]. What reaches the last branch has an
        // offset of 0 or more and can be used as an index; entries beyond the window are left out.
        if (r.settled && r.offset <= 0) {
            f.saldoInicial += e - s;
        } else if (!r.settled && r.offset < 0) {
            f.atrasados++;
            f.atrasadosEntradas += e;
            f.atrasadosSaidas += s;
            in[0] += e;
            out[0] += s;
        } else if (r.offset < days) {
            in[r.offset] += e;
            out[r.offset] += s;
        }
    }
    core::Money saldo = f.saldoInicial;
    for (int i = 0; i < days; ++i) {
        saldo += in[i] - out[i];
        f.dias.push_back({core::DaysFromToday(i), in[i], out[i], saldo});
        // Only the first day below zero is kept, with its balance; a balance of exactly 0 does not
        // count.
        if (!f.primeiroNegativo && saldo.IsNegative()) f.primeiroNegativo = f.dias.back();
    }
    return f;
}

class ForecastTest : public LedgerDb {};

TEST_F(ForecastTest, MatchesTheDayByDaySumOnRandomLedgers) {
    testing::PinnedClock clock(testing::UtcInstant(2027, 2, 27, 23, 30), "<-03>3");  // already the 28th in UTC
    AddBox(1, "Banco");
    AddBox(2, "Caixa");
    AddBox(9, "Cofre", true);
    // The seed is fixed, so every run builds the same ledgers and a failure can be repeated.
    // Adding or moving a draw changes all the rows after it.
    std::mt19937 rng(20);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        Exec("DELETE FROM fluxo");
        std::vector<Row> rows;
        for (int i = 0; i < 300; ++i) {
            // About a third of the rows fall in the reserved box, enough to make the two users'
            // totals differ.
            const int64_t caixa = rng() % 3 == 0 ? 9 : static_cast<int64_t>(1 + rng() % 2);
            // Offsets run from -100 to 399, so there are overdue entries and also some past the
            // end of the 365-day window. The cast comes before the subtraction because rng returns
            // an unsigned number, which would wrap below 0. Braces are evaluated from left to
            // right, which keeps the order of the draws fixed.
            Row r{static_cast<int>(rng() % 500) - 100,
                  0,
                  0,
                  caixa,
                  static_cast<int64_t>(rng() % 4),
                  rng() % 2 == 0,
                  rng() % 7 == 0};
            (rng() % 3 == 0 ? r.entrada : r.saida) = static_cast<int64_t>(rng() % 500000) + 1;
            // Every second row carries a time of day, so the forecast must compare days and not
            // whole timestamps: an entry settled today at 14:20 still belongs to the opening
            // balance.
            const std::string day = core::IsoDay(core::DaysFromToday(r.offset)) + (i % 2 ? " 14:20:00" : " 00:00:00");
            Exec(
                "INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, historico, valorentrada, "
                "valorsaida, confirmacao, excluido) VALUES (?, ?, ?, 'x', ?, ?, ?, ?)",
                {r.caixa, r.plano, day, r.entrada / 100.0, r.saida / 100.0, int64_t{r.settled ? 1 : 0},
                 r.deleted ? "1" : "N"});
            rows.push_back(r);
        }
        // No filter, then random boxes (the reserved one among them) and
        // chart lines (0 is an entry without one).
        std::vector<Scope> scopes = {{}};
        // Either list may come out empty or complete, so these scopes can also repeat the
        // unfiltered one.
        for (int i = 0; i < 3; ++i) scopes.push_back({SomeOf(rng, {1, 2, 9}), SomeOf(rng, {0, 1, 2, 3})});
        for (const auto& scope : scopes)
            for (bool admin : {true, false}) {
                SCOPED_TRACE(admin ? "admin" : "ordinary");
                SCOPED_TRACE(::testing::Message() << scope.Filtros().Caixas.size() << " boxes, "
                                                  << scope.Filtros().PlanosContas.size() << " lines");
                for (int days : {30, 365}) {
                    auto got =
                        repository::ForecastBalance(*holder_, admin ? Admin() : Ordinary(), days, scope.Filtros());
                    ASSERT_TRUE(got) << got.error().message;
                    auto want = BruteForce(rows, admin, days, scope);
                    EXPECT_EQ(got->saldoInicial, want.saldoInicial);
                    EXPECT_EQ(got->atrasados, want.atrasados);
                    EXPECT_EQ(got->atrasadosEntradas, want.atrasadosEntradas);
                    EXPECT_EQ(got->atrasadosSaidas, want.atrasadosSaidas);
                    // The sizes must agree before the loop reads both lists by index. The checks
                    // inside it stop at the first wrong day, since balances accumulate and one
                    // error would otherwise be reported again for every later day.
                    ASSERT_EQ(got->dias.size(), want.dias.size());
                    for (size_t i = 0; i < want.dias.size(); ++i) {
                        ASSERT_EQ(got->dias[i].day, want.dias[i].day) << i;
                        ASSERT_EQ(got->dias[i].entradas, want.dias[i].entradas) << i;
                        ASSERT_EQ(got->dias[i].saidas, want.dias[i].saidas) << i;
                        ASSERT_EQ(got->dias[i].saldo, want.dias[i].saldo) << i;
                    }
                    ASSERT_EQ(got->primeiroNegativo.has_value(), want.primeiroNegativo.has_value());
                    if (want.primeiroNegativo) EXPECT_EQ(got->primeiroNegativo->day, want.primeiroNegativo->day);
                }
            }
    }
}

}  // namespace
}  // namespace orlix::ledgertest
