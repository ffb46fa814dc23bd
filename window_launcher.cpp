/*
 * Shows a web address in a browser's application window by trying a list of commands until one
 * starts. OpenAppWindowWith settles the profile folder, creates it, builds the switches that name
 * it, and walks the result of LaunchPlan. Variables are read through LauncherEnvironment, while
 * the checks for installed programs look at the real disk. Windows and other systems have their
 * own versions of HomeFolder, TempFolder and LaunchPlan, chosen at compile time. Nothing is
 * reported to the caller when no command starts.
 */
#include "window_launcher.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "internal/desktop/process_starter.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace orlix::shell {
namespace fs = std::filesystem;
using desktop::StartProcess;

namespace {

// Calling an empty std::function would throw, so an environment without a getter reads as one
// where every variable is empty.
std::string Get(const LauncherEnvironment& env, const std::string& name) {
    return env.getenv ? env.getenv(name) : std::string();
}

// The browser profile holds the session cookie: a new one is private to the
// user, and an existing one keeps the mode it has.
void MakeFolder(const std::string& path) {
#ifdef _WIN32
    // The error_code overload reports failure through ec instead of throwing, so a folder that
    // can't be made does not stop the launch.
    std::error_code ec;
    fs::create_directories(path, ec);
#else
    // Creates each parent in turn, since mkdir makes only one level. The search starts at 1 to
    // pass over the leading slash: "/home/u/.config" gives "/home", "/home/u", then the whole path
    // once no slash is left. Folders that already exist make mkdir fail harmlessly. The break must
    // come before the loop's step, because npos + 1 wraps to 0 and the walk would start again.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos) break;
    }
#endif
}

#ifdef _WIN32

std::string HomeFolder(const LauncherEnvironment& env) { return Get(env, "USERPROFILE"); }

std::string TempFolder(const LauncherEnvironment& env) {
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"})
        if (std::string v = Get(env, name); !v.empty()) return v;
    return "C:\\Windows";
}

