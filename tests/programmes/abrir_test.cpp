// /abrir_arquivo: which paths may be opened on the desktop, and its answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "internal/reports/programmes/relatorio_run.h"
#include "server_fixture.h"
#include "tests/support/temp_dir.h"

namespace orlix::progtest {
namespace {

// Cleaning turns backslashes into slashes, drops "." and double slashes and resolves ".." in the
// text itself. A ".." above the start stays in a relative path but vanishes at the root:
// "/../x.xlsx" gives "/x.xlsx". An empty path becomes ".".
TEST(AbrirArquivoPaths, CleaningAndPermission) {
    struct Case {
        std::string given, cleaned;
        bool allowed;
    } cases[] = {
        {"saida/relatorio_1_20260131_174502.xlsx", "saida/relatorio_1_20260131_174502.xlsx", true},
        {"saida\\sub\\..\\r.xlsx", "saida/r.xlsx", true},
        {"./saida//x.pdf", "saida/x.pdf", true},
        {"backups/orlix.db", "backups/orlix.db", true},
        {"backups", "backups", true},
        {"C:/dados/x.txt", "C:/dados/x.txt", false},
        {"C:/dados/x.xlsx", "C:/dados/x.xlsx", true},
        {"saidaX/y.exe", "saidaX/y.exe", false},
        {"modelos/a.xls", "modelos/a.xls", true},
        {"a.XLSX", "a.XLSX", false},
        {"saida/../../x.xlsx", "../x.xlsx", false},
        {"../saida/x.xlsx", "../saida/x.xlsx", false},
        {"saida/../orlix.db", "orlix.db", false},
        {"x/../..", "..", false},
        {"/tmp/../home/a.xlsx", "/home/a.xlsx", true},
        {"/../x.xlsx", "/x.xlsx", true},
        {"", ".", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::string cleaned = server::LimparCaminho(c.given);
        EXPECT_EQ(cleaned, c.cleaned);
        // Permission is decided on the cleaned text. "saida/../orlix.db" starts with an allowed
        // folder, yet cleans to "orlix.db" and is refused. The folder name must match whole, so
        // "saidaX" does not count as "saida".
        EXPECT_EQ(server::ArquivoPermitido(cleaned), c.allowed);
    }
}

class AbrirArquivo : public ServerTest {
protected:
    Answer Open(const std::string& arquivo) {
        return Call(server::handleAbrirArquivo, "GET", "/abrir_arquivo", {{"arquivo", arquivo}});
    }
    // rel is relative to the data directory. Parent folders are created first, because an ofstream
    // does not make them and would fail without a word.
    void Touch(const std::string& rel) {
        std::filesystem::create_directories((dir_.path() / rel).parent_path());
        std::ofstream(dir_.File(rel)) << "x";
    }
};

TEST_F(AbrirArquivo, OutputFileOpensAndTheCleanedPathComesBack) {
    Touch("saida/relatorio_1_20260131_174502.xlsx");
    // The spaces around the path and its leading "/" are removed before it is judged, so it counts
    // as relative to the data directory and not as an absolute path.
    auto a = Open(" /saida/relatorio_1_20260131_174502.xlsx ");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.contentType, "application/json");
    auto body = nlohmann::json::parse(a.body);
    EXPECT_EQ(body["success"], true);
    EXPECT_EQ(body["arquivo"], "saida/relatorio_1_20260131_174502.xlsx");
    // started_ records each launch the handler asks for, and the last argument is the file. The
    // size is asserted first because indexing an empty list is undefined.
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].back(), dataDir_ + "/saida/relatorio_1_20260131_174502.xlsx");
}

TEST_F(AbrirArquivo, AbsoluteWorkbookPathsStayAllowed) {
    orlix::testing::TempDir elsewhere;
    std::ofstream(elsewhere.File("a.xlsx")) << "x";
    auto a = Open("/" + elsewhere.File("a.xlsx"));  // one leading "/" is dropped first
    ASSERT_EQ(a.status, 200) << a.body;
    ASSERT_EQ(started_.size(), 1u);
    // An absolute path is passed on as it stands and is not joined to the data directory.
    EXPECT_EQ(started_[0].back(), elsewhere.File("a.xlsx"));
}

TEST_F(AbrirArquivo, RefusalsAndMissingFiles) {
    Touch("x.xlsx");  // inside the data directory, but reached by climbing out and back
    struct Case {
        std::string arquivo;
        int status;
        std::string body;
    } cases[] = {
        {"", 400, "Arquivo não especificado"},
        {"   ", 400, "Arquivo não especificado"},
        {"C:/dados/x.txt", 403, "Acesso não permitido"},
        {"saidaX/y.exe", 403, "Acesso não permitido"},
        {"saida/../../x.xlsx", 403, "Acesso não permitido"},
        {"saida/../../" + dir_.path().filename().string() + "/x.xlsx", 403, "Acesso não permitido"},
        {"/saida/nao_existe.xlsx", 404, "Arquivo não encontrado: "},
    };
    // The cases also fix the order of the checks: blank input gives 400, then permission 403, then
    // existence 404. "saidaX/y.exe" was never created and still gets 403. The path that climbs out
    // and back names a real file, but it cleans to one starting with ".." and is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arquivo);
        auto a = Open(c.arquivo);
        EXPECT_EQ(a.status, c.status);
        // Only the start is compared, because the 404 answer goes on after the colon.
        EXPECT_EQ(a.body.substr(0, c.body.size()), c.body);
    }
    EXPECT_TRUE(started_.empty());
}

TEST_F(AbrirArquivo, FormFieldAndAFailedStart) {
    Touch("backups/orlix_backup.db");
    // Must be set before the call, since the handler tries the launch while answering.
    startSucceeds_ = false;
    auto a = Call(server::handleAbrirArquivo, "POST", "/abrir_arquivo", {}, {{"arquivo", "backups/orlix_backup.db"}});
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.contentType, "application/json");
    auto body = nlohmann::json::parse(a.body);
    EXPECT_EQ(body["success"], false);
    EXPECT_FALSE(body["error"].get<std::string>().empty());
    // One recorded launch shows that the start was attempted and not repeated after it failed.
    EXPECT_EQ(started_.size(), 1u);
}

TEST(AbrirModelo, AnOrdinaryUsersRunReadsNoTemplateOutsideTheDataFolder) {
    orlix::testing::TempDir data, outside;
    // Not a workbook: reading it fails, which shows whether it was read.
    std::ofstream(outside.File("fora.xlsx")) << "not a workbook";
    std::ofstream(data.File("dentro.xlsx")) << "not a workbook either";
    // The link lies inside the data folder but its target does not. The confined run must go by
    // the target, so it passes the link over, while the unconfined run follows it.
    std::filesystem::create_symlink(outside.File("fora.xlsx"), data.File("atalho.xlsx"));
    struct Case {
        std::string name;
        bool confined;
        bool read;  // the file was opened (and failed as a workbook)
    } cases[] = {
        {outside.File("fora.xlsx"), false, true},  {outside.File("fora.xlsx"), true, false},
        {"../" + outside.path().filename().string() + "/fora.xlsx", true, false},
        {"atalho.xlsx", true, false},              {"atalho.xlsx", false, true},
        {"dentro.xlsx", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + (c.confined ? " confined" : " admin"));
        auto book = reports::AbrirModelo(data.path().string(), c.name, c.confined);
        // An error means the file was opened and found not to be a workbook. A value means the
        // named file was passed over without being read, so a refused template does not end in an
        // error.
        EXPECT_EQ(!book.has_value(), c.read);
    }
}

}  // namespace
}  // namespace orlix::progtest
