// The application window: switch list, candidate order, profile folder and
// silent failure, seen through a recording process starter.
#include "window_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "internal/desktop/process_starter.h"
#include "tests/support/temp_dir.h"

namespace orlix::shell {
namespace {
namespace fs = std::filesystem;
using desktop::ProcessStarter;
using desktop::SetProcessStarter;
using orlix::testing::TempDir;

// Tests how the application window is opened without starting a browser. The Launcher fixture
// fills a temporary bin folder with stub scripts and presents it as PATH through a replaced
// getenv, while RecordingStarter stands in for the process starter, notes each start and accepts
// or refuses it. In OpenAppWindowWith the two meet: the stubs decide which candidates are found,
// and a refusal makes it try the next. BrowserSwitches is checked by itself first and then serves
// as the expected argument list.
const std::string kAddress = "http://localhost:8080/login";

struct Started {
    std::string program;
    std::vector<std::string> args;
};

// Records every start; accepts the ones `accept` allows.
class RecordingStarter {
public:
    explicit RecordingStarter(std::function<bool(const std::string&)> accept = [](const std::string&) { return true; }) {
        // The lambda keeps this, so the recorder must stay where it is until its destructor
        // restores the previous starter. accept is copied, because the parameter ends with the
        // constructor.
        previous_ = SetProcessStarter([this, accept](const std::string& program, const std::vector<std::string>& args) {
            starts.push_back({program, args});
            return accept(program);
        });
    }
    ~RecordingStarter() { SetProcessStarter(previous_); }
    std::vector<Started> starts;

private:
    ProcessStarter previous_;
};

class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(Bin());
        vars = {{"HOME", tmp.File("home")}, {"PATH", Bin()}, {"TMPDIR", tmp.File("tmp")}};
        // Looks into vars at the time of the call, so a test can still remove HOME after SetUp. An
        // unset name reads as an empty string.
        env.getenv = [this](const std::string& name) {
            auto it = vars.find(name);
            return it == vars.end() ? std::string() : it->second;
        };
    }
    std::string Bin() const { return tmp.File("bin"); }
    // The mode lets a test place a file that is present but not executable.
    void Stub(const std::string& name, mode_t mode = 0755) {
        std::string path = (fs::path(Bin()) / name).string();
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), mode);
    }
    std::string Profile() const { return tmp.File("home/.config/orlix-app-profile"); }

    TempDir tmp;
    std::map<std::string, std::string> vars;
    LauncherEnvironment env;
};

// What the window relies on, not the list as written: its own profile, the
// address as an app window, no first-run, default-browser, keyring or
// crash-restore prompt in the user's way, and kiosk only when asked.
TEST_F(Launcher, SwitchesOpenTheAddressAsAnAppWindowOnItsOwnProfile) {
    for (bool kioskMode : {false, true}) {
        SCOPED_TRACE(kioskMode ? "kiosk" : "window");
        const auto args = BrowserSwitches("/p", kAddress, kioskMode);
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args.back(), "--app=" + kAddress);
        const std::set<std::string> unique(args.begin(), args.end());
        // The set merges equal entries, so equal sizes mean there were none.
        EXPECT_EQ(unique.size(), args.size()) << "no switch twice";
        for (const auto& a : args) EXPECT_EQ(a.rfind("--", 0), 0u) << a;
        for (const char* needed : {"--user-data-dir=/p", "--no-first-run", "--no-default-browser-check",
                                   "--password-store=basic", "--disable-session-crashed-bubble"})
            EXPECT_EQ(unique.count(needed), 1u) << needed;
        EXPECT_EQ(unique.count("--kiosk"), kioskMode ? 1u : 0u);
        size_t dataDirs = 0;
        // Two profile switches with different folders would pass the check for repeats, so they
        // are counted by prefix; each match adds 1.
        for (const auto& a : args) dataDirs += a.rfind("--user-data-dir=", 0) == 0;
        EXPECT_EQ(dataDirs, 1u);
    }
    auto withKiosk = BrowserSwitches("/p", kAddress, true);
    // Without the one extra switch, both lists must agree in content and in order.
    std::erase(withKiosk, std::string("--kiosk"));
    EXPECT_EQ(withKiosk, BrowserSwitches("/p", kAddress, false)) << "kiosk adds only itself";
}

