// Login, registration and logout against a running orlix.
#include <gtest/gtest.h>

#include "internal/i18n/i18n.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

bool Has(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

// Each test has its own LiveOrlix, so accounts it adds, disables or demotes do not reach other
// tests. The dictionaries are loaded into the test process as well, so that pages can be compared
// with the sentences from i18n::T.
class Login : public ::testing::Test {
protected:
    static void SetUpTestSuite() { i18n::LoadDictionaries("no-such-override-folder"); }
    LiveOrlix orlix;
};

TEST_F(Login, AdministratorLogsInWithBothCookies) {
    ASSERT_TRUE(orlix.ok());
    // The blanks and the tab around the login are trimmed: "  admin\t" logs in as admin.
    Answer a = orlix.Post("/login", {{"usuario", "  admin\t"}, {"senha", kAdminPassword}});
    EXPECT_EQ(a.status, 303);
    EXPECT_EQ(a.location, "/");
    EXPECT_NE(a.SetCookieLine("orlix_session").find("HttpOnly; SameSite=Strict"), std::string::npos);
    // The language cookie lasts 365 days of 86400 seconds, which is 31536000.
    EXPECT_EQ(a.SetCookieLine("orlix_lang"), "orlix_lang=pt; Path=/; Max-Age=31536000");
}

TEST_F(Login, FailuresShowOneMessageAndKeepTheLogin) {
    ASSERT_TRUE(orlix.ok());
    orlix.CreateUser("inativo", "ina-pw-1", "usuario");
    int64_t id = orlix.UserId("inativo");
    // Saving with the id of an existing account changes that account. The form has no password
    // field and sets ativo to 0.
    orlix.Post("/usuarios/salvar",
               {{"id", std::to_string(id)}, {"nome", "Inativo"}, {"usuario", "inativo"}, {"perfil", "usuario"}, {"ativo", "0"}},
               orlix.LoginAdmin());
    // If the account were still active, its case below would be a valid login and would not test
    // the refusal of inactive ones.
    ASSERT_EQ(orlix.QueryInt("SELECT ativo FROM usuarios WHERE usuario = ?", "inativo"), 0);

    struct Case {
        const char* login;
        const char* password;
        const char* shown;
    };
    // A wrong password, an unknown login and a disabled account must be answered alike. "Admin"
    // shows that the login's letter case counts, and " nobody " that the login is put back into
    // the form trimmed.
    const Case cases[] = {
        {"admin", "wrong", "admin"},
        {"Admin", kAdminPassword, "Admin"},
        {" nobody ", kAdminPassword, "nobody"},
        {"admin", " admin-pw-1", "admin"},  // a blank in the password counts
        {"inativo", "ina-pw-1", "inativo"},
    };
    const std::string message = i18n::T("pt", "auth_invalid_credentials");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.password);
        Answer a = orlix.Post("/login", {{"usuario", c.login}, {"senha", c.password}});
        // A failed login draws the page again with status 200, where a successful one redirects
        // with 303.
        EXPECT_EQ(a.status, 200);
        EXPECT_FALSE(a.SetsCookie("orlix_session"));
        EXPECT_TRUE(Has(a.body, "<div class=\"auth-message error\">" + message + "</div>")) << a.body;
        EXPECT_TRUE(Has(a.body, "value=\"" + std::string(c.shown) + "\""));
    }
}

TEST_F(Login, LanguageChosenOnTheLoginPageIsRemembered) {
    ASSERT_TRUE(orlix.ok());
    Answer chosen = orlix.Get("/login?set_lang=es");
    EXPECT_EQ(chosen.SetCookieLine("orlix_lang"), "orlix_lang=es; Path=/; Max-Age=31536000");
    EXPECT_TRUE(Has(chosen.body, "<html lang=\"es\">"));
    EXPECT_TRUE(Has(chosen.body, i18n::T("es", "auth_btn_login")));

    Answer later = orlix.Get("/login", "orlix_lang=es");
    EXPECT_TRUE(Has(later.body, "<html lang=\"es\">"));
    // A language that comes from the cookie is used but not set again; only choosing one in the
    // address writes the cookie.
    EXPECT_FALSE(later.SetsCookie("orlix_lang"));

    Answer in = orlix.Post("/login?set_lang=es", {{"usuario", "admin"}, {"senha", kAdminPassword}});
    ASSERT_EQ(in.status, 303);
    // Only the session cookie is sent, without orlix_lang, so the Spanish page can come from
    // nothing but the session.
    Answer guarded = orlix.Get("/usuarios", "orlix_session=" + in.Cookie("orlix_session"));
    EXPECT_TRUE(Has(guarded.body, "<html lang=\"es\">")) << "the session carries the page language";
}

