/*
 * Changes ledger entries through the repository and checks the stored columns with plain SQL.
 * Tests set up rows with AddBox, AddEntry and Exec, make the change as Admin() or Ordinary(), then
 * read the result with Col, Text or Int. Those that check the current time hold a PinnedClock to
 * the end, so the expected stamps are exact. The later tests cover boxes reserved for
 * administrators, where the stored row matters more than the returned status.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/ledger/ledger_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::ledgertest {
namespace {

using models::Fluxo;

class Changes : public LedgerDb {
protected:
    // The column name is pasted into the SQL because names cannot be bound as parameters, so pass
    // only literals. The code itself is bound.
    std::string Col(const std::string& column, int64_t codigo) {
        // CAST keeps the stored text as it is (no date rewriting on read).
        return Text("SELECT CAST(" + column + " AS TEXT) FROM fluxo WHERE codigofluxo = ?", {codigo});
    }
};

TEST_F(Changes, InsertTakesTheNextCodeAndStampsEverything) {
    // 22:30 local three hours west of UTC, where UTC is already the next day.
    testing::PinnedClock evening(testing::UtcInstant(2024, 3, 1, 1, 30, 15), "<-03>3");
    AddEntry(57, "2024-01-01 00:00:00", 1, 0, 1, 1, "1");  // deleted codes count too
    Fluxo f;
    f.CodigoContas = 3;
    f.DataMovimento = "2024-05-10";
    f.Historico = "Aluguel";
    f.ValorSaida = 12.5;
    f.Confirmacao = 1;
    f.Observacao = "obs";
    // The code is left unset, so this inserts. SaveFluxo writes the assigned code back into f: one
    // more than 57, although that entry is deleted.
    ASSERT_TRUE(fluxo_->SaveFluxo(f, Admin()));
    EXPECT_EQ(f.CodigoFluxo, 58);
    // A date without a time gets midnight, and the empty dataocorrencia is filled from
    // datamovimento.
    EXPECT_EQ(Col("datamovimento", 58), "2024-05-10 00:00:00");
    EXPECT_EQ(Col("dataocorrencia", 58), "2024-05-10 00:00:00");
    EXPECT_EQ(Col("excluido", 58), "N");
    EXPECT_EQ(Col("usuario", 58), "admin");
    EXPECT_EQ(Col("valorsaida", 58), "12.5");
    EXPECT_EQ(Col("confirmacao", 58), "1");
    EXPECT_EQ(Col("observacao", 58), "obs");
    EXPECT_EQ(Col("conta", 58), "");
    // 01:30:15 UTC on 1 March less three hours is 22:30:15 on 29 February, 2024 being a leap year.
    // All three stamps use local time.
    EXPECT_EQ(Col("datacadastro", 58), "2024-02-29 22:30:15");
    EXPECT_EQ(Col("dataatualizacao", 58), "2024-02-29 22:30:15");
    EXPECT_EQ(Col("datainclusao", 58), "2024-02-29 22:30:15");
}

TEST_F(Changes, DatesAreNormalisedOnSave) {
    testing::PinnedClock evening(testing::UtcInstant(2024, 3, 1, 1, 30), "<-03>3");
    struct Case {
        const char* mov;
        const char* oco;
        std::string wantMov;
        std::string wantOco;
    } cases[] = {
        {"", "", "2024-02-29 00:00:00", "2024-02-29 00:00:00"},  // the local day, not UTC's
        {"2024-05-10", "", "2024-05-10 00:00:00", "2024-05-10 00:00:00"},
        {"2024-05-10", "2024-06-01", "2024-05-10 00:00:00", "2024-06-01 00:00:00"},
        {"2024-05-10 08:15:00", "amanhã", "2024-05-10 08:15:00", "amanhã"},
        {"10/05/2024", "", "10/05/2024 00:00:00", "10/05/2024 00:00:00"},
    };
    // Only an empty date or a missing time is filled in. "10/05/2024" gains midnight but is not
    // reordered, and "amanhã" is stored untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mov) + " | " + c.oco);
        // A new object each time, since a code left from the previous save would turn the insert
        // into an update.
        Fluxo f;
        f.DataMovimento = c.mov;
        f.DataOcorrencia = c.oco;
        ASSERT_TRUE(fluxo_->SaveFluxo(f, Admin()));
        EXPECT_EQ(Col("datamovimento", f.CodigoFluxo), c.wantMov);
        EXPECT_EQ(Col("dataocorrencia", f.CodigoFluxo), c.wantOco);
    }
}

TEST_F(Changes, UpdateLeavesCreationColumnsAndCanKeepTheObservation) {
    AddBox(1, "Caixa");
    AddEntry(5, "2024-01-01 00:00:00", 1, 0);
    // Gives the row values that an update must not touch, each different from what a new entry
    // would get.
    Exec("UPDATE fluxo SET observacao = 'importada', conta = 'PB', datainclusao = '2020-01-01 00:00:00' "
         "WHERE codigofluxo = 5");
    auto stored = fluxo_->GetFluxoByID(5);
    ASSERT_TRUE(stored);
    Fluxo f = *stored;
    f.Historico = "novo";
    f.Observacao = "";
    // The observation in f is empty, yet the stored one has to survive. The entry is still stamped
    // with the user who changed it.
    ASSERT_TRUE(fluxo_->SaveFluxo(f, Ordinary(), repository::Observacao::KeepStored));
    EXPECT_EQ(Col("historico", 5), "novo");
    EXPECT_EQ(Col("observacao", 5), "importada");
    EXPECT_EQ(Col("usuario", 5), "ana");
    EXPECT_EQ(Col("conta", 5), "PB");
    EXPECT_EQ(Col("datainclusao", 5), "2020-01-01 00:00:00");
    EXPECT_EQ(Col("datacadastro", 5), "2024-01-01 00:00:00");
    EXPECT_EQ(Col("excluido", 5), "N");

    // The same f with Replace does write the empty observation.
    ASSERT_TRUE(fluxo_->SaveFluxo(f, Admin(), repository::Observacao::Replace));
    EXPECT_EQ(Col("observacao", 5), "");

    f.CodigoFluxo = 999;  // no such entry: nothing is written, and the caller is told
    auto gone = fluxo_->SaveFluxo(f, Admin());
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().message, repository::kErrFluxoNaoEncontrado);
    EXPECT_EQ(gone.error().code, ErrorCode::NotFound) << "the ledger page tells a vanished entry by its kind";
    // An unknown code must not be turned into an insert.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 1);
}

TEST_F(Changes, ConfirmationToggleDeleteAndRestore) {
    AddBox(1, "Caixa");
    AddEntry(1, "2024-01-01 00:00:00", 1, 0);
    // NULL counts as not confirmed, so the toggle has to give 1. Plain arithmetic on NULL would
    // leave it NULL.
    Exec("UPDATE fluxo SET confirmacao = NULL WHERE codigofluxo = 1");
    ASSERT_TRUE(fluxo_->ToggleConfirmacao(1, Admin()));
    EXPECT_EQ(Col("confirmacao", 1), "1");
    ASSERT_TRUE(fluxo_->ToggleConfirmacao(1, Admin()));
    EXPECT_EQ(Col("confirmacao", 1), "0");
    // Only 1 counts as confirmed. 7 therefore toggles to 1, not to 0.
    Exec("UPDATE fluxo SET confirmacao = 7 WHERE codigofluxo = 1");
    ASSERT_TRUE(fluxo_->ToggleConfirmacao(1, Admin()));
    EXPECT_EQ(Col("confirmacao", 1), "1");
    ASSERT_TRUE(fluxo_->SetConfirmacao(1, 0, Ordinary()));
    EXPECT_EQ(Col("confirmacao", 1), "0");
    EXPECT_EQ(Col("usuario", 1), "ana");

    // Deleting only marks the row and records who did it. That stored user is what RestoreFluxo
    // compares for ordinary users.
    ASSERT_TRUE(fluxo_->DeleteFluxo(1, Ordinary("bia", "Bia")));
    EXPECT_EQ(Col("excluido", 1), "1");
    EXPECT_EQ(Col("usuario", 1), "bia");
    // Another ordinary user cannot restore it: nothing changes, and the
    // refusal says so instead of passing for a restore.
    auto refused = fluxo_->RestoreFluxo(1, Ordinary());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, repository::kErrFluxoNaoEncontrado);
    EXPECT_EQ(refused.error().code, ErrorCode::NotFound);
    EXPECT_EQ(Col("excluido", 1), "1");
    EXPECT_EQ(Col("usuario", 1), "bia");
    // Its author can; so can anyone for "sistema" and an administrator always.
    ASSERT_TRUE(fluxo_->RestoreFluxo(1, Ordinary("bia", "Bia")));
    // Restoring writes "0", whereas a new entry starts with "N". Both mean not deleted.
    EXPECT_EQ(Col("excluido", 1), "0");
    Exec("UPDATE fluxo SET excluido = '1', usuario = 'sistema' WHERE codigofluxo = 1");
    ASSERT_TRUE(fluxo_->RestoreFluxo(1, Ordinary()));
    EXPECT_EQ(Col("excluido", 1), "0");
    // "S" marks a deleted entry just as "1" does.
    Exec("UPDATE fluxo SET excluido = 'S', usuario = 'outro' WHERE codigofluxo = 1");
    ASSERT_TRUE(fluxo_->RestoreFluxo(1, Admin()));
    EXPECT_EQ(Col("excluido", 1), "0");
    EXPECT_EQ(Col("usuario", 1), "admin");
}

TEST_F(Changes, OrdinaryUsersCannotTouchEntriesOfReservedBoxes) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    // The flag is the text 'S' here, not a number, and it has to reserve the box all the same.
    Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (3, 'Texto', 'S')");
    struct Case {
        const char* name;
        std::function<Status(repository::FluxoRepository&, const models::SessionUser&)> change;
    } cases[] = {
        {"save",
         [](auto& r, const auto& u) {
             // The entry sent names the open box 1, while the stored one lies in a reserved box.
             // The check therefore has to look at the stored box as well as the new one.
             Fluxo f;
             f.CodigoFluxo = 10;
             f.CodigoContas = 1;
             f.Historico = "movida";
             return r.SaveFluxo(f, u);
         }},
        {"confirm", [](auto& r, const auto& u) { return r.SetConfirmacao(10, 1, u); }},
        {"toggle", [](auto& r, const auto& u) { return r.ToggleConfirmacao(10, u); }},
        {"delete", [](auto& r, const auto& u) { return r.DeleteFluxo(10, u); }},
        {"restore", [](auto& r, const auto& u) { return r.RestoreFluxo(10, u); }},
    };
    for (int64_t box : {2, 3}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in box " + std::to_string(box));
            Exec("DELETE FROM fluxo");
            // Only a deleted entry can be restored, so that case starts from "1". The std::string
            // makes this a comparison of text, not of pointers.
            AddEntry(10, "2024-01-01 00:00:00", 1, 0, box, 1, c.name == std::string("restore") ? "1" : "N");
            // Ordinary() is "ana", who could otherwise restore her own entry, so only the box can
            // be the reason for the refusal.
            Exec("UPDATE fluxo SET usuario = 'ana' WHERE codigofluxo = 10");
            const std::string before = Text(
                "SELECT codigocontas || historico || confirmacao || excluido || usuario FROM fluxo");
            (void)c.change(*fluxo_, Ordinary());
            EXPECT_EQ(Text("SELECT codigocontas || historico || confirmacao || excluido || usuario FROM fluxo"),
                      before);
            (void)c.change(*fluxo_, Admin());
            // The same change made by an administrator has to alter the row. This shows that the
            // case really does something and the check above did not pass for lack of effect.
            EXPECT_NE(Text("SELECT codigocontas || historico || confirmacao || excluido || usuario FROM fluxo"),
                      before);
        }
    }
}

TEST_F(Changes, OrdinaryUsersCannotBookIntoAReservedBox) {
    AddBox(1, "Aberto");
    AddBox(2, "Reservado", true);
    Fluxo f;
    f.CodigoContas = 2;
    EXPECT_FALSE(fluxo_->SaveFluxo(f, Ordinary()));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo"), 0);

    f.CodigoContas = 1;
    // This save puts the new code into f, so the next one updates the same entry.
    ASSERT_TRUE(fluxo_->SaveFluxo(f, Ordinary()));
    f.CodigoContas = 2;  // moving a visible entry into the reserved box
    (void)fluxo_->SaveFluxo(f, Ordinary());
    EXPECT_EQ(Int("SELECT codigocontas FROM fluxo"), 1);

    Fluxo orphan;
    orphan.CodigoContas = 77;  // names no box: stored as sent
    // A box that does not exist has no reserved flag, so an ordinary user may use its code.
    ASSERT_TRUE(fluxo_->SaveFluxo(orphan, Ordinary()));
    EXPECT_EQ(Int("SELECT codigocontas FROM fluxo WHERE codigofluxo = ?", {orphan.CodigoFluxo}), 77);

    Fluxo admins;
    admins.CodigoContas = 2;
    ASSERT_TRUE(fluxo_->SaveFluxo(admins, Admin()));
    EXPECT_EQ(Int("SELECT codigocontas FROM fluxo WHERE codigofluxo = ?", {admins.CodigoFluxo}), 2);
}

TEST_F(Changes, GetFluxoByIdReadsTheTableColumns) {
    AddEntry(4, "2024-01-01 00:00:00", 2.5, 0, 3, 6);
    auto f = fluxo_->GetFluxoByID(4);
    ASSERT_TRUE(f) << f.error().message;
    EXPECT_EQ(f->CodigoContas, 3);
    EXPECT_EQ(f->CodigoPlanoContas, 6);
    EXPECT_EQ(f->ValorEntrada, 2.5);
    // Reading turns the stored "2024-01-01 00:00:00" into the form with T and Z, which is why Col
    // casts to text.
    EXPECT_EQ(f->DataMovimento, "2024-01-01T00:00:00Z");
    EXPECT_EQ(f->CaixaNome, "");
    // A missing code is an error, not an empty entry.
    EXPECT_FALSE(fluxo_->GetFluxoByID(5));
}

}  // namespace
}  // namespace orlix::ledgertest