// Edge before Chrome, machine-wide installs before per-user ones.
std::vector<std::string> WindowsBrowserCandidates(const LauncherEnvironment& env) {
    // The order is the order of preference, as LaunchPlan keeps it. In the per-user folder,
    // LocalAppData, Chrome comes before Edge.
    const std::pair<const char*, const char*> places[] = {
        {"ProgramFiles(x86)", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Microsoft\\Edge\\Application\\msedge.exe"},
        {"ProgramFiles", "Google\\Chrome\\Application\\chrome.exe"},
        {"ProgramFiles(x86)", "Google\\Chrome\\Application\\chrome.exe"},
        {"LocalAppData", "Google\\Chrome\\Application\\chrome.exe"},
        {"LocalAppData", "Microsoft\\Edge\\Application\\msedge.exe"},
    };
    std::vector<std::string> found;
    for (const auto& [variable, rest] : places) {
        std::string root = Get(env, variable);
        if (root.empty()) continue;  // a relative path would be looked up in the working directory
        std::string path = root + "\\" + rest;
        std::error_code ec;
        // With ec, a path that can't be examined counts as not installed instead of throwing.
        if (fs::exists(path, ec)) found.push_back(path);
    }
    return found;
}

std::vector<std::string> Prefixed(std::vector<std::string> front, const std::vector<std::string>& rest) {
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
}

#else

std::string HomeFolder(const LauncherEnvironment& env) { return Get(env, "HOME"); }

std::string TempFolder(const LauncherEnvironment& env) {
    std::string tmp = Get(env, "TMPDIR");
    return tmp.empty() ? "/tmp" : tmp;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    // The regular-file test is needed because access with X_OK also succeeds for folders that may
    // be entered. stat follows symbolic links, so a link to a program counts as well.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's full path in the first PATH folder that holds it; empty
// folders in PATH are skipped rather than read as the working directory.
std::string FindOnPath(const LauncherEnvironment& env, const std::string& name) {
    std::string path = Get(env, "PATH");
    size_t start = 0;
    // With "/bin::/usr/bin", start takes the values 0, 5 and 6, giving "/bin", an empty folder
    // that is skipped, and "/usr/bin". The last folder has no colon after it and ends the loop
    // through the break.
    while (start <= path.size()) {
        size_t colon = path.find(':', start);
        std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!folder.empty()) {
            std::string candidate = (fs::path(folder) / name).string();
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

#endif

}  // namespace

LauncherEnvironment CurrentLauncherEnvironment() {
    // std::getenv returns null for an unset variable, and a std::string must not be built from
    // null, so unset and empty both read as "". The lookup happens at each call, not when the
    // environment object is made.
    return LauncherEnvironment{[](const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return std::string(v ? v : "");
    }};
}

// With HOME set to "/home/u" this gives "/home/u/.config/orlix-app-profile"; with both HOME and
// TMPDIR empty, "/tmp/orlix-app-profile".
std::string ProfileFolder(const LauncherEnvironment& env) {
    std::string home = HomeFolder(env);
    if (!home.empty()) return (fs::path(home) / ".config" / "orlix-app-profile").string();
    return (fs::path(TempFolder(env)) / "orlix-app-profile").string();
}

std::vector<std::string> BrowserSwitches(const std::string& profileFolder, const std::string& address, bool kiosk) {
    std::vector<std::string> switches;
    if (kiosk) switches.push_back("--kiosk");
    // Each element becomes one argument, so values with spaces need no quotes of their own here.
    // The two adjacent literals after "--disable-features=" join into a single switch, and a comma
    // between them would split it in two.
    switches.insert(switches.end(), {
                                        "--user-data-dir=" + profileFolder,
                                        "--no-first-run",
                                        "--no-default-browser-check",
                                        "--disable-infobars",
                                        "--disable-notifications",
                                        "--disable-component-update",
                                        "--check-for-update-interval=31536000",
                                        "--simulate-outdated-no-au=Tue, 31 Dec 2099 23:59:59 GMT",
                                        "--disable-features=OutdatedBuildDetector,OptimizationHints,Translate,"
                                        "ChromeWhatsNewUI",
                                        "--disable-session-crashed-bubble",
                                        "--no-service-autorun",
                                        "--password-store=basic",
                                        "--disable-popup-blocking",
                                        "--disable-prompt-on-repost",
                                        "--disable-background-networking",
                                        "--disable-sync",
                                        "--disable-default-apps",
                                        "--start-maximized",
                                        "--app=" + address,
                                    });
    return switches;
}

#ifdef _WIN32

std::vector<LaunchAttempt> LaunchPlan(const LauncherEnvironment& env, const std::vector<std::string>& switches,
                                      const std::string& address) {
    std::vector<LaunchAttempt> plan;
    for (const auto& browser : WindowsBrowserCandidates(env)) plan.push_back({browser, switches});
    // "start" is built into cmd and is no program of its own, hence "cmd /c". These entries and
    // the next go in without a check that the browser exists, so the plan is never empty on
    // Windows.
    plan.push_back({"cmd", Prefixed({"/c", "start", "msedge"}, switches)});
    plan.push_back({"cmd", Prefixed({"/c", "start", "chrome"}, switches)});
    // The default browser may not understand Chromium switches, so it gets the bare address.
    plan.push_back({"rundll32", {"url.dll,FileProtocolHandler", address}});
    return plan;
}

#else

std::vector<LaunchAttempt> LaunchPlan(const LauncherEnvironment& env, const std::vector<std::string>& switches,
                                      const std::string& address) {
    std::vector<LaunchAttempt> plan;
    // Only names found on PATH enter the plan, as full paths. With none of them and no xdg-open,
    // the plan is empty and nothing is started.
    for (const char* name : {"chromium", "google-chrome", "google-chrome-stable", "microsoft-edge"})
        if (std::string found = FindOnPath(env, name); !found.empty()) plan.push_back({found, switches});
    if (std::string opener = FindOnPath(env, "xdg-open"); !opener.empty()) plan.push_back({opener, {address}});
    return plan;
}

#endif

void OpenAppWindowWith(const LauncherEnvironment& env, const std::string& address, bool kiosk) {
    std::string profile = ProfileFolder(env);
    MakeFolder(profile);
    // Returning at the first accepted start keeps a second window from opening. The switches are a
    // temporary, but every attempt holds its own copy of its arguments, so the loop does not
    // depend on it.
    for (const auto& attempt : LaunchPlan(env, BrowserSwitches(profile, address, kiosk), address))
        if (StartProcess(attempt.program, attempt.args)) return;
}

void openAppWindow(const std::string& address, bool kiosk) {
    OpenAppWindowWith(CurrentLauncherEnvironment(), address, kiosk);
}

}  // namespace orlix::shell
