// The real process start: argument vectors kept whole, no waiting, no
// zombie left behind, failure reported for a missing program.
#include "internal/desktop/process_starter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace orlix::desktop {
namespace {
namespace fs = std::filesystem;

// Checks how programs are started, using real ones such as touch, sleep and sh, and finally a
// replaced starter. SpawnDetached returns before the program has finished, so the tests poll for
// its effects in a temporary folder. NoChildLeft then confirms that the test process has nothing
// left to reap.
bool NoChildLeft() {
    int status;
    // ECHILD means there is no child at all. A child still running would give 0, and an ended one
    // its pid.
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(ProcessStarter, StartsWithEachArgumentWholeAndLeavesNoChild) {
    orlix::testing::TempDir tmp;
    // If the blanks split this name, touch would create several files and the full name would
    // never appear.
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
    // Well under the three seconds of the sleep, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    // The sleep is still running at this point, yet it is not a child of this process.
    EXPECT_TRUE(NoChildLeft());
}

std::string WaitForText(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        // New on each turn: while the file is missing, nothing is inserted and the stream is left
        // in a failed state.
        std::stringstream in;
        in << std::ifstream(path).rdbuf();
        text = in.str();
        // The script writes "end" last, so its presence means the rest has been written. After
        // five seconds the partial text is returned and the caller's comparison fails.
        if (text.find("end") != std::string::npos) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
}

// Descriptors the server holds without close-on-exec (the library's
// accepted connections, a plain file) never reach a started program.
TEST(ProcessStarter, TheProgramInheritsNoDescriptorAboveTheStandardStreams) {
    orlix::testing::TempDir tmp;
    int file = ::open("/dev/null", O_RDONLY);  // no O_CLOEXEC on purpose
    ASSERT_GE(file, 0);
    // dup2 never copies the close-on-exec flag, so 77 would stay open across an exec.
    ASSERT_EQ(::dup2(file, 77), 77);
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // Confirms the starting point: with the flag set, the descriptor would vanish by itself and
    // the test would prove nothing.
    ASSERT_EQ(::fcntl(77, F_GETFD) & FD_CLOEXEC, 0);
    std::string out = tmp.File("fds.txt");
    // With sh -c, the first argument after the script becomes $0, here the output path. Each
    // descriptor that got through adds an "inherited" line ahead of "end".
    const std::string script =
        "for fd in " + std::to_string(file) + " 77 " + std::to_string(sock) +
        "; do if [ -e /proc/$$/fd/$fd ]; then echo \"inherited $fd\"; fi; done > \"$0\"; echo end >> \"$0\"";
    ASSERT_TRUE(SpawnDetached("sh", {"-c", script, out}));
    std::string seen = WaitForText(out);
    EXPECT_EQ(seen, "end\n");
    // The server's own descriptors are left as they were.
    EXPECT_EQ(::fcntl(77, F_GETFD) & FD_CLOEXEC, 0);
    ::close(77);
    ::close(file);
    ::close(sock);
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStarter, MissingProgramIsAFailedStart) {
    // A bare name is looked up on PATH, the next one is a full path; both must be reported to the
    // caller as a failed start.
    EXPECT_FALSE(SpawnDetached("orlix-no-such-program", {}));
    EXPECT_FALSE(SpawnDetached("/nonexistent/folder/program", {"x"}));
    EXPECT_TRUE(NoChildLeft());
}

TEST(ProcessStarter, AReplacedStarterSeesTheCallsAndCanBeRestored) {
    std::vector<std::string> seen;
    // The lambda refers to the local seen, so the previous starter has to be put back before this
    // test ends.
    auto previous = SetProcessStarter([&](const std::string& program, const std::vector<std::string>& args) {
        seen.push_back(program);
        seen.insert(seen.end(), args.begin(), args.end());
        return false;
    });
    EXPECT_FALSE(StartProcess("xdg-open", {"a b"}));
    SetProcessStarter(previous);
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "a b"}));
    EXPECT_FALSE(StartProcess("orlix-no-such-program", {}));
    // Still the two entries from before: the last call went to the restored starter.
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace orlix::desktop
