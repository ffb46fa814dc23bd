// Recurring entries: materialised once per day up to the horizon, edits
// and ends touching only the future pending entries.
#include <gtest/gtest.h>

#include <optional>

#include "internal/repository/recorrencia_repository.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

using repository::Recorrencia;

// Each test pins today first, because it decides which entries are past, future or within the
// horizon. Box 9 is the reserved one that ordinary users may not touch.
class Recurrences : public LedgerDb {
protected:
    void SetUp() override {
        LedgerDb::SetUp();
        AddBox(1, "Banco");
        AddBox(9, "Cofre", true);
        repo_.emplace(*holder_);
    }
    void PinToday(int y, unsigned m, unsigned d) {
        // The old pin is gone before the new one is made, so two never overlap. Noon in UTC leaves
        // no doubt about the day.
        clock_.reset();
        clock_.emplace(testing::UtcInstant(y, m, d, 12), "UTC0");
    }
    // Passo, Fim and Quantidade keep their defaults, which the tests below take as monthly with no
    // end. The first Save creates the recurrence and fills in Codigo; saving the same object again
    // edits it.
    static Recorrencia Rent(const std::string& inicio) {
        Recorrencia r;
        r.CodigoContas = 1;
        r.Historico = "Aluguel";
        r.NumeroDocumento = "ALG";
        r.ValorSaida = 2500;
        r.Inicio = inicio;
        return r;
    }
    // "day|amount|state" of the recurrence's entries, by day; state is
    // P (pending), C (confirmed) or D (deleted).
    std::vector<std::string> Entries(int64_t rec) {
        std::vector<std::string> out;
        // The first half lists linked entries, where deleted takes precedence over confirmed. The
        // second adds soft-deleted entries linked to no recurrence, whichever one they came from,
        // so that a test sees what an edit unlinked. UNION ALL would show a day made twice, and
        // sorting the text sorts by day because it starts with the ISO date.
        auto st = Db().Query(
            "SELECT substr(f.datamovimento, 1, 10) || '|' || printf('%.2f', f.valorsaida + f.valorentrada) || '|' || "
            "CASE WHEN f.excluido = '1' THEN 'D' WHEN f.confirmacao = 1 THEN 'C' ELSE 'P' END FROM fluxo f "
            "JOIN recorrencia_fluxo l ON l.codigofluxo = f.codigofluxo WHERE l.codigorecorrencia = ? "
            "UNION ALL SELECT substr(f.datamovimento, 1, 10) || '|' || printf('%.2f', f.valorsaida) || '|D' "
            "FROM fluxo f WHERE f.excluido = '1' AND f.codigofluxo NOT IN (SELECT codigofluxo FROM "
            "recorrencia_fluxo) ORDER BY 1",
            {rec}, [&](const db::Row& row) {
                out.push_back(row.Text(0));
                return Ok();
            });
        EXPECT_TRUE(st) << st.error().message;
        return out;
    }
    std::optional<testing::PinnedClock> clock_;
    std::optional<repository::RecorrenciaRepository> repo_;
};

