#pragma once
// The columns of the ledger's own CSV export, with the dictionary key of
// each header. The export writes these headers in the user's language; the
// import reads a header in any of the three languages back as the column it
// names, so every form the program writes can be imported again.
#include <string>
#include <string_view>
#include <vector>

namespace orlix::importer {

struct LedgerCsvColumn {
    std::string_view column;  // fluxo column the import fills; empty: shown only (names of box and line)
    std::string_view key;     // dictionary key of the header
};

// In the order the export writes them.
const std::vector<LedgerCsvColumn>& LedgerCsvColumns();

// The fluxo column a header of our export names (in pt, en or es), or the
// header itself, without a leading UTF-8 byte-order mark, when it is none.
std::string ColumnForCsvHeader(std::string_view header);

}  // namespace orlix::importer
