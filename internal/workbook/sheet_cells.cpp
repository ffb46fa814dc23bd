/*
 * Reads and writes the cells of one worksheet's XML tree. Reading goes through FindCell, which
 * works out implied positions without touching the tree, and then ReadCellValue or
 * ReadCellFormula. Writing goes through CellForWriting, which makes positions explicit, finds or
 * creates the row and cell in sorted order and widens the recorded used range; WriteInlineText or
 * WriteNumber then replaces the content of the cell it returns. No state is kept between calls:
 * what one step leaves for the next is in the XML nodes themselves.
 */
#include "internal/workbook/sheet_cells.h"

#include <algorithm>
#include <charconv>

#include "internal/workbook/xml_util.h"
#include "internal/workbook/xstring.h"

namespace orlix::xlsx::detail {

namespace {

// Rows and cells may leave out "r"; they then follow their predecessor.
uint32_t RowNumber(pugi::xml_node row, uint32_t previous) {
    // A missing "r" reads as 0, which is no valid row number, so 0 doubles as the sign to count
    // on. With previous = 3, a row without "r" becomes row 4.
    uint32_t number = row.attribute("r").as_uint();
    return number > 0 ? number : previous + 1;
}

// Only the column part of the reference is used; the row comes from the enclosing row element.
// After a cell in column 2, a cell without a usable reference is taken as column 3.
uint32_t ColumnNumber(pugi::xml_node cell, uint32_t previous) {
    auto ref = ParseCellRef(cell.attribute("r").value());
    return ref ? ref->column : previous + 1;
}

pugi::xml_node SheetData(const pugi::xml_document& sheet) {
    return FirstChild(sheet.document_element(), "sheetData");
}

// Elements the schema places before <sheetData>, in order.
constexpr std::string_view kBeforeSheetData[] = {"sheetPr", "dimension", "sheetViews",
                                                                      "sheetFormatPr", "cols"};

// Finds <sheetData> or creates it where the schema wants it. The element order is fixed, so a new
// one cannot simply be appended at the end.
pugi::xml_node EnsureSheetData(pugi::xml_document& sheet) {
    pugi::xml_node root = sheet.document_element();
    if (pugi::xml_node data = SheetData(sheet)) return data;
    pugi::xml_node last_before;
    // Runs through all children so that the last match in document order wins. With sheetPr,
    // dimension and cols present, the new element goes after cols; with none of the listed
    // elements it becomes the first child.
    for (pugi::xml_node child : root.children())
        for (std::string_view name : kBeforeSheetData)
            if (IsElement(child, name)) last_before = child;
    std::string name = NameLike(root, "sheetData");
    return last_before ? root.insert_child_after(name.c_str(), last_before) : root.prepend_child(name.c_str());
}

// Writes the implied "r" of every row and cell so that inserting by number
// cannot shift the position of the ones that relied on their predecessor.
void MakeReferencesExplicit(pugi::xml_node data) {
    uint32_t row_number = 0;
    for (pugi::xml_node row : data.children()) {
        if (!IsElement(row, "row")) continue;
        // The counter moves on for rows with an explicit number too, because a following row
        // without "r" counts from the last row seen, not from the last implied one.
        row_number = RowNumber(row, row_number);
        if (!row.attribute("r")) row.append_attribute("r").set_value(row_number);
        uint32_t column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!IsElement(cell, "c")) continue;
            column = ColumnNumber(cell, column);
            if (!cell.attribute("r"))
                cell.prepend_attribute("r").set_value(FormatCellRef({column, row_number}).c_str());
        }
    }
}

// Relies on MakeReferencesExplicit having run, since it reads "r" directly and does not count
// implied rows. With rows 1 and 5 present, asking for 3 stops at 5 and inserts before it; asking
// for 9 falls through the loop and appends.
pugi::xml_node RowForWriting(pugi::xml_node data, uint32_t number) {
    for (pugi::xml_node row : data.children()) {
        if (!IsElement(row, "row")) continue;
        uint32_t existing = row.attribute("r").as_uint();
        if (existing == number) return row;
        if (existing > number) {
            pugi::xml_node created = InsertChildBefore(data, "row", row);
            created.append_attribute("r").set_value(number);
            return created;
        }
    }
    pugi::xml_node created = AppendChildLike(data, "row");
    created.append_attribute("r").set_value(number);
    return created;
}

