/*
 * Exercises the cash box and chart line operations of contas_ against the fixture's ledger
 * database. Each test seeds rows through AddBox, AddLine, AddEntry or raw SQL, calls contas_, and
 * in most cases reads the tables back with Int or Text, so that the stored state is checked as
 * well as the returned value. A forbidden change shows up in one of two ways: as an error with a
 * fixed message, or as a success that leaves the row where it was. The SQL reads are what tell the
 * second kind from a real deletion.
 */
#include <gtest/gtest.h>

#include "tests/ledger/ledger_fixture.h"

namespace orlix::ledgertest {
namespace {

class Contas : public LedgerDb {
protected:
    // Reduces a list to its codes, in the order returned, so one comparison covers both membership
    // and order. A failed list is reported and becomes an empty vector instead of being
    // dereferenced.
    std::vector<int64_t> Codes(const Expected<std::vector<models::Conta>>& list) {
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(list) << list.error().message;
        std::vector<int64_t> out;
        if (list)
            for (const auto& c : *list) out.push_back(c.CodigoContas);
        return out;
    }
};

TEST_F(Contas, RestrictedAndFullBoxLists) {
    // Boxes go in as 3, 1, 2, and their names would sort as 3, 2, 1, so a result of 1, 2, 3 shows
    // ordering by code.
    AddBox(3, "Banco");
    AddBox(1, "Reservado", true);
    // A NULL administrador counts as not reserved: box 2 must appear in the restricted lists too.
    Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (2, 'Nulo', NULL)");
    using V = std::vector<int64_t>;
    EXPECT_EQ(Codes(contas_->GetCaixas()), (V{2, 3}));
    EXPECT_EQ(Codes(contas_->GetCaixas(false)), (V{2, 3}));
    EXPECT_EQ(Codes(contas_->GetCaixas(true)), (V{1, 2, 3}));
    // The defaults differ: without an argument GetCaixas leaves reserved boxes out, while
    // GetTodasContas includes them.
    EXPECT_EQ(Codes(contas_->GetTodasContas()), (V{1, 2, 3}));
    EXPECT_EQ(Codes(contas_->GetTodasContas(false)), (V{2, 3}));
    auto all = contas_->GetTodasContas(true);
    ASSERT_TRUE(all);
    EXPECT_TRUE((*all)[0].Administrador);
    // Index 1 is box 2, whose NULL flag must read as false.
    EXPECT_FALSE((*all)[1].Administrador);
    EXPECT_EQ((*all)[1].Descricao, "Nulo");
}

TEST_F(Contas, BoxInUseCannotBeDeletedUntilItsEntriesAre) {
    AddBox(1, "Caixa");
    AddEntry(1, "2024-01-01 00:00:00", 1, 0, 1);
    // This entry starts out deleted, so entry 1 is the one live entry that holds the box.
    AddEntry(2, "2024-01-01 00:00:00", 1, 0, 1, 1, "1");
    auto refused = contas_->DeleteConta(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "não é possível excluir esta conta pois existem lançamentos vinculados");
    EXPECT_TRUE(repository::IsEmUso(refused.error()));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 1);

