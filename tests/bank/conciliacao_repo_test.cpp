// The reconciliation's storage: a batch confirmed and undone as a whole,
// and every choice that does not hold refused without a trace.
#include <gtest/gtest.h>

#include "tests/bank/conciliacao_fixture.h"

namespace orlix::banktest {
namespace {

using ledgertest::Admin;
using ledgertest::Ordinary;
using repository::ConciliacaoCreate;
using repository::ConciliacaoSettle;

// Box 1 holds an opening balance and two entries that answer the first three statement lines,
// while the fourth line, the fee, has no entry. The statement is already uploaded for box 1 by the
// administrator, so a test can go straight to Confirm, naming lines by "1" to "4".
class Reconciliation : public ConciliacaoDb {
protected:
    void SetUp() override {
        ConciliacaoDb::SetUp();
        AddBox(1, "Banco");
        AddBox(2, "Outro banco");
        AddBox(3, "Cofre", /*reserved=*/true);
        AddLine(5, "Tarifas", "TAR");
        AddEntry(10, "2026-01-01 00:00:00", 1000.00, 0);  // opening balance, settled long ago
        // Entry 10 starts out settled, so an undo that merely cleared the flag on every entry of
        // the batch would be caught.
        Exec("UPDATE fluxo SET confirmacao = 1 WHERE codigofluxo = 10");
        AddEntry(11, "2026-01-05 00:00:00", 0, 150.25);
        AddEntry(12, "2026-01-07 00:00:00", 300.00, 0);
        AddEntry(13, "2026-01-05 00:00:00", 0, 150.25, 2);  // the other box
        // The bank's statement: the opening deposit, both entries, and a fee the ledger lacks.
        statement_ = MakeStatement({{1, 100000, "Saldo inicial", "B0"},
                                    {5, -15025, "Pão de Açúcar", "B1", "778"},
                                    {6, 30000, "Depósito", "B2"},
                                    {6, -890, "Tarifa pacote", "B3"}});
        // This comes to 114085 cents, the sum of the four lines, and the test of a full
        // confirmation compares the box with it.
        statement_.closingBalance = core::Money::FromCents(100000 - 15025 + 30000 - 890);
        ASSERT_TRUE(repo_->SaveUpload(1, Admin(), statement_));
    }
    // Adds up settled and pending entries alike, in whole cents, and leaves out those whose
    // excluido is no longer 'N'. An empty box gives 0 through COALESCE.
    int64_t BoxSumCents(int64_t box) {
        return Int(
            "SELECT COALESCE(SUM(CAST(ROUND(valorentrada * 100) AS INTEGER) - "
            "CAST(ROUND(valorsaida * 100) AS INTEGER)), 0) FROM fluxo WHERE codigocontas = ? AND excluido = 'N'",
            {box});
    }
    bank::Statement statement_;
};

TEST_F(Reconciliation, ConfirmSettlesAndCreatesThenUndoPutsEverythingBack) {
    const std::string before = Entries();
    auto done = repo_->Confirm(1, Admin(), {{"1", 10}, {"2", 11}, {"3", 12}}, {{"4", 5}});
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(done->baixados, 3);
    EXPECT_EQ(done->criados, 1);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo WHERE codigofluxo IN (11, 12) AND confirmacao = 1"), 2);
    // The new entry gets 14, the code after the highest one in use. Its date, text and amount come
    // from the statement line, and -890 cents land as 8.9 in valorsaida because the line is a
    // debit.
    EXPECT_EQ(Text("SELECT datamovimento || '|' || historico || '|' || valorsaida || '|' || codigoplanodecontas || "
                   "'|' || confirmacao || '|' || codigocontas FROM fluxo WHERE codigofluxo = 14"),
              "2026-01-06 00:00:00|Tarifa pacote|8.9|5|1|1");
    // The ledger was complete once the fee was added: the box adds up to the bank's balance.
    EXPECT_EQ(BoxSumCents(1), statement_.closingBalance->Cents());
    // Settled and created lines both count as reconciled, hence four keys for three settlements
    // and one creation.
    auto keys = repo_->ReconciledKeys(1);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 4u);
    auto open = repo_->OpenEntries(1, Jan(1), Jan(31));
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->empty());

