// Where the data lives: base folder and packaging rules over a hand-built
// environment of temporary folders and variables.
#include "data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/temp_dir.h"

namespace orlix::shell {
namespace {
namespace fs = std::filesystem;
using orlix::testing::TempDir;

// Creates the parent folders first and replaces a file that already exists, which the tests use to
// change a database between two calls.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A missing file reads as an empty string, so tests that must tell the two apart ask fs::exists.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The rules see the machine only through Environment, so a test changes its fields and variables
// instead of the real process. The defaults set here trigger none of the special cases.
class DataDirectoryRules : public ::testing::Test {
protected:
    // The executable in <tmp>/app (not a build tree), the working directory
    // <tmp>/work, the system's temporary folder elsewhere.
    void SetUp() override {
        fs::create_directories(exeDir());
        fs::create_directories(workDir());
        env.executableDir = exeDir();
        env.workingDir = workDir();
        // The test folders may themselves lie under the system's temporary folder. Pointing this
        // elsewhere keeps that rule quiet until a test wants it.
        env.tempDir = "/nonexistent-temp";
        env.homeDir = tmp.File("home");
        // Looks in vars at the time of the call, so a test can replace the map after SetUp. An
        // unset variable and an empty one look the same.
        env.getenv = [this](const std::string& name) {
            auto it = vars.find(name);
            return it == vars.end() ? std::string() : it->second;
        };
    }
    std::string exeDir() const { return tmp.File("app"); }
    std::string workDir() const { return tmp.File("work"); }

