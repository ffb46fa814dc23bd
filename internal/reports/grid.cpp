/*
 * Writes report cells to two targets. The sheet grid passes each cell on at once, while the CSV
 * grid formats it to a string and gathers a row in Put, which Flush turns into one record when the
 * row number changes. Nothing later triggers that for the last row, so Finish must be called after
 * the last cell.
 */
#include "internal/reports/grid.h"

#include <algorithm>

#include "internal/i18n/format.h"
#include "internal/reports/xlsx_sheet.h"

namespace orlix::reports {

void SheetGrid::Text(int row, int col, const std::string& text) { sheet_.Text(row, col, text); }

void SheetGrid::Amount(int row, int col, core::Money value) { sheet_.Number(row, col, value.ToStored()); }

void SheetGrid::Date(int row, int col, std::string_view stored) {
    sheet_.Text(row, col, i18n::FormatDate(lang_, stored, false));
}

void CsvGrid::Text(int row, int col, const std::string& text) { Put(row, col, i18n::CsvText(text)); }

void CsvGrid::Amount(int row, int col, core::Money value) { Put(row, col, i18n::CsvAmount(value.ToStored(), form_)); }

void CsvGrid::Date(int row, int col, std::string_view stored) { Put(row, col, i18n::CsvDate(stored, false, form_)); }

// A new row number closes the row before it, so a row's cells must arrive together. The starting
// row_ of -1 makes the first call flush nothing.
void CsvGrid::Put(int row, int col, std::string field) {
    if (row != row_) {
        Flush();
        row_ = row;
    }
    const size_t at = static_cast<size_t>(col);
    // The buffer only grows, so its strings are reused from row to row. A total row that starts at
    // column 4 has fields 0 to 3 cleared below, and its record begins with four separators.
    if (cells_.size() <= at) cells_.resize(at + 1);
    // Cells past the last one used still hold the previous row's text.
    for (size_t i = used_; i < at; ++i) cells_[i].clear();
    cells_[at] = std::move(field);
    used_ = std::max(used_, at + 1);
}

void CsvGrid::Flush() {
    if (used_ == 0) return;
    width_ = std::max(width_, used_);
    // With heads 7 wide, a row using 5 cells still gets 6 separators, its last two fields empty.
    for (size_t i = 0; i < width_; ++i) {
        if (i > 0) out_ += form_.separator;
        if (i < used_) i18n::AppendCsvField(out_, cells_[i], form_.separator);
    }
    out_ += '\n';
    used_ = 0;
}

void CsvGrid::Finish() { Flush(); }

}  // namespace orlix::reports
