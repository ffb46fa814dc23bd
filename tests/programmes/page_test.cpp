// The spreadsheet report page: its change requests and their redirects, the
// page it renders, the run messages and the download.
#include <gtest/gtest.h>

#include "internal/repository/programacao_repository.h"
#include "internal/server/programmes/relatorio_download.h"
#include "internal/workbook/workbook.h"
#include "server_fixture.h"

namespace orlix::progtest {
namespace {

using models::Programacao;
using models::ProgramacaoItem;

// Helpers write through the repository or straight to the database, so a test can set up its state
// without the page's own requests, which are what it checks.
class Page : public ServerTest {
protected:
    repository::ProgramacaoRepository& Repo() { return *srv_->ProgRepo; }

    // Number 0 asks for a new programme, and the repository answers with the number it gave. Tests
    // count on the first being 1. On failure the test is marked failed and 0 is returned, so the
    // caller still runs on.
    int64_t NewProgramme(const std::string& nome, const std::string& modelo = "programacao.xlsx") {
        auto numero = Repo().SaveProgramacao({0, nome, "", modelo});
        EXPECT_TRUE(numero);
        return numero ? *numero : 0;
    }
    // The item number stays at its default, so the repository assigns the next one within the
    // programme: 1, then 2. Both movement operators are set, which makes the item's sum depend on
    // the run's two dates.
    void NewItem(int64_t prog, const std::string& descricao, const std::string& resultado) {
        ProgramacaoItem i;
        i.ProgramacaoNumero = prog;
        i.DescricaoItem = descricao;
        i.CampoTabela = "valorentrada";
        i.CondDtMovIni = ">=";
        i.CondDtMovFim = "<=";
        i.PastaPlanilha = "ABA 001";
        i.PosicaoDataInicialPlanilha = "C4";
        i.PosicaoResultadoPlanilha = resultado;
        EXPECT_TRUE(Repo().SaveProgramacaoItem(i));
    }
    // The entry is live and confirmed, in box 1 and plan 1, and has the same moment in both date
    // columns. Its amount is the only figure a run can pick up.
    void AddEntry(const std::string& data, double entrada) {
        auto st = srv_->Holder->Use()->Exec(
            "INSERT INTO fluxo (codigocontas, datamovimento, dataocorrencia, codigoplanodecontas, valorentrada, "
            "valorsaida, confirmacao, excluido) VALUES (1, ?, ?, 1, ?, 0, 1, 'N')",
            {data, data, entrada});
        ASSERT_TRUE(st) << st.error().message;
    }
    // Returns just the item numbers, in the repository's order, so a test can compare what is left
    // after a deletion with a short list.
    std::vector<int64_t> Items(int64_t prog) {
        std::vector<int64_t> out;
        auto items = Repo().GetProgramacaoItems(prog);
        EXPECT_TRUE(items);
        if (items)
            for (const auto& i : *items) out.push_back(i.Item);
        return out;
    }
};

// Number 0 creates and an existing number updates. One programme exists beforehand, so the new one
// must get 2 and not merely the first number. Names arrive padded with blanks and are stored
// trimmed.
TEST_F(Page, SavingANewProgrammeRedirectsToItsNumber) {
    NewProgramme("Primeira");
    auto a = Post({}, {{"salvar_programacao", "1"}, {"numero_programacao", "0"}, {"nome_programacao", "  Nova  "},
                       {"nome_arquivo_xls", " modelo.xlsx "}, {"descricao_programacao", "d"}, {"modal", "1"}});
    EXPECT_EQ(a.status, 303);
    // The modal flag is carried over into the redirect when the request had it; the second post
    // has none, and its address shows none.
    EXPECT_EQ(a.location, "/relatorios?programacao_numero=2&modal=1");
    auto p = Repo().GetProgramacaoByNumero(2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->NomeProgramacao, "Nova");
    EXPECT_EQ(p->NomeArquivoXLS, "modelo.xlsx");

    a = Post({}, {{"salvar_programacao", "1"}, {"numero_programacao", "1"}, {"programacao_numero", "1"},
                  {"nome_programacao", "Renomeada"}});
    EXPECT_EQ(a.location, "/relatorios?programacao_numero=1");
    EXPECT_EQ(Repo().GetProgramacaoByNumero(1)->NomeProgramacao, "Renomeada");
    // Still two programmes after the rename, so the second post changed the row instead of adding
    // one.
    EXPECT_EQ(Repo().GetProgramacoes()->size(), 2u);
}

// An empty item field means a new item. The repeated plano_de_contas[] fields are joined into
// "1,3", the comma list that the sum builder splits again, while contas arrives as a single plain
// field.
TEST_F(Page, ItemSavesAndDeletesRedirectBackToTheProgramme) {
    int64_t k = NewProgramme("P");
    std::string back = "/relatorios?programacao_numero=" + std::to_string(k);
    auto a = Post({{"programacao_numero", std::to_string(k)}},
                  {{"salvar_programacao_item", "1"}, {"item", ""}, {"descricao_item", " Vendas "},
                   {"campo_tabela", "valorsaida"}, {"plano_de_contas[]", "1"}, {"plano_de_contas[]", "3"},
                   {"contas", "2"}, {"posicao_resultado_planilha", " E7 "}});
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, back);
    auto saved = Repo().GetProgramacaoItems(k);
    ASSERT_TRUE(saved);
    const auto& items = *saved;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Item, 1);
    EXPECT_EQ(items[0].DescricaoItem, "Vendas");
    EXPECT_EQ(items[0].PlanoDeContas, "1,3");
    EXPECT_EQ(items[0].Contas, "2");
    EXPECT_EQ(items[0].PosicaoResultadoPlanilha, "E7");