    // The batch was made by the administrator, yet an ordinary user may undo it, since box 1 is
    // not reserved.
    ASSERT_TRUE(repo_->Undo(done->lote, Ordinary()));
    // The created entry is deleted; every other row is as it was, stamps included.
    EXPECT_EQ(Text("SELECT excluido FROM fluxo WHERE codigofluxo = 14"), "1");
    Exec("DELETE FROM fluxo WHERE codigofluxo = 14");
    EXPECT_EQ(Entries(), before);
    // A batch can be undone once. A second undo would otherwise write old values over whatever
    // happened since.
    auto again = repo_->Undo(done->lote, Admin());
    ASSERT_FALSE(again);
    EXPECT_TRUE(again.error().Is(ErrorCode::Conflict));
    // The lines are free again after the undo and can be reconciled in a new batch.
    ASSERT_TRUE(repo_->ReconciledKeys(1)->empty());
}

TEST_F(Reconciliation, AProposalOfAnEarlierReadingIsRefused) {
    // Line "1" exists in both readings but means different things: the opening balance in the
    // first and a fee of 8.90 in the second. Without the reading's number the choice would
    // silently apply to the wrong one.
    auto earlier = repo_->SaveUpload(1, Admin(), statement_);
    ASSERT_TRUE(earlier);
    auto later = repo_->SaveUpload(1, Admin(), MakeStatement({{6, -890, "Outro arquivo", "X1"}}));
    ASSERT_TRUE(later);
    // Taken after both uploads, so it covers just what the refused confirmation might write.
    const std::string before = Snapshot();
    auto stale = repo_->Confirm(1, Admin(), {}, {{"1", 5}}, *earlier);
    ASSERT_FALSE(stale);
    EXPECT_TRUE(stale.error().Is(ErrorCode::Conflict));
    EXPECT_EQ(Snapshot(), before);
    // The same choice goes through with the current reading, so the refusal above was about the
    // reading alone.
    EXPECT_TRUE(repo_->Confirm(1, Admin(), {}, {{"1", 5}}, *later));
}

TEST_F(Reconciliation, ReconciledLinesAreNotReconciledTwice) {
    ASSERT_TRUE(repo_->Confirm(1, Admin(), {{"2", 11}}, {}));
    // The same file again: its line 2 is refused, the others still go.
    ASSERT_TRUE(repo_->SaveUpload(1, Admin(), statement_));
    auto twice = repo_->Confirm(1, Admin(), {{"2", 12}}, {});
    ASSERT_FALSE(twice);
    EXPECT_TRUE(twice.error().Is(ErrorCode::Conflict));
    EXPECT_TRUE(repo_->Confirm(1, Admin(), {{"3", 12}}, {}));
}

