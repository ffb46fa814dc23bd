// Opening a produced file: the exact program and arguments handed to the
// process starter, with a recorder in place so no desktop program starts.
#include "internal/desktop/open_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "internal/desktop/process_starter.h"

namespace orlix::desktop {
namespace {

// Checks which program and argument list opening a file leads to, without launching anything.
// Install swaps in a lambda that copies each call into the fixture's record and returns a chosen
// result, so it has to run before OpenFileInOS; TearDown then puts the former starter back. The
// last test needs no starter, because it asks for the command directly.
struct Recorded {
    std::string program;
    std::vector<std::string> args;
    int calls = 0;
};

class OpenFileTest : public ::testing::Test {
protected:
    void Install(bool startSucceeds) {
        // The lambda captures this, so it must not stay installed once the fixture is gone. A
        // second Install in one test would overwrite previous_ with the first recorder.
        previous_ = SetProcessStarter([this, startSucceeds](const std::string& p, const std::vector<std::string>& a) {
            seen_.program = p;
            seen_.args = a;
            ++seen_.calls;
            return startSucceeds;
        });
    }
    void TearDown() override { SetProcessStarter(previous_); }

    Recorded seen_;
    ProcessStarter previous_;
};

TEST_F(OpenFileTest, RelativePathIsMadeAbsoluteAndPassedAsOneArgument) {
    Install(true);
    // Spaces, & and ; would split this name if it were joined into a command line, and $HOME could
    // be expanded; comparing the whole vector shows it stays one argument.
    const std::string name = "saida/Relatório & (cópia) $HOME;rm -rf x.xlsx";
    ASSERT_TRUE(OpenFileInOS(name));
    ASSERT_EQ(seen_.calls, 1);
    const auto expected = (std::filesystem::current_path() / name).string();
#ifdef _WIN32
    EXPECT_EQ(seen_.program, "cmd");
    EXPECT_EQ(seen_.args, (std::vector<std::string>{"/c", "start", "", expected}));
#else
    EXPECT_EQ(seen_.program, "xdg-open");
    EXPECT_EQ(seen_.args, (std::vector<std::string>{expected}));
#endif
}

TEST_F(OpenFileTest, FailedStartIsTheOnlyError) {
    Install(false);
    auto result = OpenFileInOS("/tmp/relatorio.xlsx");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("/tmp/relatorio.xlsx"), std::string::npos);
}

// Passing the desktop kind lets the Windows form be checked on any platform.
TEST(OpenCommandFor, WindowsUsesStartWithAnEmptyTitle) {
    auto cmd = OpenCommandFor("C:\\saida\\a&b (1).xlsx", DesktopKind::Windows);
    EXPECT_EQ(cmd.program, "cmd");
    EXPECT_EQ(cmd.args, (std::vector<std::string>{"/c", "start", "", "C:\\saida\\a&b (1).xlsx"}));
}

}  // namespace
}  // namespace orlix::desktop
