#pragma once
// The legacy table import: a table of text (a header of column names and
// records of cells) written into one SQLite table, matching the header to the
// table's real columns and turning the legacy text forms of dates, money and
// flags into what the database stores.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/db/statement.h"

namespace orlix::repository {

using ImportRecord = std::vector<std::string>;

// Hands out the records one at a time: the next record (valid until the next
// call), or nullptr at the end. An error stops (and rolls back) the import.
using RecordSource = std::function<Expected<const ImportRecord*>()>;

// A source over records already in memory.
RecordSource RecordsOf(const std::vector<ImportRecord>& records);

// Told, after each record written, how many have been written so far.
using ImportProgress = std::function<void(int64_t written)>;

// The only tables the import may write: fluxo, contas, planodecontas,
// planosubcontas.
const std::vector<std::string>& ImportTables();

// The trimmed, lower-cased name when it is an import table.
std::optional<std::string> ImportTableName(std::string_view name);

// One header cell matched to a column of the target table.
struct ColMapping {
    size_t SourceIndex = 0;  // position of the header cell, and of the cell in each record
    std::string DbColName;   // as declared in the table
    std::string ColType;     // declared type, upper-cased
    bool IsPK = false;
};

// A column as the table declares it.
struct ColumnInfo {
    std::string Name;
    std::string Type;  // upper-cased
    bool IsPK = false;
};

// Header cells matched to the columns by trimmed, lower-cased name, with
// surrounding quotes and square brackets removed; unmatched cells are left out.
std::vector<ColMapping> MatchHeader(const std::vector<std::string>& header, const std::vector<ColumnInfo>& columns);

// The legacy cell turned into the value the column stores: dates to
// YYYY-MM-DD[ time], money to plain decimals, flags to 1/0, the rest as text.
// colType is the declared type upper-cased; colName in any case.
db::Arg normalizeValueForDb(std::string_view value, std::string_view colType, std::string_view colName);

}  // namespace orlix::repository