// A language the dictionaries do not hold is never taken, from the address
// or the cookie: the pages would show Portuguese under its name, and the
// session would carry it to every later page.
TEST_F(Login, UnknownLanguagesAreNeverTaken) {
    ASSERT_TRUE(orlix.ok());
    // First the address alone asks for the unknown language, then the address and the cookie
    // together.
    for (const char* cookie : {"", "orlix_lang=fr"}) {
        SCOPED_TRACE(cookie);
        Answer page = orlix.Get("/login?set_lang=fr", cookie);
        EXPECT_TRUE(Has(page.body, "<html lang=\"pt\">"));
        EXPECT_FALSE(page.SetsCookie("orlix_lang"));
    }
    Answer in = orlix.Post("/login?set_lang=fr", {{"usuario", "admin"}, {"senha", kAdminPassword}}, "orlix_lang=fr");
    ASSERT_EQ(in.status, 303);
    // Again only the session is sent, so a language wrongly stored at login would show here.
    Answer guarded = orlix.Get("/usuarios", "orlix_session=" + in.Cookie("orlix_session"));
    EXPECT_TRUE(Has(guarded.body, "<html lang=\"pt\">"));
    Answer dashboard = orlix.Get("/dashboard", "orlix_session=" + in.Cookie("orlix_session"));
    EXPECT_FALSE(Has(dashboard.body, "lang=\"fr\""));
}

TEST_F(Login, RegistrationOnceAnAdministratorExists) {
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    orlix.CreateUser("operador", "op-pw-1", "usuario");
    std::string user = orlix.Login("operador", "op-pw-1");
    // The same valid form is sent without a session, as an ordinary user and as the administrator,
    // so only the sender can explain the different results.
    const httplib::Params newAdmin = {{"nome", "Nova"}, {"usuario", "nova"}, {"senha", "nova-pw"}, {"confirmacao", "nova-pw"}};

    Answer anonymous = orlix.Post("/register", newAdmin);
    EXPECT_EQ(anonymous.status, 303);
    EXPECT_EQ(anonymous.location, "/login");
    Answer ordinary = orlix.Post("/register", newAdmin, user);
    EXPECT_EQ(ordinary.status, 303);
    EXPECT_EQ(ordinary.location, "/");
    // The redirects alone would not prove that nothing was saved, so the table is checked too.
    EXPECT_EQ(orlix.UserId("nova"), 0);

    Answer page = orlix.Get("/register", admin);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, i18n::T("pt", "auth_new_admin_access")));

    // The confirmation is the password plus one more character, so comparing only the beginning
    // would miss the difference.
    Answer mismatch = orlix.Post("/register", {{"nome", "N"}, {"usuario", "nova"}, {"senha", "a1234"}, {"confirmacao", "a12345"}}, admin);
    EXPECT_TRUE(Has(mismatch.body, i18n::T("pt", "auth_passwords_dont_match")));
    EXPECT_EQ(orlix.UserId("nova"), 0);

    // Password and confirmation agree here, which leaves the login already in use as the reason
    // for the refusal.
    Answer taken = orlix.Post("/register", {{"nome", "Outro"}, {"usuario", "admin"}, {"senha", "x1234"}, {"confirmacao", "x1234"}}, admin);
    EXPECT_TRUE(Has(taken.body, "<div class=\"auth-message error\">UNIQUE constraint failed: usuarios.usuario</div>")) << taken.body;

    Answer created = orlix.Post("/register", newAdmin, admin);
    EXPECT_TRUE(Has(created.body, "auth-message success"));
    // Registering someone else must not replace the administrator's own session.
    EXPECT_FALSE(created.SetsCookie("orlix_session"));
    // The query joins role and active flag into one text, so "admin1" stands for perfil 'admin'
    // with ativo 1.
    EXPECT_EQ(orlix.QueryText("SELECT perfil || ativo FROM usuarios WHERE usuario = ?", "nova"), "admin1");
}

