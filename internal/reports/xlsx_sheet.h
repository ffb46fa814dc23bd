#pragma once
// A one-sheet workbook written row by row to a file through libxlsxwriter
// in constant-memory mode, so a workbook of a large listing costs the same
// memory as a small one. Rows must be written in increasing order.
#include <xlsxwriter.h>

#include <memory>
#include <string>

#include "internal/core/expected.h"

namespace orlix::reports {

class Sheet {
public:
    // Creates the workbook at path with one sheet of that name.
    static Expected<std::unique_ptr<Sheet>> Create(const std::string& path, const std::string& sheetName);
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Row and column from 0 (row 0 is A1's row). An empty text leaves the cell empty.
    void Text(int row, int col, const std::string& text);
    void Number(int row, int col, double value);
    // Writes the file; the workbook takes no more cells afterwards.
    Status Close();

private:
    Sheet(lxw_workbook* wb, lxw_worksheet* ws) : wb_(wb), ws_(ws) {}
    lxw_workbook* wb_;
    lxw_worksheet* ws_;
};

}  // namespace orlix::reports