TEST_F(Launcher, FirstBrowserFoundOnPathIsStartedWithTheSwitches) {
    struct Case {
        std::vector<std::string> stubs;
        std::string started;
    };
    // Each row leaves out the winner of the row before, which brings out the order: chromium,
    // google-chrome, google-chrome-stable, microsoft-edge. The stubs are listed the other way
    // round, so creation order cannot explain the result.
    const Case cases[] = {
        {{"microsoft-edge", "google-chrome-stable", "google-chrome", "chromium", "xdg-open"}, "chromium"},
        {{"microsoft-edge", "google-chrome-stable", "google-chrome"}, "google-chrome"},
        {{"microsoft-edge", "google-chrome-stable", "xdg-open"}, "google-chrome-stable"},
        {{"microsoft-edge", "xdg-open"}, "microsoft-edge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.started);
        // Stubs of the previous row would otherwise still be found and win.
        fs::remove_all(Bin());
        fs::create_directories(Bin());
        for (const auto& s : c.stubs) Stub(s);
        RecordingStarter recorder;
        OpenAppWindowWith(env, kAddress, true);
        // An accepted start ends the search: no second browser is opened, nor xdg-open.
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].program, (fs::path(Bin()) / c.started).string());
        EXPECT_EQ(recorder.starts[0].args, BrowserSwitches(Profile(), kAddress, true));
    }
}

TEST_F(Launcher, FallsThroughRefusedStartsToXdgOpenOfTheAddress) {
    Stub("chromium");
    Stub("google-chrome", 0644);  // not executable: not a candidate
    Stub("microsoft-edge");
    Stub("xdg-open");
    // Refuses the browsers, so that each one found is tried and passed over.
    RecordingStarter recorder([](const std::string& program) { return program.ends_with("xdg-open"); });
    OpenAppWindowWith(env, kAddress, false);
    // chromium and microsoft-edge are refused, google-chrome is skipped unstarted, and xdg-open is
    // accepted: three starts from four files.
    ASSERT_EQ(recorder.starts.size(), 3u);
    EXPECT_TRUE(recorder.starts[0].program.ends_with("/chromium"));
    EXPECT_TRUE(recorder.starts[1].program.ends_with("/microsoft-edge"));
    EXPECT_EQ(recorder.starts[2].program, (fs::path(Bin()) / "xdg-open").string());
    // xdg-open receives the bare address, because the browser switches mean nothing to it.
    EXPECT_EQ(recorder.starts[2].args, std::vector<std::string>{kAddress});
}

TEST_F(Launcher, NothingToStartFailsSilently) {
    Stub("chromium");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    {
        // Lives only in this block, so the call further down reaches the real starter again.
        RecordingStarter refuseAll([](const std::string&) { return false; });
        OpenAppWindowWith(env, kAddress, false);
        // chromium is the only stub and there is no xdg-open to fall back on, so one refusal
        // exhausts the list.
        EXPECT_EQ(refuseAll.starts.size(), 1u);
    }
    fs::remove(fs::path(Bin()) / "chromium");
    OpenAppWindowWith(env, kAddress, false);  // the real starter, an empty PATH folder
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(Launcher, ProfileFolderUnderHomeOrElseTheTemporaryFolder) {
    Stub("chromium");
    {
        // Goes out of scope before the second recorder is made, so the two never nest.
        RecordingStarter recorder;
        OpenAppWindowWith(env, kAddress, false);
        OpenAppWindowWith(env, kAddress, false);
        EXPECT_TRUE(fs::is_directory(Profile()));
        ASSERT_EQ(recorder.starts.size(), 2u);
        // Relies on the profile switch being the first argument.
        EXPECT_EQ(recorder.starts[0].args[0], "--user-data-dir=" + Profile());
        EXPECT_EQ(recorder.starts[1].args[0], recorder.starts[0].args[0]) << "a second start reuses the folder";
    }
    // HOME now reads as empty, which moves the profile to the folder named by TMPDIR.
    vars.erase("HOME");
    RecordingStarter recorder;
    OpenAppWindowWith(env, kAddress, false);
    std::string underTemp = tmp.File("tmp/orlix-app-profile");
    // Neither tmp/ nor the profile was created by the test, so the launcher has to make the whole
    // path.
    EXPECT_TRUE(fs::is_directory(underTemp));
    ASSERT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.starts[0].args[0], "--user-data-dir=" + underTemp);
}

}  // namespace
}  // namespace orlix::shell
