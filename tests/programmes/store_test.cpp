// Programmes and items kept in the database.
#include <gtest/gtest.h>

#include "internal/models/json.h"
#include "prog_fixture.h"

namespace orlix::progtest {
namespace {

using models::Programacao;
using models::ProgramacaoItem;

class Store : public ProgDb {
protected:
    // Gives the numbers in the order the repository returns them. A failed read is recorded as a
    // test failure and yields an empty list, so a check for "no items" cannot pass because of an
    // error.
    std::vector<int64_t> ItemNumbers(int64_t prog) {
        std::vector<int64_t> out;
        auto items = repo_->GetProgramacaoItems(prog);
        EXPECT_TRUE(items) << items.error().message;
        if (items)
            for (const auto& i : *items) out.push_back(i.Item);
        return out;
    }
    // Leaves every field not named here at its default, so a saved item shows exactly what the
    // test put in. Number 0 asks the repository to choose the number.
    ProgramacaoItem Item(int64_t prog, int64_t n, const std::string& descricao) {
        ProgramacaoItem i;
        i.ProgramacaoNumero = prog;
        i.Item = n;
        i.DescricaoItem = descricao;
        return i;
    }
};

TEST_F(Store, NewProgrammesGetNumbersAndUpdatesKeepThem) {
    // Zero and negative numbers both ask for a new row, so the -4 below is not kept and the second
    // programme becomes 2. A positive number, as in the later saves, means an update of that row.
    auto first = repo_->SaveProgramacao({0, "Mensal", "Receitas", "programacao.xlsx"});
    auto second = repo_->SaveProgramacao({-4, "Anual", "", "anual.xlsx"});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, 1);  // the number the insert was given
    EXPECT_EQ(*second, 2);
    auto all = repo_->GetProgramacoes();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].Numero, 1);
    EXPECT_EQ((*all)[1].Numero, 2);
    EXPECT_EQ((*all)[1].NomeArquivoXLS, "anual.xlsx");

    auto updated = repo_->SaveProgramacao({2, "Anual 2", "nova", "x.xlsx"});
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, 2);
    ASSERT_TRUE(repo_->SaveProgramacao({77, "fantasma", "", ""}));  // no such row: nothing changes
    auto p = repo_->GetProgramacaoByNumero(2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->NomeProgramacao, "Anual 2");
    EXPECT_EQ(p->DescricaoProgramacao, "nova");
    EXPECT_EQ(p->NomeArquivoXLS, "x.xlsx");
    EXPECT_EQ(repo_->GetProgramacoes()->size(), 2u);
    EXPECT_FALSE(repo_->GetProgramacaoByNumero(77));
}

TEST_F(Store, NullTextsReadAsEmpty) {
    // Only the key columns are given, in plain SQL, so the texts have no value of their own.
    // Reading them must give empty strings rather than an error.
    Exec("INSERT INTO programacao (numero) VALUES (5)");
    Exec("INSERT INTO programacao_item (programacao_numero, item) VALUES (5, 1)");
    auto p = repo_->GetProgramacaoByNumero(5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->NomeProgramacao, "");
    auto items = repo_->GetProgramacaoItems(5);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].Historico, "");
    EXPECT_EQ((*items)[0].PastaPlanilha, "");
}

TEST_F(Store, ItemZeroTakesTheNextNumber) {
    Exec("INSERT INTO programacao (numero) VALUES (1), (3)");
    ASSERT_TRUE(repo_->SaveProgramacaoItem(Item(1, 0, "primeiro")));
    EXPECT_EQ(ItemNumbers(1), (std::vector<int64_t>{1}));
    // With 2 and 5 taken, the next number is 6: one more than the highest, neither the first gap
    // (1) nor the count plus one (3).
    for (int64_t n : {2, 5}) ASSERT_TRUE(repo_->SaveProgramacaoItem(Item(3, n, "fixo")));
    ASSERT_TRUE(repo_->SaveProgramacaoItem(Item(3, 0, "depois do 5")));
    EXPECT_EQ(ItemNumbers(3), (std::vector<int64_t>{2, 5, 6}));
    EXPECT_EQ(ItemNumbers(1), (std::vector<int64_t>{1}));  // numbering is per programme
}