TEST_F(Reconciliation, ChoicesThatDoNotHoldChangeNothing) {
    // Boxes 2 and 3 get uploads from the administrator, so the last two cases fail for their user
    // and not because the box has no statement.
    ASSERT_TRUE(repo_->SaveUpload(3, Admin(), statement_));
    ASSERT_TRUE(repo_->SaveUpload(2, Admin(), statement_));
    const std::string before = Snapshot();
    struct Case {
        const char* name;
        int64_t box;
        models::SessionUser user;
        std::vector<ConciliacaoSettle> settles;
        std::vector<ConciliacaoCreate> creates;
        ErrorCode code;
    } cases[] = {
        {"a line not in the upload", 1, Admin(), {{"2", 11}, {"9", 12}}, {}, ErrorCode::NotFound},
        {"an entry of another box", 1, Admin(), {{"2", 13}}, {}, ErrorCode::NotFound},
        {"an entry that is gone", 1, Admin(), {{"2", 99}}, {}, ErrorCode::NotFound},
        {"another amount", 1, Admin(), {{"2", 12}}, {}, ErrorCode::InvalidInput},
        {"one line twice", 1, Admin(), {{"2", 11}}, {{"2", 5}}, ErrorCode::Conflict},
        {"one entry for two lines", 1, Admin(), {{"3", 12}, {"1", 12}}, {}, ErrorCode::Conflict},
        {"an unknown chart line", 1, Admin(), {{"2", 11}}, {{"4", 77}}, ErrorCode::InvalidInput},
        {"nothing chosen", 1, Admin(), {}, {}, ErrorCode::InvalidInput},
        {"a reserved box for an ordinary user", 3, Ordinary(), {}, {{"4", 5}}, ErrorCode::Refused},
        {"another user's upload", 2, Ordinary(), {{"2", 13}}, {}, ErrorCode::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto done = repo_->Confirm(c.box, c.user, c.settles, c.creates);
        ASSERT_FALSE(done);
        // The codes are compared as integers so that a mismatch prints two readable numbers.
        EXPECT_EQ(static_cast<int>(done.error().code), static_cast<int>(c.code)) << done.error().message;
        // One snapshot serves all cases, since none of them may change anything.
        EXPECT_EQ(Snapshot(), before);
    }
    // The administrator may use the reserved box.
    EXPECT_TRUE(repo_->Confirm(3, Admin(), {}, {{"4", 5}}));
}

// The refused attempt has to leave the batch intact, because the administrator undoes the same one
// afterwards.
TEST_F(Reconciliation, UndoOfAReservedBoxIsTheAdministratorsAlone) {
    ASSERT_TRUE(repo_->SaveUpload(3, Admin(), statement_));
    auto done = repo_->Confirm(3, Admin(), {}, {{"4", 5}});
    ASSERT_TRUE(done);
    auto refused = repo_->Undo(done->lote, Ordinary());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().Is(ErrorCode::Refused));
    // An unknown batch number is an error, not an undo of nothing.
    EXPECT_FALSE(repo_->Undo(9999, Admin()));
    EXPECT_TRUE(repo_->Undo(done->lote, Admin()));
    auto batches = repo_->Batches(3);
    ASSERT_TRUE(batches);
    ASSERT_EQ(batches->size(), 1u);
    // An undone batch stays in the list, flagged, and still tells how many entries it had created.
    EXPECT_TRUE((*batches)[0].desfeito);
    EXPECT_EQ((*batches)[0].criados, 1);
}

TEST_F(Reconciliation, CsvColumnsAndRulesAreRemembered) {
    // There are two layers here: the call itself succeeds, and the optional inside it is empty
    // because the box has no layout yet.
    EXPECT_FALSE(*repo_->CsvLayoutOf(1));
    // This bank style has separate credit and debit columns, so amount is left out and must come
    // back as kNoColumn. The other values are all different from one another, so two swapped
    // columns would be noticed.
    bank::CsvLayout layout{.separator = ',',
                           .decimal = '.',
                           .header = false,
                           .date = 2,
                           .description = 0,
                           .credit = 3,
                           .debit = 4,
                           .document = 1};
    ASSERT_TRUE(repo_->SaveCsvLayout(1, layout));
    auto stored = repo_->CsvLayoutOf(1);
    // The first test is for the call, the second for a layout being there; both are needed before
    // the fields are read.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->separator, ',');
    EXPECT_EQ((*stored)->decimal, '.');
    EXPECT_FALSE((*stored)->header);
    EXPECT_EQ(std::vector<int>({(*stored)->date, (*stored)->description, (*stored)->amount, (*stored)->credit,
                                (*stored)->debit, (*stored)->document}),
              std::vector<int>({2, 0, bank::kNoColumn, 3, 4, 1}));

    auto id = repo_->AddRule("tarifa", 5);
    ASSERT_TRUE(id);
    // A rule must point to an existing chart line, and 77 is not one. The count below confirms
    // that nothing was stored for it.
    EXPECT_FALSE(repo_->AddRule("x", 77));
    ASSERT_EQ(repo_->Rules()->size(), 1u);
    EXPECT_TRUE(repo_->DeleteRule(*id));
    // Deleting a rule that is already gone reports failure.
    EXPECT_FALSE(repo_->DeleteRule(*id));
    EXPECT_TRUE(repo_->Rules()->empty());
}

}  // namespace
}  // namespace orlix::banktest
