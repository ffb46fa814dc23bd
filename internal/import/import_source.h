#pragma once
// A legacy table ready to be written: its header, how many records it has,
// and the records themselves, which a CSV file hands out one at a time
// (after a first pass that checks the whole file and counts them) so that
// a large export is never held in memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "internal/core/expected.h"
#include "internal/repository/fluxo_import.h"

namespace orlix::importer {

struct LegacyTable {
    std::vector<std::string> header;
    int64_t recordCount = 0;
    // The records in order; call once.
    std::function<repository::RecordSource()> records;
};

// Fails with the messages of ExtractTableData (a CSV file that is empty,
// malformed or ragged fails here, before anything is written).
Expected<LegacyTable> OpenLegacyTable(const std::string& path, const std::string& table);

}  // namespace orlix::importer
