#pragma once
// Where the user's data lives: beside the executable, in the working
// directory during development or when it already holds a database, or in
// the folder a packaging (store, snap, flatpak) reserves for the user.
#include <functional>
#include <string>

namespace orlix::shell {

// What the rules read from the process, gathered so tests can vary it.
struct Environment {
    std::string executableDir;  // "." when unknown
    std::string workingDir;     // empty when unreadable
    std::string tempDir;
    std::string homeDir;        // empty when unknown
    std::function<std::string(const std::string&)> getenv;
};

Environment CurrentEnvironment();

// Step 3: the folder of the executable, or the working directory when the
// executable was built in a development build tree, lies in the temporary
// folder, or the working directory already holds "orlix.sqlite".
std::string BaseFolder(const Environment& env);

// Step 4: the packaging rules, each replacing the folder chosen so far.
// Folders are created and a first database copied in as they apply.
std::string DataDirectory(const Environment& env, const std::string& base);

// Copies source to target only when target does not exist; every failure is
// ignored.
void CopyIfMissing(const std::string& source, const std::string& target);

// A relative database path joined to the data directory.
std::string ResolveDatabasePath(const std::string& dataDir, const std::string& db);

}  // namespace orlix::shell