// Does for columns what RowForWriting does for rows: an existing cell is returned as it is,
// otherwise a new one goes before the first cell further right. With A2 and D2 present, C2 is
// inserted before D2.
pugi::xml_node CellInRow(pugi::xml_node row, CellRef ref) {
    std::string name = FormatCellRef(ref);
    pugi::xml_node before;
    for (pugi::xml_node cell : row.children()) {
        if (!IsElement(cell, "c")) continue;
        uint32_t column = ColumnNumber(cell, 0);
        if (column == ref.column) return cell;
        if (column > ref.column) {
            before = cell;
            break;
        }
    }
    pugi::xml_node created = before ? InsertChildBefore(row, "c", before) : AppendChildLike(row, "c");
    created.append_attribute("r").set_value(name.c_str());
    // "spans" is only a hint about the row's extent; a stale one misleads readers.
    row.remove_attribute("spans");
    return created;
}

struct Range {
    CellRef first, last;
};

// A single reference counts as a range of one cell: "B2" gives first and last both B2. If either
// corner fails to parse, the whole range is rejected.
std::optional<Range> ParseRange(std::string_view text) {
    size_t colon = text.find(':');
    auto first = ParseCellRef(text.substr(0, colon));
    auto last = colon == std::string_view::npos ? first : ParseCellRef(text.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    return Range{*first, *last};
}

// Must be asked after the target cell exists in the tree: a count of one then means that the sheet
// had no other cell. It walks the whole sheet to find out.
bool IsOnlyCell(pugi::xml_node data, pugi::xml_node cell) {
    int cells = 0;
    for (pugi::xml_node row : data.children())
        for (pugi::xml_node c : row.children()) cells += IsElement(c, "c") ? 1 : 0;
    return cells == 1 && cell;
}

// Keeps the <dimension> (the used range that readers trust) covering the cell.
void ExtendDimension(pugi::xml_document& sheet, pugi::xml_node data, pugi::xml_node cell, CellRef ref) {
    pugi::xml_node dimension = FirstChild(sheet.document_element(), "dimension");
    if (!dimension) return;
    pugi::xml_attribute attr = dimension.attribute("ref");
    auto range = ParseRange(attr.value());
    // The old range is dropped when it is unreadable or when this is the sheet's only cell. A new
    // sheet says "A1" without having such a cell, so a first write to C5 must give "C5" and not
    // "A1:C5".
    if (!range || IsOnlyCell(data, cell)) range = Range{ref, ref};
    // Each bound grows on its own: "A1:B2" extended by D1 keeps A1 as its first corner and gets D2
    // as its last.
    range->first = {std::min(range->first.column, ref.column), std::min(range->first.row, ref.row)};
    range->last = {std::max(range->last.column, ref.column), std::max(range->last.row, ref.row)};
    std::string text = FormatCellRef(range->first);
    if (!(range->first == range->last)) text += ":" + FormatCellRef(range->last);
    (attr ? attr : dimension.append_attribute("ref")).set_value(text.c_str());
}

// Empties the cell but keeps its position and style.
void ClearContent(pugi::xml_node cell) {
    while (pugi::xml_node child = cell.first_child()) cell.remove_child(child);
    // "t" types the old value; "cm" and "vm" attach metadata to it.
    for (const char* attr : {"t", "cm", "vm"}) cell.remove_attribute(attr);
}

// XML readers may trim white space at the ends of a text unless xml:space says otherwise. Only the
// two ends matter, so " a" needs the attribute and "a b" does not.
bool NeedsPreservedSpace(std::string_view text) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return !text.empty() && (is_space(text.front()) || is_space(text.back()));
}

}  // namespace

pugi::xml_node FindCell(const pugi::xml_document& sheet, CellRef ref) {
    uint32_t row_number = 0;
    for (pugi::xml_node row : SheetData(sheet).children()) {
        if (!IsElement(row, "row")) continue;
        // Rows are numbered before the filter below, because a skipped row can still fix the
        // number of a later one that has no "r".
        row_number = RowNumber(row, row_number);
        if (row_number != ref.row) continue;
        uint32_t column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!IsElement(cell, "c")) continue;
            column = ColumnNumber(cell, column);
            if (column == ref.column) return cell;
        }
    }
    return {};
}

