// The data handleIndex hands to index.html: the page of entries with its
// running balance, the pickers per profile, the window flags, the outcome
// messages, and the 500 answer when the ledger cannot be read.
#include "internal/i18n/i18n.h"
#include "internal/server/ledger/ledger_index.h"
#include "page_fixture.h"
#include "tests/support/pinned_clock.h"

namespace orlix::pagetest {
namespace {

using server::Fields;

class IndexData : public PageDb {
protected:
    void SetUp() override {
        PageDb::SetUp();
        AddBox(1, "Caixa Central");
        AddBox(2, "Diretoria", true);
        AddLine(1, "Vendas", "VND");
        AddUser(1, "admin", "admin");
        AddUser(2, "ana", "usuario");
    }

    // Reads the page's data without rendering it. A failed read is reported and gives an empty
    // map, so the test goes on to its own checks without dereferencing an error.
    tmpl::Map Data(models::SessionUser user, Fields query = {}) {
        FakeRequest req(std::move(user), std::move(query));
        auto data = server::IndexPageData(S(), *req);
        EXPECT_TRUE(data) << data.error().message;
        return data ? *data : tmpl::Map{};
    }
};

TEST_F(IndexData, PickersFollowTheProfile) {
    auto admin = Data(Admin());
    EXPECT_EQ(Texts(Field(admin, "Caixas"), "Descricao"), (std::vector<std::string>{"Caixa Central", "Diretoria"}));
    EXPECT_EQ(Texts(Field(admin, "TodasContas"), "Descricao"),
              (std::vector<std::string>{"Caixa Central", "Diretoria"}));
    EXPECT_EQ(Texts(Field(admin, "TodosUsuarios"), "Usuario"), (std::vector<std::string>{"admin", "ana"}));
    EXPECT_EQ(Texts(Field(admin, "Planos"), "Mnemonico"), (std::vector<std::string>{"VND"}));
    EXPECT_EQ(Texts(Field(admin, "TodosPlanos"), "Mnemonico"), (std::vector<std::string>{"VND"}));

    auto user = Data(Ordinary());
    // Both box lists drop the reserved box, the one for choosing as well as the one for managing.
    EXPECT_EQ(Texts(Field(user, "Caixas"), "Descricao"), (std::vector<std::string>{"Caixa Central"}));
    EXPECT_EQ(Texts(Field(user, "TodasContas"), "Descricao"), (std::vector<std::string>{"Caixa Central"}));
    // The list of users is empty for an ordinary user, though the table holds two.
    EXPECT_TRUE(Field(user, "TodosUsuarios").AsList().empty());
    EXPECT_EQ(Texts(Field(user, "Planos"), "Mnemonico"), (std::vector<std::string>{"VND"}));
}

TEST_F(IndexData, UnreadablePickersAreEmptyButThePageStillRenders) {
    // One entry is needed so that the listing can be seen to work while the pickers fail.
    AddEntry(1, "2027-01-10", 10, 0);
    // Tables the listing can still join but the picker reads cannot use.
    Exec("DROP TABLE usuarios");
    Exec("DROP TABLE planodecontas");
    Exec("CREATE TABLE planodecontas (CodigoPlanoDeContas INTEGER, Descricao TEXT, Mnemonico TEXT, CorFundo TEXT)");
    Exec("DROP TABLE contas");
    Exec("CREATE TABLE contas (codigocontas INTEGER, descricao TEXT)");
    auto data = Data(Admin());
    for (const char* key : {"Caixas", "Planos", "TodasContas", "TodosPlanos", "TodosUsuarios"}) {
        SCOPED_TRACE(key);
        // A failed picker still has to be a list, not a missing or null value.
        EXPECT_EQ(Field(data, key).kind(), tmpl::Value::Kind::List);
        EXPECT_TRUE(Field(data, key).AsList().empty());
    }
    // The recreated tables have no rows, so the entry being listed also shows that the listing
    // keeps entries whose box and chart line cannot be found.
    EXPECT_EQ(Field(data, "Items").AsList().size(), 1u);
}

TEST_F(IndexData, WindowFlagsComeFromTheQuery) {
    struct Case {
        const char* param;
        const char* value;
        const char* key;
        bool open;
    } cases[] = {
        {"modal_aberto", "1", "ModalAberto", true},
        {"modal_aberto", "true", "ModalAberto", false},
        {"modal_contas", "1", "ModalContasAberto", true},
        {"modal_usuarios", "1", "ModalUsuariosAberto", true},
        {"modal_planos", "1", "ModalPlanosAberto", true},
        {"modal_senha", "1", "ModalSenhaAberto", true},
        {"modal_senha", "01", "ModalSenhaAberto", false},
        {"modal_import", "1", "ModalImportAberto", true},
        {"modal_relatorio", "1", "ModalRelatorioAberto", true},
        {"modal_dashboard", "1", "ModalDashboardAberto", true},
        {"modal_rel_generico", "1", "ModalRelGenerico", true},
        {"modal_backup", "restore", "ModalBackupAberto", true},
        {"modal_backup", "", "ModalBackupAberto", false},
    };
    // Only the exact text "1" opens a window: "true" and "01" leave it closed. modal_backup is
    // different, since it carries the name of a tab and any non-empty value opens the window.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + "=" + c.value);
        auto data = Data(Admin(), {{c.param, c.value}});
        EXPECT_EQ(Field(data, c.key).AsBool(), c.open);
    }
    auto none = Data(Admin());
    EXPECT_FALSE(Field(none, "ModalAberto").AsBool());
    // The value of modal_backup is handed on as the tab to show.
    EXPECT_EQ(Field(Data(Admin(), {{"modal_backup", "repair"}}), "ModalBackupTab").AsString(), "repair");
    // The import outcome is free text shown as received, unlike the coded messages for passwords,
    // chart lines and boxes.
    auto imported = Data(Admin(), {{"modal_import", "1"}, {"import_success", "Importação concluída! fluxo: 3 lidos"}});
    EXPECT_EQ(Field(imported, "ImportSuccess").AsString(), "Importação concluída! fluxo: 3 lidos");
    EXPECT_EQ(Field(imported, "ImportError").AsString(), "");
}

TEST_F(IndexData, OutcomeCodesBecomeDictionaryMessagesAndNothingElseDoes) {
    struct Case {
        const char* param;
        const char* code;
        const char* textKey;
        const char* typeKey;
        std::string text;
        std::string type;
    } cases[] = {
        {"senha_msg", "password_updated_success", "MessageSenha", "MessageSenhaType",
         i18n::T("pt", "password_updated_success"), "success"},
        {"senha_msg", "auth_passwords_dont_match", "MessageSenha", "MessageSenhaType",
         i18n::T("pt", "auth_passwords_dont_match"), "error"},
        {"senha_msg", "<script>alert(1)</script>", "MessageSenha", "MessageSenhaType", "", ""},
        {"planos_msg", "plan_cannot_delete_has_flow", "MessagePlano", "MessagePlanoType",
         i18n::T("pt", "plan_cannot_delete_has_flow"), "error"},
        {"planos_msg", "auth_passwords_dont_match", "MessagePlano", "MessagePlanoType", "", ""},
        {"contas_msg", "account_cannot_delete_has_flow", "MessageContas", "MessageContasType",
         i18n::T("pt", "account_cannot_delete_has_flow"), "error"},
    };
    // Each parameter accepts its own codes only: auth_passwords_dont_match gives a message for
    // senha_msg and nothing for planos_msg. An unknown text leaves both message and type empty, so
    // what the address says is never echoed on the page.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + "=" + c.code);
        auto data = Data(Admin(), {{c.param, c.code}});
        EXPECT_EQ(Field(data, c.textKey).AsString(), c.text);
        EXPECT_EQ(Field(data, c.typeKey).AsString(), c.type);
    }
}

