#pragma once
// The tabular form of a report, shared by the workbook and the CSV file: a
// definition's grid renderer writes cells once and each grid writes them in
// its format. Rows are written in increasing order; the cells of a row in
// any order.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/money.h"
#include "internal/i18n/csv_form.h"

namespace orlix::reports {

class Sheet;

// Rows from 0: a workbook's rows 1 to 3 hold its title, author and filters;
// the heads go in row 4 (Excel's row 5), data from row 5.
inline constexpr int kHeadRow = 4;
inline constexpr int kFirstDataRow = 5;

class Grid {
public:
    virtual ~Grid() = default;
    // Text the program or a user wrote; an empty text leaves the cell empty.
    virtual void Text(int row, int col, const std::string& text) = 0;
    virtual void Amount(int row, int col, core::Money value) = 0;
    // A stored date, shown without its time.
    virtual void Date(int row, int col, std::string_view stored) = 0;
};

// The workbook's sheet: amounts as numbers, dates as the language shows them.
class SheetGrid : public Grid {
public:
    SheetGrid(Sheet& sheet, std::string lang) : sheet_(sheet), lang_(std::move(lang)) {}
    void Text(int row, int col, const std::string& text) override;
    void Amount(int row, int col, core::Money value) override;
    void Date(int row, int col, std::string_view stored) override;

private:
    Sheet& sheet_;
    std::string lang_;
};

// CSV records in the program's one dialect, appended to `out` as each row
// completes; every record has as many fields as the widest row so far (the
// heads come first). Rows with no cell write no record. Finish writes the
// last row.
class CsvGrid : public Grid {
public:
    CsvGrid(std::string& out, i18n::CsvForm form) : out_(out), form_(std::move(form)) {}
    void Text(int row, int col, const std::string& text) override;
    void Amount(int row, int col, core::Money value) override;
    void Date(int row, int col, std::string_view stored) override;
    void Finish();

private:
    void Put(int row, int col, std::string field);
    void Flush();

    std::string& out_;
    i18n::CsvForm form_;
    int row_ = -1;
    size_t width_ = 0;
    std::vector<std::string> cells_;
    size_t used_ = 0;  // cells of the current row, from the left
};

}  // namespace orlix::reports
