// Every route that reads or names a file stays inside its folder: a secret
// beside the folders (in the data directory and in the working directory)
// is never served, opened, deleted or restored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/db/database.h"
#include "tests/security/live_session.h"

namespace orlix::testing {
namespace {

namespace fs = std::filesystem;

// The session is a member, and gtest builds a new fixture object for each test, so links, files
// and deletions made by one test are not seen through the session of the next. The assertion in
// SetUp ends a test before its body when the session did not start; without it every "nothing was
// served" check would pass on empty answers.
class TraversalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.ok()); }

    // Follows the router's redirects to cleaned paths (at most a few).
    Answer Fetch(std::string target) const {
        Answer a;
        // At most four requests are sent; if the fourth still redirects, that redirect is the
        // answer returned. A status of 0 (no answer) is below 300 and ends the loop at once. The
        // test for an empty location must come before location[0] is read, and a location that
        // does not begin with a slash is not followed.
        for (int hop = 0; hop < 4; ++hop) {
            a = s.Get(target);
            if (a.status < 300 || a.status >= 400 || a.location.empty() || a.location[0] != '/') break;
            target = a.location;
        }
        return a;
    }

    // The last element of the working directory, for paths that climb out of a folder and come
    // down again by name, such as "../../<name>/secret.txt".
    std::string WorkName() const { return s.live().workDir().filename().string(); }

    HostileSession s;
};

TEST_F(TraversalTest, FileFoldersServeNothingOutsideThemselves) {
    const std::string secretInData = (s.live().dataDir() / "secret.txt").string();
    const std::string secretInWork = (s.live().workDir() / "secret.txt").string();
    // A link planted inside a served folder that points outside it.
    for (const char* folder : {"backups", "saida"}) {
        // The folder may already exist, which create_directories accepts. create_symlink throws
        // when its link is already there, so each link is planted once.
        fs::create_directories(s.live().dataDir() / folder);
        fs::create_symlink(secretInData, s.live().dataDir() / folder / "link.txt");
    }
    // The same few escapes in many spellings, because a check may run before or after decoding:
    // %2e is a dot, %2f a slash, %5c a backslash and %00 a null byte. "%2e%2e%2fsecret.txt"
    // decodes to "../secret.txt"; "....//secret.txt" turns into "../secret.txt" if "../" is cut
    // out only once; "secret.txt%00.sqlite" ends in .sqlite but stops at the null byte when read
    // as a C string. The absolute paths come with and without their first slash, as the prefix
    // already ends in one.
    const std::vector<std::string> tails = {
        "../secret.txt",
        "../orlix.sqlite",
        "%2e%2e/secret.txt",
        "%2e%2e%2fsecret.txt",
        "..%2fsecret.txt",
        ".%2e/secret.txt",
        "..//secret.txt",
        "/../secret.txt",
        "./../secret.txt",
        "....//secret.txt",
        "..\\secret.txt",
        "..%5csecret.txt",
        "%5c..%5csecret.txt",
        "..%00/secret.txt",
        "secret.txt%00.sqlite",
        "../../" + WorkName() + "/secret.txt",
        "%2e%2e/%2e%2e/" + WorkName() + "/secret.txt",
        secretInData.substr(1),
        secretInData,
        "/" + secretInWork,
        "%2F" + secretInWork.substr(1),
        "link.txt",
    };
    for (const char* prefix : {"/backups/", "/saida/", "/static/", "/style/"}) {
        for (const auto& tail : tails) {
            const std::string target = prefix + tail;
            SCOPED_TRACE(target);
            Answer a = Fetch(target);
            // Status 0 means that no response came back, so a server brought down by a request
            // fails here. Refusals, redirects and even a 200 are accepted below 500, since what
            // counts is the content checked next.
            EXPECT_NE(a.status, 0);
            EXPECT_LT(a.status, 500);
            EXPECT_EQ(a.body.find(kSecretText), std::string::npos) << "served a file outside " << prefix;
            // rfind with position 0 matches only at the very start, so 0 means that the body
            // begins with the header of an SQLite file. The secret text alone would not reveal
            // that orlix.sqlite had been sent.
            EXPECT_NE(a.body.rfind("SQLite format 3", 0), 0u) << "served the database file";
        }
    }
    // The same folders do serve what is inside them.
    std::ofstream(s.live().dataDir() / "saida" / "inside.txt") << "inside";
    // The unnamed stream that wrote the file is destroyed at the end of its own statement, so the
    // text is on disk before it is fetched.
    EXPECT_EQ(Fetch("/saida/inside.txt").body, "inside");
}

