/*
 * Wraps one libxlsxwriter workbook and its single worksheet; the Sheet owns the workbook, which is
 * saved and freed by Close, or by the destructor if Close was not called.
 */
#include "internal/reports/xlsx_sheet.h"

#include <memory>

namespace orlix::reports {

Expected<std::unique_ptr<Sheet>> Sheet::Create(const std::string& path, const std::string& sheetName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) return Error("não foi possível criar a planilha " + path);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.c_str());
    if (!ws) {
        // No Sheet owns wb yet, so it has to be freed here.
        workbook_close(wb);
        return Error("não foi possível criar a aba " + sheetName);
    }
    return std::unique_ptr<Sheet>(new Sheet(wb, ws));
}

Sheet::~Sheet() {
    if (wb_) workbook_close(wb_);
}

void Sheet::Text(int row, int col, const std::string& text) {
    if (!text.empty())
        worksheet_write_string(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text.c_str(), nullptr);
}

void Sheet::Number(int row, int col, double value) {
    worksheet_write_number(ws_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value, nullptr);
}

Status Sheet::Close() {
    lxw_error err = workbook_close(wb_);
    // workbook_close frees the workbook even when saving fails, so the pointer is cleared before
    // the error check to keep the destructor from closing it again.
    wb_ = nullptr;
    if (err != LXW_NO_ERROR) return Error(std::string("erro ao salvar planilha: ") + lxw_strerror(err));
    return Ok();
}

}  // namespace orlix::reports
