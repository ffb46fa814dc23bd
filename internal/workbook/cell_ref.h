#pragma once
// A1-style cell references ("E7"), the only addressing the callers use.
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/core/expected.h"

namespace orlix::xlsx {

// 1-based column and row, as in the sheet's "r" attributes.
struct CellRef {
    uint32_t column = 0;
    uint32_t row = 0;
    friend bool operator==(const CellRef&, const CellRef&) = default;
};

// The grid limits of the file format: XFD1048576 is the last cell.
inline constexpr uint32_t kMaxColumn = 16384;
inline constexpr uint32_t kMaxRow = 1048576;

// Accepts column letters (either case) followed by a row number without
// leading zeros, both within the grid; anything else is an error.
orlix::Expected<CellRef> ParseCellRef(std::string_view a1);

std::string ColumnLetters(uint32_t column);
std::string FormatCellRef(CellRef ref);

}  // namespace orlix::xlsx