    NewItem(k, "b", "E8");
    struct Case {
        std::string deleteItem;
        std::vector<int64_t> left;
    } cases[] = {{"x", {1, 2}}, {"0", {1, 2}}, {"2", {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleteItem);
        a = Post({{"programacao_numero", std::to_string(k)}, {"delete_item", c.deleteItem}}, {});
        EXPECT_EQ(a.status, 303);
        EXPECT_EQ(a.location, back);
        EXPECT_EQ(Items(k), c.left);
    }
}

TEST_F(Page, DeletingAProgrammeRedirectsToTheBarePage) {
    int64_t k = NewProgramme("P");
    NewItem(k, "a", "E7");
    // A link (GET) deletes nothing: only the page's form posts the deletion.
    Get({{"excluir_programacao", std::to_string(k)}});
    Get({{"programacao_numero", std::to_string(k)}, {"delete_item", "1"}});
    ASSERT_TRUE(Repo().GetProgramacaoByNumero(k));
    ASSERT_EQ(Items(k).size(), 1u);
    // The deletion is named in the query while the method is POST. The redirect drops the
    // programme number, since it no longer exists, but keeps the modal flag.
    auto a = Post({{"excluir_programacao", std::to_string(k)}, {"modal", "1"}}, {});
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, "/relatorios?modal=1");
    EXPECT_FALSE(Repo().GetProgramacaoByNumero(k));
    // The programme's items go with it, so none stay behind under a number that has no programme.
    EXPECT_TRUE(Items(k).empty());
    // A value that isn't a number deletes nothing and leads back to the bare page without a
    // failure code.
    EXPECT_EQ(Post({{"excluir_programacao", "abc"}}, {}).location, "/relatorios");
}

