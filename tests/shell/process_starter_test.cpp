// The real process start: argument vectors kept whole, no waiting, no
// zombie left behind, failure reported for a missing program.
#include "process_starter.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace orlix::shell {
namespace {
namespace fs = std::filesystem;

bool NoChildLeft() {
    int status;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(ProcessStarter, StartsWithEachArgumentWholeAndLeavesNoChild) {
    orlix::testing::TempDir tmp;
    std::string file = tmp.File("Tue, 31 Dec 2099 23:59:59 GMT");
    ASSERT_TRUE(SpawnDetached("touch", {file}));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStarter, DoesNotWaitForTheProgram) {
    auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(SpawnDetached("sleep", {"3"}));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStarter, MissingProgramIsAFailedStart) {
    EXPECT_FALSE(SpawnDetached("orlix-no-such-program", {}));
    EXPECT_FALSE(SpawnDetached("/nonexistent/folder/program", {"x"}));
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStarter, AReplacedStarterSeesTheCallsAndCanBeRestored) {
    std::vector<std::string> seen;
    auto previous = SetProcessStarter([&](const std::string& program, const std::vector<std::string>& args) {
        seen.push_back(program);
        seen.insert(seen.end(), args.begin(), args.end());
        return false;
    });
    EXPECT_FALSE(StartProcess("xdg-open", {"a b"}));
    SetProcessStarter(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "a b"}));
    EXPECT_FALSE(StartProcess("orlix-no-such-program", {}));
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace orlix::shell