    // Now both entries are deleted, one marked '1' and the other 'S'; either mark must release the
    // box.
    Exec("UPDATE fluxo SET excluido = 'S' WHERE codigofluxo = 1");
    // A recurrence still running for the box keeps it, though none of its entries is live.
    Exec(
        "INSERT INTO recorrencia (codigocontas, historico, intervalo, inicio, desde) "
        "VALUES (1, 'aluguel', 'mensal', '2024-01-01', '2024-01-01')");
    EXPECT_TRUE(repository::IsEmUso(contas_->DeleteConta(1).error()));
    // Ending the recurrence removes the last hold, so the same call now succeeds.
    Exec("UPDATE recorrencia SET encerrada = 1");
    ASSERT_TRUE(contas_->DeleteConta(1));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM fluxo WHERE codigocontas = 1"), 2);  // entries keep the old code
}

TEST_F(Contas, OrdinaryUsersCannotChangeOrDeleteReservedBoxes) {
    AddBox(1, "Reservado", true);
    AddBox(2, "Aberto");
    // The payload also clears the reserved flag, so a save that slipped through would open the box
    // to everyone. The second argument says whether the caller is an administrator.
    auto refused = contas_->SaveConta({1, "Tomado", false}, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, repository::kNaoEncontrado);
    // Name and flag joined: "Reservado" followed by 1 proves that neither column was touched.
    EXPECT_EQ(Text("SELECT descricao || administrador FROM contas WHERE codigocontas = 1"), "Reservado1");
    // Unlike the save, a refused delete reports success; the count on the next line shows the row
    // is still there.
    ASSERT_TRUE(contas_->DeleteConta(1, false));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas WHERE codigocontas = 1"), 1);

    ASSERT_TRUE(contas_->SaveConta({2, "Renomeado", false}, false));
    EXPECT_EQ(Text("SELECT descricao FROM contas WHERE codigocontas = 2"), "Renomeado");
    ASSERT_TRUE(contas_->SaveConta({1, "Do admin", true}, true));
    EXPECT_EQ(Text("SELECT descricao FROM contas WHERE codigocontas = 1"), "Do admin");
    ASSERT_TRUE(contas_->DeleteConta(1, true));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM contas WHERE codigocontas = 1"), 0);
}

TEST_F(Contas, ABoxsForecastMinimumAndStatementColumnsGoWithIt) {
    AddBox(1, "Reservado", true);
    AddBox(2, "Aberto");
    for (int box : {1, 2}) {
        // Both boxes get the same settings in both tables, so any difference at the end comes from
        // the deletes alone.
        Exec("INSERT INTO previsao_minimo (codigocontas, minimo_centavos) VALUES (" + std::to_string(box) + ", 500)");
        Exec("INSERT INTO conciliacao_csv_colunas VALUES (" + std::to_string(box) +
             ", ';', ',', 1, 0, 1, 2, -1, -1, -1)");
    }
    // Lists the box codes left in each table, separated by a slash: "1/1" means that box 2 lost
    // its row in both and box 1 kept both.
    const std::string kept =
        "SELECT (SELECT group_concat(codigocontas) FROM previsao_minimo) || '/' || "
        "(SELECT group_concat(codigocontas) FROM conciliacao_csv_colunas)";
    ASSERT_TRUE(contas_->DeleteConta(1, false));  // refused in silence: the reserved box stays, and so do its settings
    ASSERT_TRUE(contas_->DeleteConta(2, false));
    EXPECT_EQ(Text(kept), "1/1");
}

TEST_F(Contas, InsertAssignsCodes) {
    // Zero and negative codes both mean a new box; in the empty table they become 1 and 2, and
    // neither 0 nor -1 is stored.
    ASSERT_TRUE(contas_->SaveConta({0, "Novo", true}));
    ASSERT_TRUE(contas_->SaveConta({-1, "Outro", false}));
    EXPECT_EQ(Text("SELECT group_concat(codigocontas || descricao || administrador, ';') FROM contas"),
              "1Novo1;2Outro0");
}

TEST_F(Contas, ChartLinesReadWithDefaultsAndSaveWithWhite) {
    // Written by raw SQL to get NULLs into the columns, which shows the defaults applied on
    // reading.
    Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, mostrar, Tipo, CorFundo, "
         "Administrador) VALUES (1, 'Zeta', NULL, NULL, NULL, NULL, NULL)");
    ASSERT_TRUE(contas_->SavePlano({0, "Alfa", "ALF", true, "", "", true}));
    auto planos = contas_->GetPlanos();
    ASSERT_TRUE(planos) << planos.error().message;
    ASSERT_EQ(planos->size(), 2u);
    // Alfa was saved after Zeta yet is listed first, so the list does not follow insertion order.
    const auto& alfa = (*planos)[0];
    EXPECT_EQ(alfa.Descricao, "Alfa");
    EXPECT_EQ(alfa.Tipo, "");  // saved empty, read empty
    EXPECT_EQ(alfa.CorFundo, "#ffffff");
    EXPECT_TRUE(alfa.Mostrar);
    EXPECT_TRUE(alfa.Administrador);
    const auto& zeta = (*planos)[1];
    // A NULL Tipo reads as "R", whereas the empty one saved for Alfa stays empty.
    EXPECT_EQ(zeta.Tipo, "R");
    EXPECT_EQ(zeta.CorFundo, "#ffffff");
    EXPECT_EQ(zeta.Mnemonico, "");
    EXPECT_FALSE(zeta.Mostrar);
    // White is really stored by the save, not just filled in on reading.
    EXPECT_EQ(Text("SELECT CorFundo FROM planodecontas WHERE Descricao = 'Alfa'"), "#ffffff");

    ASSERT_TRUE(contas_->SavePlano({alfa.CodigoPlanoDeContas, "Alfa 2", "A2", false, "D", "#123456", false}));
    // Six columns joined: "Alfa 2", "A2", "D", "#123456", then 0 for mostrar and 0 for
    // Administrador.
    EXPECT_EQ(Text("SELECT Descricao || Mnemonico || Tipo || CorFundo || mostrar || Administrador FROM planodecontas "
                   "WHERE CodigoPlanoDeContas = ?",
                   {alfa.CodigoPlanoDeContas}),
              "Alfa 2A2D#12345600");
}

TEST_F(Contas, ChartLineInUseCannotBeDeletedUntilItsEntriesAndRecurrencesAre) {
    AddLine(4, "Luz", "LUZ");
    AddEntry(1, "2024-01-01 00:00:00", 1, 0, 1, 4);
    auto refused = contas_->DeletePlano(4);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "não é possível excluir: existem lançamentos vinculados a este plano de contas");
    EXPECT_TRUE(repository::IsEmUso(refused.error()));
    // With the entry deleted, the recurrence inserted next is the only thing that can still block
    // the delete.
    Exec("UPDATE fluxo SET excluido = '1'");
    // A recurrence still running on the line keeps it, though none of its entries is live.
    Exec(
        "INSERT INTO recorrencia (codigocontas, codigoplanodecontas, historico, intervalo, inicio, desde) "
        "VALUES (1, 4, 'luz', 'mensal', '2024-01-01', '2024-01-01')");
    EXPECT_TRUE(repository::IsEmUso(contas_->DeletePlano(4).error()));
    Exec("UPDATE recorrencia SET encerrada = 1");
    ASSERT_TRUE(contas_->DeletePlano(4));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM planodecontas"), 0);
}

}  // namespace
}  // namespace orlix::ledgertest
