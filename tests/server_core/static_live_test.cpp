// The file routes against a running orlix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    // Binary mode keeps the bytes as stored, which the comparisons with response bodies need.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// request.
void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// One running server shared by the tests of this suite. Files that a test puts in the data folder
// stay there for the later ones, so the tests use different names.
class StaticFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The callback puts a logo of plain text in the work folder, so a test can tell it from
        // the built-in PNG.
        orlix = new LiveOrlix([](const fs::path& work) { WriteFile(work / "logo.png", "not really a png"); });
        // A failed assertion leaves this function at once, so no login is tried against a server
        // that did not start.
        ASSERT_TRUE(orlix->ok());
        admin = orlix->LoginAdmin();
        orlix->CreateUser("operador", "op-pw-1", "usuario");
        user = orlix->Login("operador", "op-pw-1");
    }
    static void TearDownTestSuite() {
        delete orlix;
        orlix = nullptr;
    }
    static inline LiveOrlix* orlix = nullptr;
    // Session cookies of an administrator and an ordinary user, passed with requests to compare
    // their access.
    static inline std::string admin, user;
};

TEST_F(StaticFiles, BuiltInFileWithRangeHeadAndConditionals) {
    const std::string appJs = ReadFile(fs::path(ORLIX_SOURCE_DIR) / "static/app.js");
    // The range 3-12 below must lie inside the file.
    ASSERT_GT(appJs.size(), 20u);

    Answer whole = orlix->Get("/static/app.js");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, appJs);
    EXPECT_EQ(whole.Header("Content-Type"),
              "text/javascript; charset=utf-8");
    std::string etag = whole.Header("ETag");
    std::string modified = whole.Header("Last-Modified");
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    // Asks through /style/, which serves the same file as /static/. Both ends count: 3 to 12 is 10
    // bytes, hence substr(3, 10).
    Answer part = orlix->Get("/style/app.js", "", {{"Range", "bytes=3-12"}});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, appJs.substr(3, 10));
    EXPECT_EQ(part.Header("Content-Range"),
              "bytes 3-12/" + std::to_string(appJs.size()));

    // A start past the end is answered with 416, not with the whole file.
    Answer beyond = orlix->Get("/static/app.js", "", {{"Range", "bytes=999999-"}});
    EXPECT_EQ(beyond.status, 416);

    // Either validator alone is enough for a 304. A date older than the file or a foreign tag
    // brings the whole file again.
    EXPECT_EQ(orlix->Get("/static/app.js", "", {{"If-None-Match", etag}}).status, 304);
    EXPECT_EQ(orlix->Get("/static/app.js", "", {{"If-Modified-Since", modified}}).status, 304);
    EXPECT_EQ(orlix->Get("/static/app.js", "", {{"If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT"}}).status, 200);
    EXPECT_EQ(orlix->Get("/static/app.js", "", {{"If-None-Match", "\"other\""}}).status, 200);

    // Kept by the browser but checked before each use: after an upgrade the
    // changed file has another ETag and comes back whole.
    EXPECT_EQ(whole.Header("Cache-Control"), "no-cache");

    Answer head = orlix->Head("/static/app.js");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    // HEAD has no body but still announces the length a GET would send.
    EXPECT_EQ(head.Header("Content-Length"), std::to_string(appJs.size()));
}

// The pages' scripts and styles live in these files; each is served as
// written and validated by its own content.
TEST_F(StaticFiles, PageScriptsAndStyles) {
    const std::vector<std::string> names = {
        "ledger.js",     "dashboard.js", "backup.js",       "contas.js",      "usuarios.js",   "limpar_base.js",
        "relatorios.js", "actions.js",   "menu.js",         "ledger.css",     "dashboard.css", "backup.css",
        "contas.css",    "usuarios.css", "limpar_base.css", "relatorios.css", "report.js",     "exit.js"};
    // A set drops duplicates, so two files with the same tag, or several without one, would leave
    // it smaller than the list of names.
    std::set<std::string> etags;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Answer file = orlix->Get("/static/" + name);
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(file.body, ReadFile(fs::path(ORLIX_SOURCE_DIR) / "static" / name));
        EXPECT_EQ(file.Header("Cache-Control"), "no-cache");
        etags.insert(file.Header("ETag"));
    }
    EXPECT_EQ(etags.size(), names.size());  // one version tag per content
}

