#pragma once
// Reading and changing existing .xlsx workbooks: templates are opened, cells
// are set by A1 reference, and the result is saved as a new file. Everything
// the calls below do not touch (styles, formulas, drawings, other parts) is
// kept as the template has it.
//
// A Workbook belongs to one thread at a time: even the const calls parse
// parts on first use and cache them.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::xlsx {

class Workbook {
public:
    static orlix::Expected<Workbook> OpenFile(const std::string& path);
    static orlix::Expected<Workbook> OpenBytes(std::string bytes);
    // A workbook without sheets; it can be saved once a sheet has been added.
    static Workbook NewEmpty();

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // In workbook order.
    std::vector<std::string> SheetNames() const;
    // Sheet names are matched without regard to case, as spreadsheet
    // programs match them; an exact match is preferred.
    bool HasSheet(std::string_view name) const;
    orlix::Status AddSheet(std::string_view name);
    orlix::Status RenameSheet(std::string_view from, std::string_view to);

    // Both keep the cell's style and replace its value or formula. The first
    // cell of a shared formula cannot be overwritten: the rest of its range
    // computes from it.
    orlix::Status SetText(std::string_view sheet, std::string_view a1ref, std::string_view text);
    orlix::Status SetNumber(std::string_view sheet, std::string_view a1ref, double value);

    // The text of a string cell or the stored value as written ("70.5");
    // none for an empty cell. Formulas of a changed workbook have no stored
    // value: readers compute them when the file is opened.
    std::optional<std::string> CellValue(std::string_view sheet, std::string_view a1ref) const;
    std::optional<std::string> CellFormula(std::string_view sheet, std::string_view a1ref) const;

    orlix::Status SaveFile(const std::string& path) const;
    orlix::Expected<std::string> SaveBytes() const;

private:
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Workbooks are held whole in memory: a file past kMaxFileBytes, or whose
// parts would inflate past their limits (a "zip bomb"), is refused while it
// is read. IsTooLarge tells that refusal from a damaged file.
inline constexpr size_t kMaxFileBytes = size_t{64} << 20;
bool IsTooLarge(const orlix::Error& error);

}  // namespace orlix::xlsx
