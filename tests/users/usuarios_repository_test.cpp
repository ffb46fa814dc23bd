/*
 * Exercises the user repository directly on a real SQLite file, with no server between. Each test
 * starts from a new database holding only the seeded "admin", adds accounts through Add, and
 * judges a change by reading the row back or by calling Authenticate. Error texts are compared
 * word for word, including those from bcrypt and SQLite, so rewording one breaks a test here.
 */
#include "internal/repository/usuarios_repository.h"

#include <gtest/gtest.h>

#include "internal/db/init.h"
#include "internal/db/seed.h"
#include "tests/support/temp_dir.h"

namespace orlix::repository {
namespace {

// A fresh database (with the seeded "admin") and the repository over it.
class Usuarios : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = db::InitDB(dir.File("usuarios.sqlite"));
        ASSERT_TRUE(opened) << opened.error().message;
        // The order is fixed: the holder wraps the opened database and the repository is built
        // over the holder.
        holder = std::make_unique<db::Holder>(*opened);
        repo = std::make_unique<UsuariosRepository>(*holder);
    }
    // Runs before the members are destroyed, so the database is closed before TempDir deletes its
    // file.
    void TearDown() override { holder->Use()->Close(); }

    int64_t Add(const std::string& login, const std::string& password, const std::string& perfil = "usuario",
                int64_t ativo = 1) {
        models::Usuario u;
        u.Nome = "Conta " + login;
        u.Usuario = login;
        u.Perfil = perfil;
        u.Ativo = ativo;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        auto st = repo->SaveUsuario(u, password);
        EXPECT_TRUE(st) << st.error().message;
        // The save reports only success or failure, so the new id is found through the login.
        return repo->GetUsuarioByUsername(login).value_or(models::Usuario{}).ID;
    }
    std::string HashOf(int64_t id) { return repo->GetUsuarioByID(id).value_or(models::Usuario{}).Senha; }

    testing::TempDir dir;
    std::unique_ptr<db::Holder> holder;
    std::unique_ptr<UsuariosRepository> repo;
};

// An unknown login and a wrong password must give the same message, while an inactive account with
// its right password gets its own. The rows also show that a trailing space in the password
// counts, and that "Admin" does not match "admin".
TEST_F(Usuarios, AuthenticateCases) {
    Add("bia", "bia-pw");
    Add("parada", "parada-pw", "usuario", 0);
    const std::string admin = db::ConfiguredAdminPassword();
    struct Case {
        const char* login;
        std::string password;
        const char* error;  // "" : success
    };
    const Case cases[] = {
        {"admin", admin, ""},
        {"bia", "bia-pw", ""},
        {"bia", "bia-pw ", "usuário ou senha inválidos"},
        {"Admin", admin, "usuário ou senha inválidos"},
        {"ninguem", "x", "usuário ou senha inválidos"},
        {"parada", "parada-pw", "usuário inativo no sistema"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " / " + c.password);
        auto u = repo->Authenticate(c.login, c.password);
        if (*c.error) {
            ASSERT_FALSE(u);
            EXPECT_EQ(u.error().message, c.error);
        } else {
            ASSERT_TRUE(u) << u.error().message;
            EXPECT_EQ(u->Usuario, c.login);
        }
    }
}

TEST_F(Usuarios, SaveInsertsUpdatesAndKeepsThePasswordWhenBlank) {
    int64_t id = Add("carla", "carla-pw");
    ASSERT_GT(id, 0);
    auto stored = repo->GetUsuarioByID(id);
    ASSERT_TRUE(stored);
    // These seven characters are bcrypt's prefix for variant 2b at cost 10.
    EXPECT_EQ(stored->Senha.substr(0, 7), "$2b$10$");
    std::string firstHash = stored->Senha;

    // The copy carries the id, so saving it updates carla's row. Its Senha still holds the old
    // hash; the password to set is the separate second argument.
    models::Usuario u = *stored;
    u.Nome = "Carla Dias";
    u.Perfil = "admin";
    ASSERT_TRUE(repo->SaveUsuario(u, ""));
    // Compares the whole hash: hashing the same password again would use a new salt and give a
    // different string.
    EXPECT_EQ(HashOf(id), firstHash);
    EXPECT_EQ(repo->GetUsuarioByID(id)->Nome, "Carla Dias");
    EXPECT_TRUE(repo->Authenticate("carla", "carla-pw"));

    ASSERT_TRUE(repo->SaveUsuario(u, "nova-senha"));
    EXPECT_FALSE(repo->Authenticate("carla", "carla-pw"));
    EXPECT_TRUE(repo->Authenticate("carla", "nova-senha"));
}

