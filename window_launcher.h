#pragma once
// The application window: a Chromium-based browser in application mode on
// the login page, with a private profile folder and switches that keep it
// quiet. On Windows: Edge or Chrome from their install folders, then the
// shell's "start", then the default browser. Elsewhere: a Chromium-family
// browser found on PATH, then xdg-open. Every failure is silent: the console
// banner shows the address anyway.
#include <functional>
#include <string>
#include <vector>

namespace orlix::shell {

// What the launcher reads from the process, gathered so tests can vary it.
struct LauncherEnvironment {
    std::function<std::string(const std::string&)> getenv;
};

LauncherEnvironment CurrentLauncherEnvironment();

// <home>/.config/orlix-app-profile, or orlix-app-profile in the temporary
// folder when the home folder is unknown.
std::string ProfileFolder(const LauncherEnvironment& env);

// The nineteen switches, with "--kiosk" in front in kiosk mode; each is one
// argument.
std::vector<std::string> BrowserSwitches(const std::string& profileFolder, const std::string& address, bool kiosk);

struct LaunchAttempt {
    std::string program;
    std::vector<std::string> args;
};

// The starts to try, in order, until one succeeds.
std::vector<LaunchAttempt> LaunchPlan(const LauncherEnvironment& env, const std::vector<std::string>& switches,
                                      const std::string& address);

// Creates the profile folder, then starts the first attempt of the plan that
// the system accepts (through StartProcess).
void OpenAppWindowWith(const LauncherEnvironment& env, const std::string& address, bool kiosk);

// The same on the real environment.
void openAppWindow(const std::string& address, bool kiosk);

}  // namespace orlix::shell
