// An ordinary user against what administrators produce and what lies
// outside the data folder: /saida/ and /abrir_arquivo (the templates are
// checked beside the programme runner).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "tests/security/live_session.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;

// Every test runs one server with two sessions on it, the administrator's and that of an ordinary
// user named comum, and compares what each gets for the same files. SetUp plants one file directly
// in saida and one in a folder outside the data folder, so a 404 for the user concerns a file that
// really exists. UserGet sends the ordinary user's cookie, while admin.Get sends the
// administrator's.
class OrdinaryUser : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(admin.ok());
        admin.live().CreateUser("comum", "comum-pw-1", "usuario");
        user = admin.live().Login("comum", "comum-pw-1");
        ASSERT_FALSE(user.empty());
        saida = admin.live().dataDir() / "saida";
        fs::create_directories(saida);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // any request.
        std::ofstream(saida / "relatorio_do_admin.xlsx") << "reserved figures";
        std::ofstream(outside.File("fora.xlsx")) << "not for the ordinary user";
    }
    Answer UserGet(const std::string& target) const { return admin.live().Get(target, user); }

    HostileSession admin;
    std::string user;
    fs::path saida;
    TempDir outside;
};

TEST_F(OrdinaryUser, SeesOnlyTheSharedOutputsInSaida) {
    EXPECT_EQ(admin.Get("/saida/relatorio_do_admin.xlsx").status, 200);
    EXPECT_EQ(UserGet("/saida/relatorio_do_admin.xlsx").status, 404);
    Answer listing = UserGet("/saida/");
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(listing.body.find("relatorio_do_admin"), std::string::npos);
    // Checked before the test creates this folder itself, so the entry comes from the server.
    EXPECT_NE(listing.body.find("comum/"), std::string::npos);

    // A link inside the shared folder leads nowhere else.
    fs::create_directories(saida / "comum");
    // The link points at the very file refused above; the plain file beside it shows that the
    // folder itself is served.
    fs::create_symlink(saida / "relatorio_do_admin.xlsx", saida / "comum" / "atalho.xlsx");
    std::ofstream(saida / "comum" / "do_usuario.xlsx") << "shared";
    EXPECT_EQ(UserGet("/saida/comum/atalho.xlsx").status, 404);
    EXPECT_EQ(UserGet("/saida/comum/do_usuario.xlsx").status, 200);
    EXPECT_EQ(UserGet("/saida/comum").status, 301);
}

TEST_F(OrdinaryUser, OwnExportsGoToTheSharedFolder) {
    Answer a = admin.live().Post("/relatorio_financeiro", {{"tipo_relatorio", "listagem"}, {"exportar_excel", "1"}}, user);
    ASSERT_EQ(a.status, 200) << a.body.substr(0, 200);
    size_t shared = 0;
    // The iterator throws when the folder is missing, so an export that creates no folder fails
    // the test as well.
    for (const auto& e : fs::directory_iterator(saida / "comum"))
        if (e.path().extension() == ".xlsx") ++shared;
    EXPECT_EQ(shared, 1u);
}

TEST_F(OrdinaryUser, OpensNothingOutsideTheDataFolderAndLearnsNothingAboutIt) {
    const std::string outsideFile = outside.File("fora.xlsx");
    const std::string missing = outside.File("nao_existe.xlsx");
    // Mixes files that exist with ones that don't; the identical status and body expected below
    // keep the user from telling them apart.
    const std::vector<std::string> targets = {"/" + outsideFile, "/saida/relatorio_do_admin.xlsx", "/" + missing,
                                              "backups/x.xlsx"};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        Answer a = UserGet("/abrir_arquivo?arquivo=" + Encode(target));
        EXPECT_EQ(a.status, 404);
        EXPECT_EQ(a.body, "Arquivo não encontrado");
    }
    // Read before the administrator's request below, which is allowed to open a file.
    EXPECT_EQ(admin.OpenerLog(), "");
    // The administrator keeps absolute paths.
    Answer a = admin.Get("/abrir_arquivo?arquivo=" + Encode("/" + outsideFile));
    EXPECT_EQ(a.status, 200) << a.body;
}

}  // namespace
}  // namespace orlix::testing