pugi::xml_node CellForWriting(pugi::xml_document& sheet, CellRef ref) {
    pugi::xml_node data = EnsureSheetData(sheet);
    // Has to come before the row lookup: a row inserted ahead of one without "r" would otherwise
    // push that row, and its cells, to another number.
    MakeReferencesExplicit(data);
    pugi::xml_node cell = CellInRow(RowForWriting(data, ref.row), ref);
    // Runs last because it counts cells and expects the new one to be among them.
    ExtendDimension(sheet, data, cell, ref);
    return cell;
}

// True only for a shared or array formula whose "ref" covers more than one cell: "B2:B9"
// qualifies, "B2" or "B2:B2" does not, since no other cell depends on it. Workbook's SetCell asks
// this before it overwrites anything.
bool HoldsSpanningFormula(pugi::xml_node cell) {
    pugi::xml_node formula = FirstChild(cell, "f");
    std::string_view kind = formula.attribute("t").value();
    if (kind != "shared" && kind != "array") return false;
    auto range = ParseRange(formula.attribute("ref").value());
    return range && !(range->first == range->last);
}

// ClearContent removes all children, so a formula goes along with the old value. The text then
// sits in the cell itself as <is><t>, which is what the "inlineStr" type announces.
void WriteInlineText(pugi::xml_node cell, std::string_view text) {
    ClearContent(cell);
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t = AppendChildLike(AppendChildLike(cell, "is"), "t");
    if (NeedsPreservedSpace(text)) t.append_attribute("xml:space").set_value("preserve");
    t.text().set(EscapeCellText(text).c_str());
}

// No "t" is written because a cell without one is numeric. The value must be finite; SetNumber
// checks that before it gets here.
void WriteNumber(pugi::xml_node cell, double value) {
    ClearContent(cell);
    // The longest shortest-form double takes 24 characters, as in -1.7976931348623157e+308, so 32
    // are enough. to_chars adds no terminator, hence the string built up to result.ptr.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);  // shortest exact form
    AppendChildLike(cell, "v").text().set(std::string(buffer, result.ptr).c_str());
}

// Joins the plain text and the text of each rich-text run in document order. Other children, such
// as phonetic hints, add nothing. Escapes are undone once, on the joined text.
std::string StringItemText(pugi::xml_node item) {
    std::string text;
    for (pugi::xml_node child : item.children()) {
        if (IsElement(child, "t")) text += child.text().get();
        if (IsElement(child, "r")) text += FirstChild(child, "t").text().get();
    }
    return UnescapeCellText(text);
}

std::optional<std::string> ReadCellValue(pugi::xml_node cell, const std::vector<std::string>& shared_strings) {
    if (!cell) return std::nullopt;
    std::string_view type = cell.attribute("t").value();
    if (type == "inlineStr") return StringItemText(FirstChild(cell, "is"));
    pugi::xml_node v = FirstChild(cell, "v");
    if (!v) return std::nullopt;
    if (type != "s") return std::string(v.text().get());
    // The table size is the fallback for a <v> without text. It is one past the last index, so the
    // check below turns it into "no value" instead of picking entry 0.
    size_t index = v.text().as_ullong(shared_strings.size());
    if (index >= shared_strings.size()) return std::nullopt;
    return shared_strings[index];
}

// A formula element without text gives an empty string, not nullopt. Cells that share another
// cell's formula can look like that, so callers can still tell them from cells without a formula.
std::optional<std::string> ReadCellFormula(pugi::xml_node cell) {
    pugi::xml_node formula = FirstChild(cell, "f");
    if (!formula) return std::nullopt;
    return std::string(formula.text().get());
}

bool DropCachedFormulaResults(pugi::xml_document& sheet) {
    bool changed = false;
    for (pugi::xml_node row : SheetData(sheet).children()) {
        for (pugi::xml_node cell : row.children()) {
            // Cells without a formula are passed over: their <v> is input that nothing could
            // recompute.
            if (!IsElement(cell, "c") || !FirstChild(cell, "f")) continue;
            while (pugi::xml_node v = FirstChild(cell, "v")) cell.remove_child(v), changed = true;
            // "t" described the result just removed. The call stands on the left of || so that it
            // still runs when changed is already true.
            changed = cell.remove_attribute("t") || changed;
        }
    }
    return changed;
}

}  // namespace orlix::xlsx::detail
