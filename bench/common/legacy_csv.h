#pragma once
// A large legacy ledger export in the old program's own CSV form, for the
// import benchmarks.
#include <cstdint>
#include <string>

namespace orlix::bench {

// Writes `rows` entries to `path`: semicolons, quoted text, day/month/year
// dates, decimal commas, CRLF line ends and a few multi-line memos.
void WriteLegacyCsv(const std::string& path, int64_t rows);

}  // namespace orlix::bench