TEST_F(Usuarios, SaveFailures) {
    // Counted first, to prove that neither refused insert below leaves a row behind.
    int64_t before = repo->GetUsuarios()->size();
    models::Usuario nova;
    nova.Nome = "Sem senha";
    nova.Usuario = "semsenha";
    auto empty = repo->SaveUsuario(nova, "");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message, "a senha é obrigatória para novos usuários");

    // bcrypt reads at most 72 bytes, so 73 is the shortest length that must be refused.
    auto longOne = repo->SaveUsuario(nova, std::string(73, 'x'));
    ASSERT_FALSE(longOne);
    EXPECT_EQ(longOne.error().message, "bcrypt: password length exceeds 72 bytes");
    EXPECT_EQ(static_cast<int64_t>(repo->GetUsuarios()->size()), before);

    int64_t dora = Add("dora", "dora-pw");
    // A copy of a stored user, so this clash happens on an update. The last check shows that
    // dora's row kept its login.
    models::Usuario clash = *repo->GetUsuarioByID(dora);
    clash.Usuario = "admin";
    auto taken = repo->SaveUsuario(clash, "");
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().message, "UNIQUE constraint failed: usuarios.usuario");
    EXPECT_EQ(repo->GetUsuarioByID(dora)->Usuario, "dora");
}

TEST_F(Usuarios, ChangePasswordCases) {
    int64_t id = Add("eva", "eva-pw");
    struct Case {
        const char* current;
        std::string next;
        const char* error;
    };
    // Each refused row must leave the hash as it was, which also keeps "eva-pw" valid for the next
    // one; the successful row therefore comes last. The 73-byte row gives the right current
    // password, so that the length is what gets reported.
    const Case cases[] = {
        {"eva-pw", "abc", "a nova senha deve ter no mínimo 4 caracteres"},
        {"errada", "abcd", "a senha atual informada está incorreta"},
        {"eva-pw", std::string(73, 'y'), "bcrypt: password length exceeds 72 bytes"},
        {"eva-pw", "áé", ""},  // two letters, four bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        std::string hashBefore = HashOf(id);
        auto st = repo->ChangePassword(id, c.current, c.next);
        if (*c.error) {
            ASSERT_FALSE(st);
            EXPECT_EQ(st.error().message, c.error);
            EXPECT_EQ(HashOf(id), hashBefore);
        } else {
            ASSERT_TRUE(st) << st.error().message;
            EXPECT_TRUE(repo->Authenticate("eva", c.next));
        }
    }
    // Only the seeded admin and eva exist here, so 9999 belongs to nobody.
    auto absent = repo->ChangePassword(9999, "x", "abcd");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().message, "usuário não encontrado");
}

TEST_F(Usuarios, ListingAndTheSessionCheck) {
    int64_t fabio = Add("fabio", "fabio-pw");
    int64_t gil = Add("gil", "gil-pw", "admin", 0);
    auto all = repo->GetUsuarios();
    ASSERT_TRUE(all);
    // The seeded admin, fabio and gil: an inactive account is still listed.
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[0].Usuario, "admin");
    EXPECT_EQ((*all)[2].Usuario, "gil");
    // The listing must leave the hashes out, although GetUsuarioByID does return them.
    for (const auto& u : *all) EXPECT_TRUE(u.Senha.empty()) << u.Usuario;

    EXPECT_TRUE(repo->GetActiveUser(fabio, "fabio"));
    // The id and the login must belong to the same user: fabio's id with gil's login finds nobody,
    // though both exist.
    EXPECT_FALSE(repo->GetActiveUser(fabio, "gil"));
    EXPECT_FALSE(repo->GetActiveUser(gil, "gil"));  // inactive
    ASSERT_TRUE(repo->DeleteUsuario(fabio));
    EXPECT_FALSE(repo->GetActiveUser(fabio, "fabio"));
    EXPECT_FALSE(repo->GetUsuarioByID(fabio));
}

}  // namespace
}  // namespace orlix::repository
