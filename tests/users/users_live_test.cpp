// The users actions and the password change through a running orlix.
#include <gtest/gtest.h>

#include "internal/server/ledger/users_password_outcome.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

// Gives each test an administrator's cookie and an ordinary active user, "operador". gtest builds
// a new fixture object per test, so every test has its own LiveOrlix to change.
class UsersLive : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orlix.ok());
        admin = orlix.LoginAdmin();
        adminId = orlix.UserId("admin");
        orlix.CreateUser("operador", "op-pw-1", "usuario");
        operadorId = orlix.UserId("operador");
        // UserId gives 0 for a login that is absent, which is also how the tests below recognise a
        // deletion.
        ASSERT_GT(operadorId, 0);
    }
    // Reads the stored flag straight from the table, so a test sees what was saved and not what a
    // page shows.
    int64_t Ativo(const std::string& login) { return orlix.QueryInt("SELECT ativo FROM usuarios WHERE usuario = ?", login); }

    LiveOrlix orlix;
    std::string admin;
    int64_t adminId = 0, operadorId = 0;
};

// Tries a deletion by GET, then the administrator's own id by POST, and last a POST whose two ids
// disagree. The users are looked up again after each step, since an answer alone would not prove
// what happened to the row.
TEST_F(UsersLive, NobodyDeletesTheirOwnAccount) {
    std::string own = std::to_string(adminId);
    Answer viaLink = orlix.Get("/usuarios/excluir?id=" + std::to_string(operadorId), admin);
    EXPECT_EQ(viaLink.status, 405) << "a link (GET) deletes nothing";
    EXPECT_EQ(orlix.UserId("operador"), operadorId);
    orlix.Post("/usuarios/excluir", {{"id", own}, {"excluir_usuario", "1"}}, admin);
    EXPECT_EQ(orlix.UserId("admin"), adminId);

    // The query names the administrator and the form names operador. Reading the query's id would
    // hit the refusal to delete oneself and leave operador in place, so operador's disappearance
    // shows which id was used.
    orlix.Post("/usuarios/excluir?id=" + own, {{"id", std::to_string(operadorId)}}, admin);
    EXPECT_EQ(orlix.UserId("operador"), 0) << "the form's id wins over the query's";
}

// A trigger makes the database itself refuse the DELETE, which forces the failure path without
// touching the program. The redirect is then followed to check that its code turns into a visible
// message.
TEST_F(UsersLive, AFailedDeletionIsToldAndKeepsTheUser) {
    ASSERT_TRUE(
        orlix.Exec("CREATE TRIGGER keep_users BEFORE DELETE ON usuarios BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    Answer a = orlix.Post("/usuarios/excluir", {{"id", std::to_string(operadorId)}}, admin);
    EXPECT_EQ(a.location, "/?modal_usuarios=1&usuarios_msg=user_delete_failed");
    EXPECT_EQ(orlix.UserId("operador"), operadorId);
    EXPECT_NE(orlix.Get(a.location, admin).body.find("Não foi possível excluir o usuário"), std::string::npos);

    ASSERT_TRUE(orlix.Exec("DROP TRIGGER keep_users"));
    // The same request succeeds once the trigger is gone, so the trigger was the sole cause of the
    // earlier failure.
    a = orlix.Post("/usuarios/excluir", {{"id", std::to_string(operadorId)}}, admin);
    EXPECT_EQ(a.location, "/?modal_usuarios=1");
    EXPECT_EQ(orlix.UserId("operador"), 0);
}

TEST_F(UsersLive, SaveReadsTheActiveFlagButNeverLocksOneselfOut) {
    auto save = [&](int64_t id, const std::string& login, const char* ativo) {
        httplib::Params form = {{"id", std::to_string(id)}, {"nome", "N " + login}, {"usuario", login}, {"senha", ""}, {"perfil", login == "admin" ? "admin" : "usuario"}};
        // A null pointer leaves the field out of the form altogether, which is a different case
        // from sending "0".
        if (ativo) form.emplace("ativo", ativo);
        return orlix.Post("/usuarios/salvar", form, admin);
    };
    Answer a = save(operadorId, "operador", "0");
    EXPECT_EQ(a.location, "/?modal_usuarios=1&usuarios_msg=user_saved");
    EXPECT_EQ(Ativo("operador"), 0);
    // The password is the right one, so the refused login comes from the inactive flag.
    EXPECT_TRUE(orlix.Login("operador", "op-pw-1").empty());

    save(operadorId, "operador", nullptr);  // the stand-alone page sends no flag
    EXPECT_EQ(Ativo("operador"), 1);
    EXPECT_FALSE(orlix.Login("operador", "op-pw-1").empty()) << "a blank password kept the old one";

    // The same "0" that deactivated operador is ignored for the account that sends it, and the
    // administrator's session still opens the users page.
    save(adminId, "admin", "0");
    EXPECT_EQ(Ativo("admin"), 1);
    EXPECT_EQ(orlix.Get("/usuarios", admin).status, 200);
}

// Posts each row with one session cookie and checks both the code in the redirect and which
// password logs in afterwards.
TEST_F(UsersLive, PasswordChangeReportsItsOutcome) {
    std::string operador = orlix.Login("operador", "op-pw-1");
    struct Case {
        const char* atual;
        const char* nova;
        const char* confirmacao;
        const char* code;
        const char* worksAfter;
    };
    // The successful row has to stay last: it changes the password that the others give as current
    // and ends the session they share. The minimum of four counts bytes: "abc" is refused with
    // three, while "áé" passes because its two letters take four bytes in UTF-8.
    const Case cases[] = {
        {"op-pw-1", "abc", "abc", "password_too_short", "op-pw-1"},
        {"op-pw-1", "", "", "password_too_short", "op-pw-1"},
        {"op-pw-1", "abcd", "abce", "auth_passwords_dont_match", "op-pw-1"},
        {"errada", "abcd", "abcd", "password_current_incorrect", "op-pw-1"},
        {"op-pw-1", "áé", "áé", "password_updated_success", "áé"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.nova) + " / " + c.confirmacao);
        Answer a = orlix.Post("/alterar_senha", {{"senha_atual", c.atual}, {"nova_senha", c.nova}, {"confirmacao_senha", c.confirmacao}}, operador);
        EXPECT_EQ(a.status, 303);
        EXPECT_EQ(a.location, std::string("/?modal_senha=1&senha_msg=") + c.code);
        EXPECT_FALSE(orlix.Login("operador", c.worksAfter).empty());
    }
    // The change ended the sessions made before it.
    EXPECT_EQ(orlix.Get("/", operador).location, "/login");
    // Needs a new login, as the old cookie now leads to /login. The escapes in the query spell
    // "áé", the correct current password, so only the GET method can explain why nothing changes.
    operador = orlix.Login("operador", "áé");
    Answer viaGet = orlix.Get("/alterar_senha?senha_atual=%C3%A1%C3%A9&nova_senha=wxyz&confirmacao_senha=wxyz", operador);
    EXPECT_EQ(viaGet.location, "/");
    EXPECT_FALSE(orlix.Login("operador", "áé").empty());
}

// Needs no running program: it calls the lookup directly. Each known code must give back its own
// key and a type, and anything else must give no message.
TEST(PasswordOutcome, OnlyKnownCodesMapToMessages) {
    using server::PasswordMessageForCode;
    auto ok = PasswordMessageForCode("password_updated_success");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->type, "success");
    for (const char* code : {"auth_passwords_dont_match", "password_too_short", "password_current_incorrect",
                             "password_change_failed"}) {
        SCOPED_TRACE(code);
        auto m = PasswordMessageForCode(code);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->key, code);
        EXPECT_EQ(m->type, "error");
    }
    // The match is exact: a capital P in an otherwise known code is enough to find nothing.
    for (const char* forged : {"", "<script>alert(1)</script>", "app_title", "Password_updated_success"})
        EXPECT_FALSE(PasswordMessageForCode(forged)) << forged;
}