// Every write is made to fail inside the database, so the requests themselves are valid and only
// the storing goes wrong. Each redirect then has to carry the failure code that fits its action.
TEST_F(Page, AChangeThatCannotBeWrittenIsToldAndChangesNothing) {
    int64_t k = NewProgramme("P");
    NewItem(k, "a", "E7");
    const std::string prog = std::to_string(k), back = "/relatorios?programacao_numero=" + prog;
    // Six triggers, one for each table and kind of write, abort the statement before it touches a
    // row. They are created after the programme and item above, because they would block those
    // inserts too.
    for (const char* table : {"programacao", "programacao_item"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            ASSERT_TRUE(srv_->Holder->Use()->Exec(std::string("CREATE TRIGGER no_") + event + "_" + table + " BEFORE " +
                                                  event + " ON " + table + " BEGIN SELECT RAISE(ABORT, 'x'); END"));
    struct Case {
        const char* what;
        Fields query, form;
        std::string location;
    } cases[] = {
        {"new programme",
         {},
         {{"salvar_programacao", "1"}, {"numero_programacao", "0"}, {"nome_programacao", "N"}},
         "/relatorios?programacao_numero=0&falha=program_save_failed"},
        {"rename",
         {{"programacao_numero", prog}},
         {{"salvar_programacao", "1"}, {"numero_programacao", prog}, {"nome_programacao", "R"}},
         back + "&falha=program_save_failed"},
        {"new item",
         {{"programacao_numero", prog}},
         {{"salvar_programacao_item", "1"}, {"descricao_item", "b"}},
         back + "&falha=program_item_save_failed"},
        {"item deletion",
         {{"programacao_numero", prog}, {"delete_item", "1"}},
         {},
         back + "&falha=program_item_save_failed"},
        {"programme deletion", {{"excluir_programacao", prog}}, {}, "/relatorios?falha=program_delete_failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Post(c.query, c.form).location, c.location);
    }
    // The name and the item list are read back to show that no failed request left a partial
    // change.
    EXPECT_EQ(Repo().GetProgramacaoByNumero(k)->NomeProgramacao, "P");
    EXPECT_EQ(Items(k), std::vector<int64_t>{1});
    EXPECT_NE(Get({{"falha", "program_delete_failed"}}).body.find("Não foi possível excluir a programação"),
              std::string::npos);
    // The code comes from the address and can hold anything. Only known codes turn into a message,
    // so the error block is missing altogether for this one.
    EXPECT_EQ(Get({{"falha", "<b>x</b>"}}).body.find("change-error"), std::string::npos)
        << "unknown codes show nothing";
}

// The start date is typed with blanks and the end date is left out, so the preview shows one
// quoted date and one marker. Quotes and comparison signs appear as HTML entities because the SQL
// is placed in the page as escaped text. Statements are separated by a blank line, each under a
// heading with programme and item number.
TEST_F(Page, PageShowsTheProgrammeItsItemsAndTheSqlPreview) {
    int64_t k = NewProgramme("<b>Mensal</b>");
    NewItem(k, "Receitas", "E7");
    NewItem(k, "Despesas", "E8");
    auto a = Get({{"programacao_numero", std::to_string(k)}, {"edit_item", "2"}, {"data_inicial", " 2026-01-01 "}});
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_NE(a.body.find("&lt;b&gt;Mensal&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(a.body.find("<b>Mensal</b>"), std::string::npos);
    EXPECT_NE(a.body.find("-- Prog 1 - Item 1 - Receitas\nSELECT"), std::string::npos);
    EXPECT_NE(a.body.find("datamovimento &gt;= &#39;2026-01-01&#39;\n  AND datamovimento &lt;= :data_final;\n\n-- Prog 1 - "
                          "Item 2 - Despesas"),
              std::string::npos);
    // The edited item opens its editor; the run window stays closed.
    EXPECT_NE(a.body.find("class=\"modal-backdrop open\" id=\"modal-item\""), std::string::npos);
    EXPECT_NE(a.body.find("class=\"modal-backdrop\" id=\"modal-run\""), std::string::npos);
    EXPECT_NE(a.body.find("Alterar Item"), std::string::npos);

    // An unknown programme isn't an error: the page still answers 200. There is no item to edit,
    // so the editor stays closed although edit_item was sent, and no preview heading appears.
    a = Get({{"programacao_numero", "99"}, {"edit_item", "1"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("class=\"modal-backdrop\" id=\"modal-item\""), std::string::npos);
    EXPECT_EQ(a.body.find("-- Prog "), std::string::npos);
}

// A run needs both dates. With one missing, the run window opens again beside the message, and the
// output folder has to stay empty.
TEST_F(Page, RunWithOneDateShowsTheMessageAndWritesNothing) {
    int64_t k = NewProgramme("P");
    NewItem(k, "a", "E7");
    auto a = Get({{"programacao_numero", std::to_string(k)}, {"gerar_relatorio", "1"}, {"data_inicial", "2026-01-01"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("Preencha a data inicial e a data final."), std::string::npos);
    EXPECT_NE(a.body.find("class=\"modal-backdrop open\" id=\"modal-run\""), std::string::npos);
    EXPECT_TRUE(SaidaFiles().empty());
}

// The entry of 250 lies inside the period, so the item's sum must end up in its result cell, E7 on
// its sheet. The file is read back from disk, which checks the saved workbook and not only the
// message on the page.
TEST_F(Page, RunShowsTheResultAndTheFileLinks) {
    int64_t k = NewProgramme("P");
    NewItem(k, "a", "E7");
    AddEntry("2026-01-05 10:00:00", 250);
    auto a = Get({{"programacao_numero", std::to_string(k)}, {"gerar_relatorio", "1"},
                  {"data_inicial", "2026-01-01"}, {"data_final", "2026-01-31"}});
    ASSERT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("OK: 1 itens calculados com sucesso."), std::string::npos);
    auto files = SaidaFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(a.body.find("href=\"/saida/" + files[0] + "\""), std::string::npos);
    // Nothing may be launched on a plain run, since abrir_excel wasn't sent.
    EXPECT_TRUE(started_.empty());
    auto wb = xlsx::Workbook::OpenFile(dataDir_ + "/saida/" + files[0]);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->CellValue("ABA 001", "E7"), "250");
}

// Asks for the same run as a download. The answer is the workbook itself, so its bytes are opened
// directly and checked for the same 250.
TEST_F(Page, DownloadAnswersWithTheWorkbook) {
    int64_t k = NewProgramme("Relatório \"Anual\" 2026");
    NewItem(k, "a", "E7");
    AddEntry("2026-01-05 10:00:00", 250);
    Fields run{{"programacao_numero", std::to_string(k)}, {"gerar_relatorio", "1"}, {"data_inicial", "2026-01-01"},
               {"data_final", "2026-01-31"}, {"baixar_excel", "1"}};
    auto a = Get(run);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // The plain name replaces every blank, quote and non-ASCII letter by one underscore, so blank
    // plus quote gives two in a row. The encoded name keeps the accent and the quotes as percent
    // codes. Both comparisons stop before the date, which depends on the day of the run.
    EXPECT_TRUE(a.disposition.starts_with("attachment; filename=\"relatorio_Relat_rio__Anual__2026_"))
        << a.disposition;
    EXPECT_NE(a.disposition.find("; filename*=UTF-8''relatorio_Relat%C3%B3rio_%22Anual%22_2026_"), std::string::npos)
        << a.disposition;
    auto wb = xlsx::Workbook::OpenBytes(a.body);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->CellValue("ABA 001", "E7"), "250");
    EXPECT_EQ(SaidaFiles().size(), 1u);  // saved as well

    // Opening wins over downloading: the page comes back.
    run.emplace_back("abrir_excel", "1");
    a = Get(run);
    EXPECT_EQ(a.contentType, "text/html; charset=utf-8");
    EXPECT_NE(a.body.find("Planilha aberta no Excel/Editor padrão."), std::string::npos);
    EXPECT_EQ(started_.size(), 1u);
}

// The header carries the name twice. In the quoted form, quotes, backslashes, slashes, line breaks
// and non-ASCII characters each become one underscore, because a quote would end the value and a
// line break would start a new header. The encoded form works byte by byte, so "€" is one
// underscore there but %E2%82%AC here.
TEST(ContentDisposition, TypedNamesCannotBreakTheHeader) {
    struct Case {
        std::string name, ascii, encoded;
    } cases[] = {
        {"relatorio_Mensal_20260131.xlsx", "relatorio_Mensal_20260131.xlsx", "relatorio_Mensal_20260131.xlsx"},
        {"a\"b.xlsx", "a_b.xlsx", "a%22b.xlsx"},
        {"a\r\nSet-Cookie: x=1.xlsx", "a__Set-Cookie: x=1.xlsx", "a%0D%0ASet-Cookie%3A%20x%3D1.xlsx"},
        {"São Paulo/€.xlsx", "S_o Paulo__.xlsx", "S%C3%A3o%20Paulo%2F%E2%82%AC.xlsx"},
        {"a\\b;c.xlsx", "a_b;c.xlsx", "a%5Cb%3Bc.xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(server::ContentDisposition(c.name),
                  "attachment; filename=\"" + c.ascii + "\"; filename*=UTF-8''" + c.encoded);
    }
    // tm_year counts from 1900 and tm_mon from 0, so 126, 0 and 31 mean 31 January 2026.
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 0;
    day.tm_mday = 31;
    // Blanks are replaced one by one and not merged, so the two before X give two underscores.
    EXPECT_EQ(server::NomeDownload("Demo Mensal  X", day), "relatorio_Demo_Mensal__X_20260131.xlsx");
}

}  // namespace
}  // namespace orlix::progtest
