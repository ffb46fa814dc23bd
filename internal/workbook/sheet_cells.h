#pragma once
// Cells of one worksheet part: finding them, creating them in order, writing
// values, and the formula bookkeeping that makes spreadsheets recompute.
#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/workbook/cell_ref.h"

namespace orlix::xlsx::detail {

// The <c> element of the reference, or a null node.
pugi::xml_node FindCell(const pugi::xml_document& sheet, CellRef ref);

// The <c> element of the reference, created when missing. Rows stay sorted
// by number and cells by column, as readers require.
pugi::xml_node CellForWriting(pugi::xml_document& sheet, CellRef ref);

// The first cell of a shared or array formula spanning several cells: its
// formula text is what the other cells of the range compute from.
bool HoldsSpanningFormula(pugi::xml_node cell);

// Both keep the cell's style ("s") and replace whatever it held before.
void WriteInlineText(pugi::xml_node cell, std::string_view text);
void WriteNumber(pugi::xml_node cell, double value);

// Text of a shared or inline string, otherwise the stored value as written.
std::optional<std::string> ReadCellValue(pugi::xml_node cell, const std::vector<std::string>& shared_strings);
std::optional<std::string> ReadCellFormula(pugi::xml_node cell);

// Removes the cached results of every formula so that readers which show
// cached values (rather than honouring the recalculation flag) compute them.
// Returns whether anything changed.
bool DropCachedFormulaResults(pugi::xml_document& sheet);

// The text of a string item (<si> or <is>): plain text or its rich-text runs.
std::string StringItemText(pugi::xml_node item);

}  // namespace orlix::xlsx::detail
