#pragma once
// Cell conversions of the legacy import, shared by normalizeValueForDb and
// the import loop (which classifies each column once, not once per cell).
#include <string>
#include <string_view>

#include "internal/db/statement.h"

namespace orlix::repository::import_values {

enum class ColumnKind { Date, Money, Flag, Text };

std::string Lower(std::string_view text);
std::string_view TrimSpace(std::string_view text);

// Decided from the declared type (upper-cased) and the column name (any case).
ColumnKind Classify(std::string_view colType, std::string_view colName);

// The cell as the import reads it: white space trimmed, then surrounding
// single and double quotes removed.
std::string_view CleanCell(std::string_view cell);

// A cleaned, non-empty cell converted for a column of that kind.
db::Arg Normalize(ColumnKind kind, std::string_view cell);

// The date, money and flag rules on their own.
std::string NormalizeDate(std::string_view cell);
std::string NormalizeMoney(std::string_view cell);

}  // namespace orlix::repository::import_values