TEST_F(IndexData, ItemsCarryTheRunningBalanceAcrossPages) {
    // Every entry brings in 10, and entry 120 also takes out 50. All share one date, so the
    // expected balances rely on the entries being listed by code.
    for (int i = 1; i <= 130; ++i) AddEntry(i, "2027-01-10", 10, i == 120 ? 50 : 0);
    auto first = Data(Admin());
    const auto& items = Field(first, "Items").AsList();
    ASSERT_EQ(items.size(), 100u);
    EXPECT_DOUBLE_EQ(Field(items.front(), "SaldoLinha").AsFloat(), 10);
    // The hundredth entry ends the first page at 100 times 10; the exit of entry 120 has not come
    // yet.
    EXPECT_DOUBLE_EQ(Field(items.back(), "SaldoLinha").AsFloat(), 1000);

    auto second = Data(Admin(), {{"pagina", "2"}});
    const auto& more = Field(second, "Items").AsList();
    ASSERT_EQ(more.size(), 30u);
    // The second page goes on from the 1000 of the first; a balance worked out per page would
    // restart at 10.
    EXPECT_DOUBLE_EQ(Field(more.front(), "SaldoLinha").AsFloat(), 1010);
    // 130 times 10 less the 50 of entry 120.
    EXPECT_DOUBLE_EQ(Field(more.back(), "SaldoLinha").AsFloat(), 1250);
    EXPECT_EQ(Field(Field(second, "Totais"), "TotalPaginas").AsInt(), 2);
    EXPECT_EQ(Field(Field(second, "Filtros"), "Pagina").AsInt(), 2);
}

