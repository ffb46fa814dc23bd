// The forecast's first warning: the total below zero or a cash box below the
// minimum set for it, whichever comes first, under the reserved-box rule.
#include <gtest/gtest.h>

#include <optional>

#include "internal/core/clock.h"
#include "internal/repository/fluxo_forecast_minimum.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

using core::Money;

// The sign of cents picks the column: Add writes -8000 as a payment of 80.00 and 10000 as a
// receipt of 100.00. Cases that leave out the last field get an unsettled entry, which is overdue
// if its offset is negative.
struct Movement {
    int64_t caixa;
    int offset;     // days from today; settled entries up to today make the opening balance
    int64_t cents;  // positive in, negative out
    bool settled = false;
};

// A case's minimums are saved in the order listed, so a later one for the same box replaces or
// clears the earlier one.
struct Minimum {
    int64_t caixa;
    std::optional<int64_t> cents;  // nullopt clears it
};

// saldo is the box's own balance when caixa is set and the balance of all the boxes measured when
// it is not.
struct Alert {
    int offset;
    int64_t saldo;
    std::optional<int64_t> caixa;  // nullopt: the total below zero
};

class ForecastMinimumTest : public LedgerDb {
protected:
    void SetUp() override {
        LedgerDb::SetUp();
        AddBox(1, "Banco");
        AddBox(2, "Caixa X");
        AddBox(9, "Cofre", true);
    }
    // The day is counted from the current date, so a PinnedClock must be alive when this runs. One
    // of the two amounts is always 0, and a payment is stored as a positive number.
    void Add(const Movement& m) {
        const double in = m.cents > 0 ? m.cents / 100.0 : 0, out = m.cents < 0 ? -m.cents / 100.0 : 0;
        Exec(
            "INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, historico, valorentrada, "
            "valorsaida, confirmacao, excluido) VALUES (?, 1, ?, 'x', ?, ?, ?, 'N')",
            {m.caixa, core::IsoDay(core::DaysFromToday(m.offset)) + " 00:00:00", in, out, int64_t{m.settled ? 1 : 0}});
    }
};