    TempDir tmp;
    Environment env;
    std::map<std::string, std::string> vars;
};

TEST_F(DataDirectoryRules, BaseFolder) {
    // The executable's folder is the default. Each later step sets up one exception and removes it
    // again, so that the next result has a single cause.
    EXPECT_EQ(BaseFolder(env), exeDir()) << "no database in the working directory";

    Write(fs::path(workDir()) / "orlix.sqlite", "db");
    EXPECT_EQ(BaseFolder(env), workDir()) << "the working directory holds orlix.sqlite";
    fs::remove(fs::path(workDir()) / "orlix.sqlite");

    // Now the executable in app lies below the temporary folder, as when a program is unpacked
    // there to run.
    env.tempDir = tmp.path().string();
    EXPECT_EQ(BaseFolder(env), workDir()) << "executable under the temporary folder";
    env.tempDir = "/nonexistent-temp";

    // CMakeCache.txt is what marks a build tree.
    Write(fs::path(exeDir()) / "CMakeCache.txt", "");
    EXPECT_EQ(BaseFolder(env), workDir()) << "executable in a development build tree";
    fs::remove(fs::path(exeDir()) / "CMakeCache.txt");

    // The build-tree mark would choose the working directory, but that is empty, so the
    // executable's folder has to serve.
    env.workingDir = "";
    Write(fs::path(exeDir()) / "CMakeCache.txt", "");
    EXPECT_EQ(BaseFolder(env), exeDir()) << "working directory unreadable";
}

TEST_F(DataDirectoryRules, PackagedStoreCopiesOnceAndNeverOverwrites) {
    // The database shipped beside the executable is the source of the copy.
    Write(fs::path(exeDir()) / "orlix.sqlite", "first");
    vars = {{"ORLIX_MSIX", "1"}, {"LocalAppData", tmp.File("local")}};
    fs::path store = fs::path(tmp.File("local")) / "Orlix Financeiro";

    EXPECT_EQ(DataDirectory(env, exeDir()), store.string());
    EXPECT_EQ(Read(store / "orlix.sqlite"), "first");

    // The shipped file changes but the store already has a database. A second copy would destroy
    // the user's data, so "first" must remain.
    Write(fs::path(exeDir()) / "orlix.sqlite", "second");
    EXPECT_EQ(DataDirectory(env, exeDir()), store.string());
    EXPECT_EQ(Read(store / "orlix.sqlite"), "first");
    // The copied database and its new folder are private to the user.
    EXPECT_EQ(fs::status(store / "orlix.sqlite").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The mask drops special bits such as setgid, leaving only the rwx bits: 0700 for the folder,
    // as 0600 for the file above.
    EXPECT_EQ(fs::status(store).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DataDirectoryRules, PackagingRules) {
    // The two databases differ in content, which shows later where a copy came from.
    Write(fs::path(exeDir()) / "orlix.sqlite", "base");
    Write(fs::path(tmp.File("snap")) / "orlix.sqlite", "snap");
    // A base folder without a database: the data folder is still made, but nothing is copied into
    // it.
    std::string windowsApps = tmp.File("WindowsApps/orlix");
    fs::create_directories(windowsApps);
    struct Case {
        const char* name;
        std::map<std::string, std::string> vars;
        std::string base;
        std::string expectedDir;
        std::string expectedDb;  // content copied in; "" when none expected
    };
    // Cases that move the data use separate target folders, because an existing database is not
    // overwritten and would hide the result of a later case. With snap the copy comes from the
    // SNAP folder, and without that variable there is none. When snap and flatpak both apply, the
    // flatpak folder is used and the copy comes from the base.
    const Case cases[] = {
        {"nothing applies", {}, exeDir(), exeDir(), "base"},
        {"ORLIX_MSIX without LocalAppData", {{"ORLIX_MSIX", "1"}}, exeDir(), exeDir(), "base"},
        {"ORLIX_MSIX other than 1", {{"ORLIX_MSIX", "true"}, {"LocalAppData", tmp.File("la1")}}, exeDir(), exeDir(),
         "base"},
        {"WindowsApps in the base path", {{"LocalAppData", tmp.File("la2")}}, windowsApps,
         tmp.File("la2/Orlix Financeiro"), ""},
        {"snap with SNAP", {{"SNAP_USER_DATA", tmp.File("snapdata")}, {"SNAP", tmp.File("snap")}}, exeDir(),
         tmp.File("snapdata"), "snap"},
        {"snap without SNAP", {{"SNAP_USER_DATA", tmp.File("snapdata2")}}, exeDir(), tmp.File("snapdata2"), ""},
        {"flatpak with XDG_DATA_HOME", {{"FLATPAK_ID", "org.orlix.App"}, {"XDG_DATA_HOME", tmp.File("xdg")}},
         exeDir(), tmp.File("xdg"), "base"},
        {"flatpak with the home folder", {{"FLATPAK_ID", "org.orlix.App"}}, exeDir(),
         tmp.File("home/.var/app/org.orlix.App/data"), "base"},
        {"snap then flatpak: the later rule wins",
         {{"SNAP_USER_DATA", tmp.File("snapdata3")}, {"FLATPAK_ID", "x"}, {"XDG_DATA_HOME", tmp.File("xdg3")}},
         exeDir(), tmp.File("xdg3"), "base"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole map, so no variable of the previous case remains.
        vars = c.vars;
        EXPECT_EQ(DataDirectory(env, c.base), c.expectedDir);
        // DataDirectory must create the folder as well as name it.
        EXPECT_TRUE(fs::is_directory(c.expectedDir));
        fs::path db = fs::path(c.expectedDir) / "orlix.sqlite";
        if (c.expectedDb.empty())
            EXPECT_FALSE(fs::exists(db));
        else
            EXPECT_EQ(Read(db), c.expectedDb);
    }
}

TEST_F(DataDirectoryRules, FlatpakWithoutAnyFolderKeepsTheBase) {
    vars = {{"FLATPAK_ID", "org.orlix.App"}};
    // With neither XDG_DATA_HOME nor a home folder there is nothing to build the flatpak path
    // from, so the base is returned.
    env.homeDir = "";
    EXPECT_EQ(DataDirectory(env, exeDir()), exeDir());
}

// An absolute path is kept as given, so a database may lie outside the data directory.
TEST(DatabasePath, AbsoluteKeptRelativeJoinedToTheDataDirectory) {
    EXPECT_EQ(ResolveDatabasePath("/data", "/elsewhere/x.sqlite"), "/elsewhere/x.sqlite");
    EXPECT_EQ(ResolveDatabasePath("/data", "sub/x.sqlite"), "/data/sub/x.sqlite");
    EXPECT_EQ(ResolveDatabasePath("/data", "orlix.sqlite"), "/data/orlix.sqlite");
}

}  // namespace
}  // namespace orlix::shell
