#pragma once
// The workbook part: its sheet list and the parts each sheet points to.
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/workbook/package.h"

namespace orlix::xlsx::detail {

// The main workbook part named by the package relationships.
orlix::Expected<std::string> FindWorkbookPart(const Package& package);

struct SheetEntry {
    pugi::xml_node node;  // the <sheet> element in the workbook part
    std::string name;
    std::string relationship_id;
};

orlix::Expected<std::vector<SheetEntry>> ListSheets(const Package& package, std::string_view workbook_part);

// Sheet names compare as the spreadsheet programs compare them: without
// regard to case. An exact match wins over a case-folded one.
std::optional<SheetEntry> FindSheet(const std::vector<SheetEntry>& sheets, std::string_view name);

// The worksheet part behind a sheet; an error for chart sheets and the like.
orlix::Expected<std::string> WorksheetPartOf(const Package& package, std::string_view workbook_part,
                                            const SheetEntry& sheet);

// The naming rules of the file format: 1 to 31 characters, none of : \ / ? * [ ],
// no apostrophe at either end, unique in the workbook.
orlix::Status CheckNewSheetName(const std::vector<SheetEntry>& sheets, std::string_view name,
                                std::string_view renamed_from = {});

// A new empty worksheet part wired into the workbook under `name`.
orlix::Status AppendWorksheet(Package& package, std::string_view workbook_part, std::string_view name);

}  // namespace orlix::xlsx::detail
