// Sessions against the accounts they name: the guard honours a cookie only
// while its account exists, is active and keeps its login, and takes the
// profile from the database.
#include <gtest/gtest.h>

#include <functional>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

// The server is an ordinary member, and GoogleTest builds a new fixture for each test, so every
// test starts with its own server and these accounts. A test may therefore demote, rename or
// delete them without putting them back.
class LiveSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orlix.ok());
        admin = orlix.LoginAdmin();
        orlix.CreateUser("gerente", "ger-pw-1", "admin");
        orlix.CreateUser("operador", "op-pw-1", "usuario");
        // The ids are kept now because a test may later rename or delete the login by which they
        // are found.
        gerenteId = orlix.UserId("gerente");
        operadorId = orlix.UserId("operador");
    }
    // Submits the user form as the administrator, with the id choosing the row, so a different
    // login renames that account. An empty ativo leaves the field out of the form instead of
    // sending it empty. No password is sent, and the answer is not checked; the tests see the
    // effect in the requests that follow.
    void Save(int64_t id, const std::string& login, const std::string& perfil, const std::string& ativo) {
        httplib::Params form = {{"id", std::to_string(id)}, {"nome", "Conta " + login}, {"usuario", login}, {"perfil", perfil}};
        if (!ativo.empty()) form.emplace("ativo", ativo);
        orlix.Post("/usuarios/salvar", form, admin);
    }

    LiveOrlix orlix;
    std::string admin;
    int64_t gerenteId = 0, operadorId = 0;
};

TEST_F(LiveSession, DemotionTakesEffectAtOnce) {
    std::string gerente = orlix.Login("gerente", "ger-pw-1");
    EXPECT_EQ(orlix.Get("/usuarios", gerente).status, 200);
    Save(gerenteId, "gerente", "usuario", "1");
    // The cookie is the one from before the change, so the new profile can only come from the
    // account. The redirect goes to "/" and not to /login: the session still holds but lacks the
    // right.
    Answer a = orlix.Get("/usuarios", gerente);
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, "/");
    EXPECT_EQ(orlix.Get("/saida/", gerente).status, 200) << "still a valid session";
}

TEST_F(LiveSession, DeactivatedOrDeletedAccountLosesItsSession) {
    std::string operador = orlix.Login("operador", "op-pw-1");
    std::string gerente = orlix.Login("gerente", "ger-pw-1");
    // Shows that the cookie works beforehand, so the refusal below is due to the account's change.
    ASSERT_EQ(orlix.Get("/saida/", operador).status, 200);

    Save(operadorId, "operador", "usuario", "0");
    Answer inactive = orlix.Get("/saida/", operador);
    EXPECT_EQ(inactive.status, 303);
    EXPECT_EQ(inactive.location, "/login");

    orlix.Post("/usuarios/excluir", {{"id", std::to_string(gerenteId)}}, admin);
    // UserId gives 0 once the login is gone. This makes sure the deletion took place before the
    // old cookie is tried.
    ASSERT_EQ(orlix.UserId("gerente"), 0);
    Answer deleted = orlix.Get("/saida/", gerente);
    EXPECT_EQ(deleted.status, 303);
    EXPECT_EQ(deleted.location, "/login");
}

TEST_F(LiveSession, AnIdReusedByAnotherLoginIsNotTheSameUser) {
    std::string operador = orlix.Login("operador", "op-pw-1");
    // The row keeps its id but now belongs to someone else.
    Save(operadorId, "outra", "admin", "1");
    Answer a = orlix.Get("/saida/", operador);
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, "/login");
}

// The language is kept twice, in the session and in a cookie of its own, and a supported set_lang
// must change both.
TEST_F(LiveSession, SetLangOnAGuardedPageRewritesBothCookies) {
    Answer en = orlix.Get("/usuarios?set_lang=EN", admin);
    EXPECT_EQ(en.status, 200);
    EXPECT_TRUE(en.SetsCookie("orlix_session"));
    // "EN" is stored in lower case, and the age is 365 days in seconds: 365 * 86400 = 31536000.
    EXPECT_EQ(en.SetCookieLine("orlix_lang"), "orlix_lang=en; Path=/; Max-Age=31536000");
    EXPECT_NE(en.body.find("<html lang=\"en\">"), std::string::npos);
    // The rewritten session alone now says English.
    Answer later = orlix.Get("/usuarios", "orlix_session=" + en.Cookie("orlix_session"));
    EXPECT_NE(later.body.find("<html lang=\"en\">"), std::string::npos);

    // French is not supported, so nothing is rewritten. The page is Portuguese because admin still
    // holds the cookie from the first login; the English one above was never stored in it.
    Answer fr = orlix.Get("/usuarios?set_lang=fr", admin);
    EXPECT_EQ(fr.status, 200);
    EXPECT_FALSE(fr.SetsCookie("orlix_session"));
    EXPECT_FALSE(fr.SetsCookie("orlix_lang"));
    EXPECT_NE(fr.body.find("<html lang=\"pt\">"), std::string::npos);
}