// The database's own refusal (here a login already taken) is Portuguese or
// raw SQLite text; English and Spanish users are told in their language.
TEST_F(Login, ADatabaseRefusalIsToldInTheUsersLanguage) {
    ASSERT_TRUE(orlix.ok());
    for (const char* lang : {"en", "es"}) {
        SCOPED_TRACE(lang);
        Answer in = orlix.Post(std::string("/login?set_lang=") + lang, {{"usuario", "admin"}, {"senha", kAdminPassword}});
        // The request carries the session and the language cookie, as a browser would after
        // choosing a language on the login page.
        const std::string admin = "orlix_session=" + in.Cookie("orlix_session") + "; orlix_lang=" + lang;
        Answer taken = orlix.Post("/register", {{"nome", "Outro"}, {"usuario", "admin"}, {"senha", "x1234"}, {"confirmacao", "x1234"}}, admin);
        EXPECT_TRUE(Has(taken.body, "<div class=\"auth-message error\">" + i18n::T(lang, "error_conflict") + "</div>"))
            << taken.body;
        EXPECT_FALSE(Has(taken.body, "UNIQUE constraint"));
    }
}

TEST_F(Login, RegistrationIsOpenWhileNoAdministratorExists) {
    ASSERT_TRUE(orlix.ok());
    // The program refuses to demote the last administrator, so the file is
    // changed behind its back, as an older version or another tool could.
    ASSERT_TRUE(orlix.Exec("UPDATE usuarios SET perfil = 'usuario'"));
    // Everything below depends on there being no administrator; with one left, an anonymous
    // visitor would be redirected from /register.
    ASSERT_EQ(orlix.QueryInt("SELECT COUNT(*) FROM usuarios WHERE perfil = 'admin'"), 0);
    EXPECT_TRUE(Has(orlix.Get("/login").body, i18n::T("pt", "auth_register_first_admin")));

    Answer page = orlix.Get("/register");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, i18n::T("pt", "auth_first_system_access")));

    // Two empty passwords match each other, so the request gets past the confirmation check and
    // meets the rule that a password is required.
    Answer empty = orlix.Post("/register", {{"nome", "P"}, {"usuario", "primeiro"}, {"senha", ""}, {"confirmacao", ""}});
    EXPECT_TRUE(Has(empty.body, "a senha é obrigatória para novos usuários"));

    // The login is sent with blanks around it and stored without them, as the login with
    // "primeiro" below shows.
    Answer created = orlix.Post("/register", {{"nome", "Primeiro"}, {"usuario", " primeiro "}, {"senha", "pri-pw"}, {"confirmacao", "pri-pw"}});
    EXPECT_TRUE(Has(created.body, i18n::T("pt", "auth_admin_registered_success")));
    // The page that reports the success already has the heading for a further administrator, so
    // the state is looked up again after the account is saved.
    EXPECT_TRUE(Has(created.body, i18n::T("pt", "auth_new_admin_access")));
    EXPECT_FALSE(orlix.Login("primeiro", "pri-pw").empty());
    EXPECT_TRUE(Has(orlix.Get("/login").body, i18n::T("pt", "auth_register_admin")));
    // The first registration closes the open door: the same request without a session, answered
    // with 200 above, now redirects.
    EXPECT_EQ(orlix.Get("/register").status, 303);
}

TEST_F(Login, LogoutClearsTheSessionAndKeepsTheLanguage) {
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    Answer out = orlix.Get("/logout", admin + "; orlix_lang=en");
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.location, "/login");
    // A browser replaces a cookie only when name and path match, so the clearing line repeats
    // Path=/. The value is emptied, and both Expires and Max-Age end it at once.
    EXPECT_EQ(out.SetCookieLine("orlix_session"),
              "orlix_session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly; SameSite=Strict");
    EXPECT_FALSE(out.SetsCookie("orlix_lang"));
    // The browser has dropped the session cookie: guarded pages lead to the login.
    Answer after = orlix.Get("/", "orlix_lang=en");
    // The test client keeps no cookies, so leaving the session out of the request plays the part
    // of the browser that dropped it.
    EXPECT_EQ(after.status, 303);
    EXPECT_EQ(after.location, "/login");
}

}  // namespace
}  // namespace orlix::testing