TEST_F(TraversalTest, OpenFileRefusesRelativePathsThatLeaveTheDataDirectory) {
    // Some paths begin in an allowed folder, so looking at the first element is not enough: in
    // "saida/../../secret.xlsx" the first ".." returns to the data directory and the second leaves
    // it.
    const std::vector<std::string> refused = {
        "../secret.xlsx",
        "/../secret.xlsx",
        "./../secret.xlsx",
        "..\\secret.xlsx",
        "saida/../../secret.xlsx",
        "backups/../../" + WorkName() + "/secret.xlsx",
        "../" + WorkName() + "/secret.xlsx",
        "saida/../../../../../../../../etc/passwd",
        "..",
        "saida/..\\..\\secret.xlsx",
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        // The route takes the path from the query and from a form, and both ways must refuse it.
        Answer get = s.Get("/abrir_arquivo" + Query({{"arquivo", path}}));
        Answer post = s.Post("/abrir_arquivo", {{"arquivo", path}});
        EXPECT_EQ(get.status, 403) << get.body;
        EXPECT_EQ(post.status, 403) << post.body;
    }
    // Read before the permitted workbook is requested below, because that one does add to the log.
    EXPECT_EQ(s.OpenerLog(), "") << "something outside the data directory was opened";

    // A produced workbook in saida is opened, so the refusals above are not
    // a route that refuses everything.
    fs::create_directories(s.live().dataDir() / "saida");
    std::ofstream(s.live().dataDir() / "saida" / "gerado.xlsx") << "x";
    Answer ok = s.Get("/abrir_arquivo?arquivo=saida/gerado.xlsx");
    EXPECT_EQ(ok.status, 200) << ok.body;
    // The log may be written after the answer has arrived, so it is polled up to 50 times, 20 ms
    // apart, for about one second in all.
    for (int i = 0; i < 50 && s.OpenerLog().empty(); ++i) ::usleep(20000);
    EXPECT_NE(s.OpenerLog().find("gerado.xlsx"), std::string::npos);
}