// A password change (own or by an administrator) and "log out everywhere"
// end the sessions made before, in every browser; the browser that changed
// its own password is given a new cookie and stays in.
TEST_F(LiveSession, SessionsMadeBeforeAPasswordChangeOrLogoutEverywhereAreRefused) {
    // Each case ends the sessions in its own way and is run by the same loop, which expects the
    // account to have the password op-pw-1 at its start.
    struct Case {
        const char* name;
        std::function<std::string(const std::string& actor)> act;  // returns the actor's cookie afterwards ("" if none)
    } cases[] = {
        {"own password change",
         [&](const std::string& actor) {
             Answer a = orlix.Post("/alterar_senha",
                                   {{"senha_atual", "op-pw-1"}, {"nova_senha", "op-pw-2"}, {"confirmacao_senha", "op-pw-2"}},
                                   actor);
             EXPECT_EQ(a.location, "/?modal_senha=1&senha_msg=password_updated_success");
             return a.SetsCookie("orlix_session") ? "orlix_session=" + a.Cookie("orlix_session") : "";
         }},
        {"administrator sets a new password",
         [&](const std::string&) {
             // The password sent is the one the account already has, so the sessions must end
             // because a password was set, not because it differs.
             orlix.Post("/usuarios/salvar",
                        {{"id", std::to_string(operadorId)}, {"nome", "Operador"}, {"usuario", "operador"},
                         {"perfil", "usuario"}, {"ativo", "1"}, {"senha", "op-pw-1"}},
                        admin);
             return std::string();
         }},
        {"log out everywhere",
         [&](const std::string& actor) {
             Answer a = orlix.Post("/encerrar_sessoes", {}, actor);
             EXPECT_EQ(a.location, "/login");
             // Both checks are needed: an empty value alone could also mean that no cookie was
             // sent, and then the browser would keep its old one.
             EXPECT_TRUE(a.SetsCookie("orlix_session"));
             EXPECT_EQ(a.Cookie("orlix_session"), "") << "this browser is logged out too";
             return std::string();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two separate logins stand for two browsers; only the second one acts, and the first must
        // lose its session all the same.
        std::string elsewhere = orlix.Login("operador", "op-pw-1");
        std::string here = orlix.Login("operador", "op-pw-1");
        ASSERT_FALSE(here.empty());
        ASSERT_EQ(orlix.Get("/saida/", elsewhere).status, 200);
        std::string renewed = c.act(here);
        // The cookie that made the change is refused too. The browser stays in only through the
        // renewed one, checked below.
        for (const std::string& stale : {elsewhere, here}) {
            Answer a = orlix.Get("/saida/", stale);
            EXPECT_EQ(a.status, 303);
            EXPECT_EQ(a.location, "/login");
        }
        if (!renewed.empty()) EXPECT_EQ(orlix.Get("/saida/", renewed).status, 200) << "the changing browser stays in";
        EXPECT_EQ(orlix.Get("/usuarios", admin).status, 200) << "other users keep their sessions";
        // Put the password back for the next case.
        orlix.Post("/usuarios/salvar",
                   {{"id", std::to_string(operadorId)}, {"nome", "Operador"}, {"usuario", "operador"},
                    {"perfil", "usuario"}, {"ativo", "1"}, {"senha", "op-pw-1"}},
                   admin);
    }
}

// Logging out of one browser leaves the account's other sessions alone.
TEST_F(LiveSession, OrdinaryLogoutEndsOnlyThisBrowser) {
    std::string elsewhere = orlix.Login("operador", "op-pw-1");
    std::string here = orlix.Login("operador", "op-pw-1");
    Answer out = orlix.Get("/logout", here);
    EXPECT_EQ(out.location, "/login");
    EXPECT_EQ(out.Cookie("orlix_session"), "");
    // Unlike "log out everywhere", this leaves the cookie of the other login valid.
    EXPECT_EQ(orlix.Get("/saida/", elsewhere).status, 200);
}

TEST_F(LiveSession, ACookieSignedUnderAnotherKeyLeadsToLogin) {
    // admin holds the whole "name=value" pair, so the name is cut off first. The value is a
    // payload and a signature joined by a dot, and only the payload is kept.
    std::string value = admin.substr(std::string("orlix_session=").size());
    std::string payload = value.substr(0, value.find('.'));
    // Same payload, signature of an earlier run with another key.
    Answer a = orlix.Get("/saida/", "orlix_session=" + payload + ".AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    // The payload names an existing, active administrator, so the signature alone is the reason
    // for the refusal.
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, "/login");
}

}  // namespace
}  // namespace orlix::testing