TEST_F(IndexData, TheFilterRecordAndTodayAreHandedBack) {
    // Just after midnight nine hours east of UTC, where UTC is still the day before.
    testing::PinnedClock night(testing::UtcInstant(2024, 2, 29, 15, 30), "<+09>-9");
    // 15:30 UTC on 29 February is 00:30 on 1 March in this zone; a POSIX zone text gives the
    // offset with its sign reversed, so "-9" means nine hours ahead. The date expected below
    // therefore has to come from local time.
    auto data = Data(Ordinary(), {{"historico", "aluguel"}, {"caixa[]", "1"}, {"atalho_hoje", "1"},
                                  {"atalho_mes", "1"}, {"situacao", ""}});
    const auto& f = Field(data, "Filtros");
    EXPECT_EQ(Field(f, "Historico").AsString(), "aluguel");
    ASSERT_EQ(Field(f, "Caixas").AsList().size(), 1u);
    EXPECT_EQ(Field(f, "Caixas").AsList()[0].AsString(), "1");
    EXPECT_TRUE(Field(f, "AtalhoHoje").AsBool());
    // Both shortcuts were sent, and the one for today wins over the one for the month.
    EXPECT_FALSE(Field(f, "AtalhoMes").AsBool());
    EXPECT_EQ(Field(f, "Situacao").AsString(), "todos");
    EXPECT_EQ(Field(data, "TodayDate").AsString(), "2024-03-01");
    // The filter text stays out of the shown SQL, which has a placeholder in its place. The
    // history column is folded before the comparison.
    EXPECT_NE(Field(data, "QuerySQL").AsString().find("fold(f.historico) LIKE ?"), std::string::npos);
}

TEST_F(IndexData, AFailingLedgerReadAnswers500WithTheCause) {
    Exec("DROP TABLE contas");  // the listing joins it
    FakeRequest req(Admin());
    httplib::Response res;
    // Goes through the handler and not through Data, because the status and the body are what is
    // tested.
    server::handleIndex(S(), *req, res);
    EXPECT_EQ(res.status, 500);
    // rfind with position 0 can match only at the start, so this asks whether the body begins with
    // the text.
    EXPECT_EQ(res.body.rfind("Erro ao buscar fluxo: erro ao consultar fluxo: ", 0), 0u) << res.body;
    // The database's own message follows the prefix and names the table that could not be read.
    EXPECT_NE(res.body.find("contas"), std::string::npos) << res.body;
}

}  // namespace
}  // namespace orlix::pagetest