// An item under no programme (0: none selected) or a missing one is refused:
// it could never be run and only clutters the table.
TEST_F(Store, ItemsBelongToAnExistingProgramme) {
    Exec("INSERT INTO programacao (numero) VALUES (1)");
    // Programme 1 exists, so 2 is the plain case of a missing one, next to zero and a negative
    // number.
    for (int64_t prog : {0, -1, 2}) {
        SCOPED_TRACE(prog);
        auto st = repo_->SaveProgramacaoItem(Item(prog, 0, "solto"));
        ASSERT_FALSE(st);
        EXPECT_EQ(st.error().message, "programação " + std::to_string(prog) + " não encontrada");
        EXPECT_TRUE(ItemNumbers(prog).empty());
    }
    // The same kind of item is accepted under programme 1 and gets number 1, so the refusals came
    // from the programme and not from the item.
    EXPECT_TRUE(repo_->SaveProgramacaoItem(Item(1, 0, "ok")));
    EXPECT_EQ(ItemNumbers(1), (std::vector<int64_t>{1}));
}

TEST_F(Store, SavingAnExistingItemReplacesItsFields) {
    Exec("INSERT INTO programacao (numero) VALUES (1)");
    ProgramacaoItem full = Item(1, 1, "antigo");
    full.CampoTabela = "valorsaida";
    full.CondDtMovIni = ">=";
    full.PlanoDeContas = "1,2";
    full.PosicaoResultadoPlanilha = "E7";
    full.PastaPlanilha = "ABA 001";
    full.Historico = "aluguel";
    ASSERT_TRUE(repo_->SaveProgramacaoItem(full));

    // Same programme and item number as above, so this hits the same row. The save replaces and
    // does not merge: the fields left empty here, such as CampoTabela and Historico, must lose
    // their former values.
    ProgramacaoItem next = Item(1, 1, "novo");
    next.Contas = "4";
    next.PosicaoDataInicialPlanilha = "C4";
    next.Confirmacao = "1";
    ASSERT_TRUE(repo_->SaveProgramacaoItem(next));

    auto items = repo_->GetProgramacaoItems(1);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    const auto& got = (*items)[0];
    EXPECT_EQ(got.DescricaoItem, "novo");
    EXPECT_EQ(got.CampoTabela, "");
    EXPECT_EQ(got.CondDtMovIni, "");
    EXPECT_EQ(got.PlanoDeContas, "");
    EXPECT_EQ(got.Contas, "4");
    EXPECT_EQ(got.PosicaoDataInicialPlanilha, "C4");
    EXPECT_EQ(got.PosicaoResultadoPlanilha, "");
    EXPECT_EQ(got.PastaPlanilha, "");
    EXPECT_EQ(got.Confirmacao, "1");
    EXPECT_EQ(got.Historico, "");
}

TEST_F(Store, ItemsRoundTripEveryField) {
    Exec("INSERT INTO programacao (numero) VALUES (7)");
    // The values are given by position, in the order the struct declares its fields. The texts all
    // differ, so two columns swapped between writing and reading would show. The apostrophe and
    // the accent in the last one check that text reaches the database unaltered.
    ProgramacaoItem i{7, 3, "d", "valorentrada-valorsaida", ">=", "<", ">", "<=", "1,2", "3", "C4", "C5", "E7",
                      "ABA 001", "0", "NF-1", "copo d'água"};
    ASSERT_TRUE(repo_->SaveProgramacaoItem(i));
    auto items = repo_->GetProgramacaoItems(7);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    // Comparing the JSON text covers all the fields ToJson writes in one check and prints both
    // items in full when they differ.
    EXPECT_EQ(models::Dump(models::ToJson((*items)[0])), models::Dump(models::ToJson(i)));
}

TEST_F(Store, DeletingAProgrammeTakesItsItemsOnly) {
    ASSERT_TRUE(repo_->SaveProgramacao({0, "A", "", ""}));
    ASSERT_TRUE(repo_->SaveProgramacao({0, "B", "", ""}));
    // Both programmes get items 1, 2 and 3, so a delete that looked at the item number alone would
    // also hit the other programme.
    for (int64_t prog : {1, 2})
        for (int n = 0; n < 3; ++n) ASSERT_TRUE(repo_->SaveProgramacaoItem(Item(prog, 0, "x")));
    ASSERT_TRUE(repo_->DeleteProgramacao(1));
    EXPECT_FALSE(repo_->GetProgramacaoByNumero(1));
    EXPECT_TRUE(ItemNumbers(1).empty());
    EXPECT_EQ(ItemNumbers(2), (std::vector<int64_t>{1, 2, 3}));

    // The remaining items keep their numbers, which leaves a gap at 2.
    ASSERT_TRUE(repo_->DeleteProgramacaoItem(2, 2));
    EXPECT_EQ(ItemNumbers(2), (std::vector<int64_t>{1, 3}));
}

}  // namespace
}  // namespace orlix::progtest
