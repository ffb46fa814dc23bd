#pragma once
// The benchmark's ledger: a database file with n generated entries, made once
// and reused by later runs (ORLIX_BENCH_DB names an existing file instead).
#include <cstdint>
#include <string>

namespace orlix::bench {

// Path of a migrated database holding at least n entries; exits on failure.
std::string LedgerDatabase(int64_t n);

}  // namespace orlix::bench
