#pragma once
// Looks into a database file from outside the server (a connection of the
// test's own): which marked entries it holds, and whether it is sound.
#include <map>
#include <string>

namespace orlix::testing {

struct MarkCensus {
    std::map<std::string, int> counts;  // historico -> rows holding it
    std::string error;                  // set when the file could not be read
};

// Every entry whose history starts with prefix, with how often it appears.
MarkCensus CountMarks(const std::string& dbPath, const std::string& prefix);

// The first line of PRAGMA integrity_check ("ok" when sound), or the error.
std::string IntegrityCheck(const std::string& dbPath);

}  // namespace orlix::testing
