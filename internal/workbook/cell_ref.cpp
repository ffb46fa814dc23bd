/*
 * Converts between A1 text and column and row numbers. Column letters act as base-26 digits that
 * run from 1 to 26, with no zero.
 */
#include "internal/workbook/cell_ref.h"

namespace orlix::xlsx {

namespace {

orlix::Error InvalidRef(std::string_view a1) {
    return orlix::Error("referência de célula inválida: \"" + std::string(a1) + "\"");
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int LetterValue(char c) { return (c >= 'a' ? c - 'a' : c - 'A') + 1; }

}  // namespace

orlix::Expected<CellRef> ParseCellRef(std::string_view a1) {
    size_t i = 0;
    uint64_t column = 0;
    // Three letters already reach past XFD; a fourth can only be out of range.
    while (i < a1.size() && IsLetter(a1[i]) && i < 4) column = column * 26 + LetterValue(a1[i++]);
    size_t digits_from = i;
    // The limits of four letters and eight digits keep the sums small. Characters left over make
    // the i == a1.size() test fail.
    uint64_t row = 0;
    while (i < a1.size() && IsDigit(a1[i]) && i - digits_from < 8) row = row * 10 + (a1[i++] - '0');

    // i > digits_from comes before the a1[digits_from] access and guarantees that the index is
    // valid.
    bool shape_ok = digits_from > 0 && i > digits_from && i == a1.size() && a1[digits_from] != '0';
    if (!shape_ok || column > kMaxColumn || row > kMaxRow) return InvalidRef(a1);
    return CellRef{static_cast<uint32_t>(column), static_cast<uint32_t>(row)};
}

std::string ColumnLetters(uint32_t column) {
    std::string letters;
    // Subtracting 1 makes up for the missing zero: 28 gives B, then 1 gives A, so "AB". Column 0
    // gives an empty string.
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

std::string FormatCellRef(CellRef ref) { return ColumnLetters(ref.column) + std::to_string(ref.row); }

}  // namespace orlix::xlsx
