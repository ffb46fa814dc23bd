// Copying the built-in templates into a folder and finding them by name.
#include "internal/assets/spreadsheets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace orlix::assets {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
// Kept in sorted order, because the last test compares the list of names with it element by
// element.
const Names kTemplates = {"programacao.xlsx", "programacao_2.xlsx", "programacao_4.xlsx"};

using orlix::testing::TempDir;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The expected bytes come from the same lookup the program offers, so the copy tests need no
// fixture files. A failed lookup is recorded and gives an empty string instead of reading a
// missing value.
std::string Builtin(std::string_view name) {
    auto bytes = OpenSpreadsheetReader(name);
    EXPECT_TRUE(bytes) << bytes.error().message;
    return bytes ? *bytes : std::string();
}

unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // Drops the file type bits, leaving the permission bits to compare with values such as 0755.
    return info.st_mode & 0777;
}

class EnsureSpreadsheetsTest : public ::testing::Test {
protected:
    // The umask belongs to the whole process and shapes the mode of new files, so it is pinned for
    // the mode checks and put back afterwards. With 022, a request for 0777 yields 0755 and one
    // for 0666 yields 0644.
    void SetUp() override { previous_umask_ = ::umask(022); }
    void TearDown() override { ::umask(previous_umask_); }
    TempDir dir_;

private:
    mode_t previous_umask_ = 0;
};

TEST_F(EnsureSpreadsheetsTest, CopiesEveryTemplateIntoANewFolder) {
    // Neither level exists yet, so the call has to create the parent folder as well.
    fs::path folder = dir_.path() / "dados" / "planilhas";
    ASSERT_TRUE(EnsureSpreadsheets(folder.string()));
    EXPECT_EQ(Mode(folder), 0755u);
    for (const std::string& name : kTemplates) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(folder / name), Builtin(name));
        EXPECT_EQ(Mode(folder / name), 0644u);
    }
}

TEST_F(EnsureSpreadsheetsTest, LeavesExistingFilesAlone) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // call below looks at the folder.
    std::ofstream(dir_.path() / "programacao.xlsx") << "modelo adaptado pelo usuário";
    ASSERT_TRUE(EnsureSpreadsheets(dir_.path().string()));
    EXPECT_EQ(ReadFile(dir_.path() / "programacao.xlsx"), "modelo adaptado pelo usuário");
    EXPECT_EQ(ReadFile(dir_.path() / "programacao_2.xlsx"), Builtin("programacao_2.xlsx"));

    // A second start changes nothing either.
    std::ofstream(dir_.path() / "programacao_4.xlsx", std::ios::trunc) << "outro";
    ASSERT_TRUE(EnsureSpreadsheets(dir_.path().string()));
    EXPECT_EQ(ReadFile(dir_.path() / "programacao_4.xlsx"), "outro");
}

TEST_F(EnsureSpreadsheetsTest, EmptyFolderNameMeansTheWorkingDirectory) {
    fs::path previous = fs::current_path();
    fs::current_path(dir_.path());
    auto status = EnsureSpreadsheets("");
    // Restored before the assertion, since a failing ASSERT returns from the test at once and
    // would leave later tests in the temporary folder.
    fs::current_path(previous);
    ASSERT_TRUE(status);
    for (const std::string& name : kTemplates) EXPECT_TRUE(fs::is_regular_file(dir_.path() / name)) << name;
}

TEST_F(EnsureSpreadsheetsTest, CopyFailuresAreNotErrors) {
    // A regular file in the parent's place makes creating the folder fail whatever the user's
    // rights, where a read-only folder would not stop root.
    std::ofstream(dir_.path() / "arquivo") << "não é pasta";
    EXPECT_TRUE(EnsureSpreadsheets((dir_.path() / "arquivo" / "sub").string()));
    EXPECT_FALSE(fs::exists(dir_.path() / "arquivo" / "sub"));
}

// The cases cover both separators, a trailing slash and mixed case.
TEST(OpenSpreadsheetReader, FindsTemplatesByLastPathElementIgnoringCase) {
    struct Case {
        const char* name;
        const char* template_name;
    } cases[] = {
        {"programacao.xlsx", "programacao.xlsx"},
        {"PROGRAMACAO.XLSX", "programacao.xlsx"},
        {"sub/dir/programacao.xlsx", "programacao.xlsx"},
        {"/abs/Programacao_2.Xlsx", "programacao_2.xlsx"},
        {"C:\\dados\\PROGRAMACAO_4.xlsx", "programacao_4.xlsx"},
        {"programacao_2.xlsx/", "programacao_2.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = OpenSpreadsheetReader(c.name);
        ASSERT_TRUE(bytes) << bytes.error().message;
        EXPECT_EQ(*bytes, Builtin(c.template_name));
    }
    // Without this, a lookup that returned the same bytes for every name would pass the loop
    // above.
    EXPECT_NE(Builtin("programacao.xlsx"), Builtin("programacao_2.xlsx"));
}

TEST(OpenSpreadsheetReader, UnknownNamesGiveTheFileDoesNotExistError) {
    // In "programacao.xlsx/x" the last element is "x", so a template name earlier in the path must
    // not match. The message repeats the name exactly as passed, even when empty.
    for (const char* name : {"MODELO.XLSX", "programacao", "programacao.xlsx.bak", "programacao.xlsx/x", "", "/"}) {
        SCOPED_TRACE(name);
        auto bytes = OpenSpreadsheetReader(name);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().message, "open " + std::string(name) + ": no such file or directory");
    }
}

TEST(BuiltInSpreadsheetNames, ListsTheThreeTemplatesSorted) { EXPECT_EQ(BuiltInSpreadsheetNames(), kTemplates); }

}  // namespace
}  // namespace orlix::assets