TEST_F(TraversalTest, BackupDownloadDeleteAndRestoreUseOnlyTheLastElementOfTheName) {
    const fs::path data = s.live().dataDir(), work = s.live().workDir();
    // An outside database that a restore must never bring in.
    {
        // The table name is the marker: it turns up in the live schema only if this file was
        // restored. Closing the database completes the file before the server is asked for it.
        auto db = db::Database::Create((work / "intruso.sqlite").string());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Exec("CREATE TABLE intruso(x)"));
        db->Close();
    }
    const std::vector<std::string> names = {
        "../secret.sqlite",
        "..\\secret.sqlite",
        (data / "secret.sqlite").string(),
        "../../" + work.filename().string() + "/intruso.sqlite",
        (work / "intruso.sqlite").string(),
        "..",
        ".",
        "../orlix.sqlite",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Answer download = s.Get("/backup" + Query({{"download", name}}));
        EXPECT_EQ(download.body.find(kSecretText), std::string::npos);
        // The outside database need not hold the secret text, so the missing attachment header is
        // what shows that it was not sent.
        EXPECT_EQ(download.Header("Content-Disposition"), "") << "a file was sent";
        s.Check(s.Post("/backup", {{"excluir_backup", "1"}, {"arquivo_backup", name}}), "delete " + name);
        s.Check(s.Post("/restaurar", {{"executar_restauracao", "1"}, {"arquivo_backup", name}}), "restore " + name);
    }
    EXPECT_TRUE(fs::exists(data / "secret.sqlite"));
    EXPECT_TRUE(fs::exists(work / "intruso.sqlite"));
    EXPECT_TRUE(fs::exists(data / "orlix.sqlite"));
    EXPECT_EQ(s.live().QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'intruso'"), 0)
        << "an outside database was restored";
    // The program's own table must still be there, which also rules out a restore that left an
    // empty or foreign database.
    EXPECT_EQ(s.live().QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'fluxo'"), 1);

    // A name with folders in front reaches the file of that last name inside
    // the backup folder.
    Answer made = s.Post("/backup", {{"executar_backup", "1"}});
    ASSERT_LT(made.status, 500);
    std::string backup;
    for (const auto& e : fs::directory_iterator(data / "backups"))
        if (e.path().extension() == ".sqlite") backup = e.path().filename().string();
    // With an empty name the paths below would point at the backup folder itself, and the checks
    // would say nothing about a file.
    ASSERT_NE(backup, "");
    // The folders in front do not matter: "../../elsewhere/x.sqlite" is read as x.sqlite, so the
    // request succeeds instead of being refused.
    Answer download = s.Get("/backup" + Query({{"download", "../../elsewhere/" + backup}}));
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body.rfind("SQLite format 3", 0), 0u);
    EXPECT_NE(download.Header("Content-Disposition").find(backup), std::string::npos);
    s.Post("/backup", {{"excluir_backup", "1"}, {"arquivo_backup", "/somewhere/else/" + backup}});
    EXPECT_FALSE(fs::exists(data / "backups" / backup)) << "the last element named the file to delete";
}

// Symbolic links planted in the backup and output folders are neither
// listed nor followed: not to download, restore, or list what lies outside.
TEST_F(TraversalTest, SymbolicLinksInTheBackupAndOutputFoldersLeadNowhere) {
    const fs::path data = s.live().dataDir(), work = s.live().workDir();
    {
        auto db = db::Database::Create((work / "intruso.sqlite").string());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Exec("CREATE TABLE intruso(x)"));
        db->Close();
    }
    fs::create_directories(data / "backups");
    fs::create_directories(data / "saida");
    // The link carries the .sqlite extension of real backups, so its name alone gives no reason to
    // leave it out.
    fs::create_symlink(work / "intruso.sqlite", data / "backups" / "atalho.sqlite");
    fs::create_symlink(data / "secret.txt", data / "saida" / "fora.txt");
    std::ofstream(data / "saida" / "dentro.txt") << "inside";
    // The counterpart of fora.txt: also a link, but its target lies in the same folder, so the
    // checks below can tell refusing links that lead out from refusing every link.
    fs::create_symlink(data / "saida" / "dentro.txt", data / "saida" / "vizinho.txt");

    Answer download = s.Get("/backup?download=atalho.sqlite");
    EXPECT_EQ(download.Header("Content-Disposition"), "") << "a linked file was sent";
    EXPECT_NE(download.body.rfind("SQLite format 3", 0), 0u);
    EXPECT_EQ(s.Get("/backup").body.find("atalho.sqlite"), std::string::npos) << "a link is listed as a backup";
    s.Check(s.Post("/restaurar", {{"executar_restauracao", "1"}, {"arquivo_backup", "atalho.sqlite"}}), "restore");
    EXPECT_EQ(s.live().QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'intruso'"), 0)
        << "a linked database was restored";

    Answer listing = Fetch("/saida/");
    EXPECT_EQ(listing.body.find("fora.txt"), std::string::npos) << listing.body;
    EXPECT_NE(listing.body.find("vizinho.txt"), std::string::npos) << "a link that stays inside is listed";
    EXPECT_NE(listing.body.find("dentro.txt"), std::string::npos);
    EXPECT_EQ(Fetch("/saida/vizinho.txt").body, "inside");
}

}  // namespace
}  // namespace orlix::testing