TEST_F(Recurrences, MaterialisesToTheHorizonOnceWhateverTheRestarts) {
    PinToday(2027, 1, 15);
    // Monthly runs from 31 December 2026 to 31 December 2027, 13 entries, as 31 January 2028 is
    // still too far ahead. Ending on the 31st although February gave the 28th shows that the day
    // comes from the start, not from the previous entry. Weekly is the start plus 54 steps, or 378
    // days, hence 55.
    struct Case {
        const char* name;
        core::Step step;
        const char* fim;
        int64_t quantidade;
        size_t want;
        const char* last;
    } cases[] = {
        {"monthly, day 31 kept or the month's last", {core::Interval::Monthly}, "", 0, 13, "2027-12-31"},
        {"ends on a day", {core::Interval::Monthly}, "2027-04-30", 0, 5, "2027-04-30"},
        {"ends after a count", {core::Interval::Monthly}, "", 3, 3, "2027-02-28"},
        {"weekly", {core::Interval::Weekly}, "", 0, 55, "2028-01-13"},
        {"yearly", {core::Interval::Yearly}, "", 0, 2, "2027-12-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("DELETE FROM fluxo");
        Exec("DELETE FROM recorrencia_fluxo");
        Recorrencia r = Rent("2026-12-31");
        r.Passo = c.step;
        r.Fim = c.fim;
        r.Quantidade = c.quantidade;
        ASSERT_TRUE(repo_->Save(r, Admin()));
        auto entries = Entries(r.Codigo);
        // Stops on a wrong count, since front() and back() need a vector that is not empty.
        ASSERT_EQ(entries.size(), c.want);
        EXPECT_EQ(entries.front(), "2026-12-31|2500.00|P");
        EXPECT_EQ(entries.back().substr(0, 10), c.last);
        // Two more starts the same day, and one a month later, create only the new days.
        EXPECT_EQ(*repo_->MaterialiseAll(), 0);
        EXPECT_EQ(*repo_->MaterialiseAll(), 0);
        EXPECT_EQ(Entries(r.Codigo).size(), c.want);
        // Closes this case's recurrence by hand. The next case empties both tables, and an open
        // recurrence without entries would be materialised again and spoil the zero counts.
        Exec("UPDATE recorrencia SET encerrada = 1 WHERE codigo = ?", {r.Codigo});
    }
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo WHERE confirmacao <> 0"), 0);

    Recorrencia r = Rent("2026-12-31");
    ASSERT_TRUE(repo_->Save(r, Admin()));
    PinToday(2027, 2, 16);
    EXPECT_EQ(*repo_->MaterialiseAll(), 1);  // 2028-01-31 comes into the horizon
    EXPECT_EQ(*repo_->MaterialiseAll(), 0);
}

TEST_F(Recurrences, EditChangesOnlyFuturePendingEntries) {
    PinToday(2027, 3, 10);
    Recorrencia r = Rent("2027-01-05");
    r.Quantidade = 6;  // January to June
    ASSERT_TRUE(repo_->Save(r, Admin()));
    Exec("UPDATE fluxo SET confirmacao = 1 WHERE substr(datamovimento, 1, 10) = '2027-01-05'");
    // April lies after today, so only its confirmation shields it from the edits below.
    Exec("UPDATE fluxo SET confirmacao = 1 WHERE substr(datamovimento, 1, 10) = '2027-04-05'");
    // Only the entry is marked; its link in recorrencia_fluxo stays, and the day is not made
    // again.
    Exec("UPDATE fluxo SET excluido = '1' WHERE substr(datamovimento, 1, 10) = '2027-05-05'");

    r.ValorSaida = 2700;
    ASSERT_TRUE(repo_->Save(r, Admin()));
    EXPECT_EQ(Entries(r.Codigo), (std::vector<std::string>{
                                     "2027-01-05|2500.00|C",  // confirmed: kept
                                     "2027-02-05|2500.00|P",  // past: kept
                                     "2027-03-05|2500.00|P",  // past: kept
                                     "2027-04-05|2500.00|C",  // confirmed: kept
                                     "2027-05-05|2500.00|D",  // deleted: kept deleted, not made again
                                     "2027-06-05|2700.00|P",  // future pending: follows the edit
                                 }));

    // A new calendar: the future pending days not on it go, the new days come.
    r.Passo = {core::Interval::Days, 20};
    r.Inicio = "2027-03-15";
    r.Quantidade = 3;
    // Steps of 20 days from 15 March give 15 March, 4 April and 24 April. The count of 3 covers
    // the new calendar alone, not the entries already there.
    ASSERT_TRUE(repo_->Save(r, Admin()));
    EXPECT_EQ(Entries(r.Codigo),
              (std::vector<std::string>{
                  "2027-01-05|2500.00|C", "2027-02-05|2500.00|P", "2027-03-05|2500.00|P", "2027-03-15|2700.00|P",
                  "2027-04-04|2700.00|P", "2027-04-05|2500.00|C", "2027-04-24|2700.00|P", "2027-05-05|2500.00|D",
                  "2027-06-05|2700.00|D",  // soft-deleted, no longer linked
              }));
}

TEST_F(Recurrences, EndRemovesOnlyFuturePendingEntries) {
    PinToday(2027, 3, 10);
    Recorrencia r = Rent("2027-03-01");
    r.Passo = {core::Interval::Days, 5};
    r.Quantidade = 4;  // 1, 6, 11, 16 March
    ASSERT_TRUE(repo_->Save(r, Admin()));
    Exec("UPDATE fluxo SET confirmacao = 1 WHERE substr(datamovimento, 1, 10) = '2027-03-16'");
    // After 10 March, the 11th is pending and goes, while the 16th is confirmed and stays.
    ASSERT_TRUE(repo_->End(r.Codigo, Admin()));
    EXPECT_EQ(Entries(r.Codigo), (std::vector<std::string>{"2027-03-01|2500.00|P", "2027-03-06|2500.00|P",
                                                           "2027-03-11|2500.00|D", "2027-03-16|2500.00|C"}));
    // The 11th is still on the calendar, yet an ended recurrence does not get it back.
    EXPECT_EQ(*repo_->MaterialiseAll(), 0);
    EXPECT_TRUE(repo_->End(r.Codigo, Admin()).error().Is(ErrorCode::NotFound));
    EXPECT_TRUE(repo_->Save(r, Admin()).error().Is(ErrorCode::NotFound));  // an ended one is not edited
}

TEST_F(Recurrences, OrdinaryUsersStayOutOfReservedBoxes) {
    PinToday(2027, 3, 10);
    Recorrencia safe = Rent("2027-03-01");
    safe.CodigoContas = 9;
    EXPECT_TRUE(repo_->Save(safe, Ordinary()).error().Is(ErrorCode::Refused));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM recorrencia"), 0);
    ASSERT_TRUE(repo_->Save(safe, Admin()));
    Recorrencia own = Rent("2027-03-01");
    ASSERT_TRUE(repo_->Save(own, Ordinary()));

    auto listed = repo_->List(Ordinary());
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ((*listed)[0].Codigo, own.Codigo);
    EXPECT_EQ((*listed)[0].CaixaNome, "Banco");
    // The start on 1 March has passed by 10 March, so the next monthly day is 1 April.
    EXPECT_EQ((*listed)[0].Proxima, "2027-04-01");
    EXPECT_EQ(repo_->List(Admin())->size(), 2u);
    // The answer is NotFound, as for an ended recurrence, not the Refused given when creating one
    // in a reserved box.
    EXPECT_TRUE(repo_->End(safe.Codigo, Ordinary()).error().Is(ErrorCode::NotFound));
    safe.Historico = "tentativa";
    safe.CodigoContas = 1;
    // The object carries the code from the administrator's Save, so this is an edit. Naming the
    // open box 1 does not help, because the stored box 9 counts too.
    EXPECT_TRUE(repo_->Save(safe, Ordinary()).error().Is(ErrorCode::NotFound));
}

}  // namespace
}  // namespace orlix::ledgertest