TEST_F(ForecastMinimumTest, FirstAlertIsTheEarliestShortage) {
    testing::PinnedClock clock(testing::UtcInstant(2027, 3, 10, 12), "UTC0");
    // In the first case the total opens at 20000 and falls to -10000 on day 2, before box 2 drops
    // to 2000 on day 5. In the second, box 2 is at 2000 on day 3, under its 5000, while the total
    // stays positive until day 6.
    struct Case {
        const char* name;
        std::vector<Movement> movements;
        // In the tie case the total reaches -5000 and box 1 reaches -15000 on the same day 4, and
        // the total is reported. In the case of two boxes on one day, box 2's minimum is saved
        // first but box 1 is still the one named, so the order of saving does not count.
        std::vector<Minimum> minimums;
        bool admin;
        // Empty means every box the user may see. A filter narrows both the boxes measured and the
        // total: with only box 1 chosen, box 2 may sink to 2000 without a warning.
        std::vector<std::string> caixas;  // the forecast's box filter
        // No value means that the forecast must give no alert at all. The overdue case expects
        // offset 0, because 10000 settled earlier less the 7000 overdue leaves 3000 already today.
        std::optional<Alert> want;
    } cases[] = {
        {"total below zero before any box",
         {{1, 0, 10000, true}, {2, 0, 10000, true}, {1, 2, -30000}, {2, 5, -8000}},
         {{2, 5000}},
         true,
         {},
         Alert{2, -10000, std::nullopt}},
        {"box below its minimum first",
         {{1, 0, 100000, true}, {2, 0, 10000, true}, {2, 3, -8000}, {1, 6, -200000}},
         {{2, 5000}},
         true,
         {},
         Alert{3, 2000, 2}},
        {"the total wins a tie",
         {{1, 0, 10000, true}, {2, 0, 10000, true}, {1, 4, -25000}},
         {{1, 0}},
         true,
         {},
         Alert{4, -5000, std::nullopt}},
        {"on the same day the lower box code comes first",
         {{1, 0, 10000, true}, {2, 0, 10000, true}, {1, 4, -6000}, {2, 4, -6000}},
         {{2, 5000}, {1, 5000}},
         true,
         {},
         Alert{4, 4000, 1}},
        {"exactly at the minimum is not below it",
         {{2, 0, 10000, true}, {2, 1, -5000}},
         {{2, 5000}},
         true,
         {},
         std::nullopt},
        {"no minimum and nothing negative", {{1, 0, 10000, true}, {1, 1, -9999}}, {}, true, {}, std::nullopt},
        {"overdue entries fall on today",
         {{2, -30, 10000, true}, {2, -3, -7000}},
         {{2, 5000}},
         true,
         {},
         Alert{0, 3000, 2}},
        {"an administrator is warned of the reserved box",
         {{1, 0, 10000, true}, {9, 0, 10000, true}, {9, 1, -9000}},
         {{9, 5000}},
         true,
         {},
         Alert{1, 1000, 9}},
        {"an ordinary user never sees the reserved box",
         {{1, 0, 10000, true}, {9, 0, 10000, true}, {9, 1, -30000}},
         {{9, 5000}},
         false,
         {},
         std::nullopt},
        {"a cleared minimum warns no more",
         {{2, 0, 10000, true}, {2, 1, -8000}},
         {{2, 5000}, {2, std::nullopt}},
         true,
         {},
         std::nullopt},
        {"a box left out of the filter is not measured",
         {{1, 0, 10000, true}, {2, 0, 10000, true}, {2, 1, -8000}},
         {{2, 5000}},
         true,
         {"1"},
         std::nullopt},
        {"the chosen box is measured on its own",
         {{1, 0, 10000, true}, {2, 0, 10000, true}, {2, 1, -8000}},
         {{2, 5000}},
         true,
         {"2"},
         Alert{1, 2000, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and a minimum left from the case before could raise a
        // warning of its own.
        Exec("DELETE FROM fluxo");
        Exec("DELETE FROM previsao_minimo");
        for (const auto& m : c.movements) Add(m);
        for (const auto& m : c.minimums) {
            // Minimums are saved as the administrator even when the forecast is read by an
            // ordinary user. Box 9's minimum is thus really stored in that case, and the missing
            // alert comes from the forecast and not from a refused save.
            auto saved = repository::SaveBoxMinimum(*holder_, Admin(), m.caixa,
                                                    m.cents ? std::optional(Money::FromCents(*m.cents)) : std::nullopt);
            ASSERT_TRUE(saved) << saved.error().message;
        }
        models::FiltrosFluxo filtros;
        filtros.Caixas = c.caixas;
        // The ordinary user's total leaves box 9 out as well: it stays at 10000, whereas with the
        // reserved box it would be 20000 - 30000 = -10000.
        auto got = repository::ForecastWithAlerts(*holder_, c.admin ? Admin() : Ordinary(), 30, filtros);
        ASSERT_TRUE(got) << got.error().message;
        ASSERT_EQ(got->primeiroAlerta.has_value(), c.want.has_value());
        // Both sides are known to agree by now, so past this line the alert and the expected one
        // can be read.
        if (!c.want) continue;
        const auto& alert = *got->primeiroAlerta;
        EXPECT_EQ(alert.dia.day, core::DaysFromToday(c.want->offset));
        EXPECT_EQ(alert.dia.saldo, Money::FromCents(c.want->saldo));
        ASSERT_EQ(alert.caixa.has_value(), c.want->caixa.has_value());
        if (c.want->caixa) EXPECT_EQ(alert.caixa->codigo, *c.want->caixa);
        // The total's own first negative day is unchanged by the minimums.
        if (!c.want->caixa) EXPECT_EQ(got->total.primeiroNegativo->day, alert.dia.day);
    }
}

TEST_F(ForecastMinimumTest, OnlyBoxesTheUserMaySeeTakeAMinimum) {
    struct Case {
        const char* name;
        bool admin;
        int64_t caixa;
        bool saved;
    } cases[] = {
        {"ordinary user, own box", false, 2, true},
        {"ordinary user, reserved box", false, 9, false},
        {"administrator, reserved box", true, 9, true},
        {"unknown box", true, 77, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case so that the count below is 1 exactly when this case's save went
        // through.
        Exec("DELETE FROM previsao_minimo");
        const auto user = c.admin ? Admin() : Ordinary();
        auto st = repository::SaveBoxMinimum(*holder_, user, c.caixa, Money::FromCents(12345));
        EXPECT_EQ(st.has_value(), c.saved);
        if (!c.saved) {
            // A reserved box and an unknown one are refused with the same code, which matches the
            // single 404 answer of the route.
            EXPECT_TRUE(st.error().Is(ErrorCode::NotFound));
        }
        EXPECT_EQ(Int("SELECT COUNT(*) FROM previsao_minimo"), c.saved ? 1 : 0);
        // Clearing the box is refused alike and changes nothing else.
        EXPECT_EQ(repository::SaveBoxMinimum(*holder_, user, c.caixa, std::nullopt).has_value(), c.saved);
    }
    // A saved minimum replaces the earlier one; the ordinary user's list
    // leaves the reserved box out.
    ASSERT_TRUE(repository::SaveBoxMinimum(*holder_, Admin(), 9, Money::FromCents(100)));
    // The loop's last case leaves the table empty, so the lists below depend only on these saves.
    // Box 2 is saved twice, first 100 and then 250, to show that the second takes the place of the
    // first.
    ASSERT_TRUE(repository::SaveBoxMinimum(*holder_, Admin(), 2, Money::FromCents(100)));
    ASSERT_TRUE(repository::SaveBoxMinimum(*holder_, Admin(), 2, Money::FromCents(250)));
    auto mine = repository::ListBoxMinimums(*holder_, Ordinary());
    ASSERT_TRUE(mine);
    // One row proves two things: box 9 is left out, and saving box 2 twice did not add a second
    // row.
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ((*mine)[0].codigo, 2);
    EXPECT_EQ((*mine)[0].descricao, "Caixa X");
    EXPECT_EQ((*mine)[0].minimo, Money::FromCents(250));
    auto all = repository::ListBoxMinimums(*holder_, Admin());
    ASSERT_TRUE(all);
    // Boxes 2 and 9; a duplicate row for box 2 would make it three.
    EXPECT_EQ(all->size(), 2u);
}

}  // namespace
}  // namespace orlix::ledgertest
