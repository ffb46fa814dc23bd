#pragma once
// The command line: eleven flags with the usual rules (one or two dashes,
// "=value" or the next argument, a boolean alone means true), then the
// environment overrides.
#include <string>
#include <vector>

namespace orlix::shell {

struct Settings {
    std::string port = "8080";
    std::string db = "orlix.sqlite";
    bool noBrowser = false;
    bool kiosk = false;
    bool runImport = false;
    std::string importMdb;
    std::string importTables = "todas";
    bool importReplace = true;
    // Empty: this machine only. Otherwise the address (or name) other
    // machines reach the server on.
    std::string listen;
    std::string tlsCert, tlsKey;
};

struct FlagParse {
    enum class Outcome { Run, Help, Error } outcome = Outcome::Run;
    std::string message;  // the complaint for Error ("flag provided but not defined: -x")
    Settings settings;
};

FlagParse ParseFlags(const std::vector<std::string>& args);

// Every flag with its help text and default, as printed on a command-line error.
std::string Usage(const std::string& program);

// PORT, ORLIX_KIOSK and ORLIX_LISTEN, applied after the flags.
void ApplyEnvironment(Settings& s);

// Server mode unless an import was asked for in any of the three ways.
bool IsImportMode(const Settings& s);

// "todas", "all" or empty: the three tables in order; otherwise the pieces
// between commas, trimmed, empty ones dropped, order and repeats kept.
std::vector<std::string> ImportTableList(const std::string& setting);

}  // namespace orlix::shell