// The fixture's other user is an ordinary one, so "admin" starts as the only administrator. The
// helper ignores the answer, and the checks read the database instead.
TEST_F(UsersLive, TheLastActiveAdministratorCannotBeDemotedOrDeactivated) {
    auto save = [&](const char* perfil, const char* ativo) {
        orlix.Post("/usuarios/salvar",
                   {{"id", std::to_string(adminId)}, {"nome", "Admin"}, {"usuario", "admin"}, {"senha", ""},
                    {"perfil", perfil}, {"ativo", ativo}},
                   admin);
    };
    save("usuario", "1");
    EXPECT_EQ(orlix.QueryText("SELECT perfil FROM usuarios WHERE id = ?", std::to_string(adminId)), "admin");
    save("admin", "0");
    EXPECT_EQ(Ativo("admin"), 1);
    EXPECT_EQ(orlix.Get("/register").status, 303) << "registration stays closed";

    // With a second active administrator the first may step down.
    orlix.CreateUser("chefe", "chefe-pw-1", "admin");
    // This repeats the request refused above. It now succeeds because "chefe" remains, so the rule
    // depends on another active administrator and does not forbid changing one's own profile.
    save("usuario", "1");
    EXPECT_EQ(orlix.QueryText("SELECT perfil FROM usuarios WHERE id = ?", std::to_string(adminId)), "usuario");
}

// An ordinary user's administrador=1 must be stored as 0 both when the box is created and when it
// is edited, so both ways are tried.
TEST_F(UsersLive, AnOrdinaryUserCannotReserveACashBox) {
    std::string operador = orlix.Login("operador", "op-pw-1");
    // Code 0 asks for a new box; the code it received is looked up afterwards for the edit.
    orlix.Post("/contas/salvar", {{"codigocontas", "0"}, {"descricao", "Caixa do operador"}, {"administrador", "1"}},
               operador);
    EXPECT_EQ(orlix.QueryInt("SELECT administrador FROM contas WHERE descricao = ?", "Caixa do operador"), 0);
    int64_t box = orlix.QueryInt("SELECT codigocontas FROM contas WHERE descricao = ?", "Caixa do operador");
    orlix.Post("/contas/salvar",
               {{"codigocontas", std::to_string(box)}, {"descricao", "Caixa do operador"}, {"administrador", "1"}},
               operador);
    EXPECT_EQ(orlix.QueryInt("SELECT administrador FROM contas WHERE codigocontas = ?", std::to_string(box)), 0);
}

}  // namespace
}  // namespace orlix::testing
