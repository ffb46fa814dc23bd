#pragma once
// The large generated ledger the load test runs on. Generating it takes a
// while, so it is kept in the build folder and made again only when the
// generator is newer than the kept file.
#include <string>

namespace orlix::testing {

struct CachedLedger {
    std::string path;   // the kept database file (never to be opened by a server)
    std::string error;  // set when it could not be made
};

CachedLedger EnsureGeneratedLedger(const std::string& generator, const std::string& cachePath, long long entries);

}  // namespace orlix::testing