TEST_F(StaticFiles, MissingFilesAndPagesAreNotCutByRanges) {
    // The error text is longer than four bytes; getting it whole with a 404 shows that the range
    // was not applied to it.
    Answer missing = orlix->Get("/static/nada.js", "", {{"Range", "bytes=0-3"}});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "404 page not found\n");
    // Generated pages ignore Range too: status 200 and far more than the four bytes asked for.
    Answer page = orlix->Get("/login", "", {{"Range", "bytes=0-3"}});
    EXPECT_EQ(page.status, 200);
    EXPECT_GT(page.body.size(), 100u);
}

TEST_F(StaticFiles, LogoAndManifest) {
    // /logo.png gives the file from the work folder, while /static/logo.png keeps giving the
    // built-in image.
    EXPECT_EQ(orlix->Get("/logo.png").body, "not really a png");
    Answer builtIn = orlix->Get("/static/logo.png");
    // A PNG starts with byte 0x89 followed by "PNG".
    EXPECT_EQ(builtIn.body.substr(0, 4), "\x89PNG");
    Answer manifest = orlix->Get("/manifest.json");
    EXPECT_EQ(manifest.status, 200);
    EXPECT_EQ(manifest.body, ReadFile(fs::path(ORLIX_SOURCE_DIR) / "static/manifest.json"));
    EXPECT_EQ(manifest.Header("Content-Type"), "application/json");
}

TEST_F(StaticFiles, BackupsFolderForAdministrators) {
    fs::path backups = orlix->dataDir() / "backups";
    // The angle brackets make the name need HTML escaping in the listing and percent-encoding in
    // the address.
    WriteFile(backups / "orlix_2026<1>.sqlite", "backup bytes");
    Answer list = orlix->Get("/backups/", admin);
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.body.find(">orlix_2026&lt;1&gt;.sqlite</a>"), std::string::npos) << list.body;
    EXPECT_EQ(orlix->Get("/backups/orlix_2026%3C1%3E.sqlite", admin).body, "backup bytes");
    // An ordinary user is sent to the start page instead of getting the file.
    EXPECT_EQ(orlix->Get("/backups/orlix_2026%3C1%3E.sqlite", user).location, "/");
}

TEST_F(StaticFiles, NothingOutsideTheFoldersIsServed) {
    fs::path saida = orlix->dataDir() / "saida";
    fs::path backups = orlix->dataDir() / "backups";
    // The word "outside" is the marker that must not turn up in the answers below.
    WriteFile(orlix->dataDir() / "segredo.txt", "outside");
    // Ordinary users reach only the shared part of saida.
    fs::create_directories(saida / "comum");
    WriteFile(saida / "comum" / "relatorio.csv", "inside");
    // Links placed inside served folders but leading out of them: one to a file, one to a system
    // folder and one to the neighbouring saida folder.
    fs::create_symlink(orlix->dataDir() / "segredo.txt", saida / "comum" / "atalho.txt");
    fs::create_directory_symlink("/etc", backups / "etc");
    fs::create_directory_symlink(saida, backups / "vizinha");

    EXPECT_EQ(orlix->Get("/saida/comum/relatorio.csv", user).body, "inside");
    struct Case {
        const char* path;
        // A reference is enough here, as the static cookies outlive the table.
        const std::string& cookie;
        int status;
    };
    // Links that leave their folder give 404, even when they lead to another served folder. Paths
    // with ".." are answered with a redirect, also when the dots or the slash are percent-encoded,
    // so the check works on the decoded path.
    const Case cases[] = {
        {"/saida/comum/atalho.txt", user, 404},
        {"/saida/../segredo.txt", user, 301},
        {"/saida/%2e%2e/segredo.txt", user, 301},
        {"/saida/..%2fsegredo.txt", user, 301},
        {"/backups/etc/passwd", admin, 404},
        {"/backups/etc/", admin, 404},
        {"/backups/vizinha/comum/relatorio.csv", admin, 404},
        {"/backups/../orlix.sqlite", admin, 301},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Answer a = orlix->Get(c.path, c.cookie);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.body.find("outside"), std::string::npos);
        if (c.status == 301) {
            // The redirect must not point back into saida, which would mean the ".." had not been
            // resolved.
            EXPECT_EQ(a.location.find("/saida/"), std::string::npos) << a.location;
        }
    }
}

}  // namespace
}  // namespace orlix::testing
