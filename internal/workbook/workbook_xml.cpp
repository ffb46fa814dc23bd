/*
 * Connects sheet names to worksheet parts through the workbook part's <sheets> list and its
 * relationships. Lookup goes from FindWorkbookPart to ListSheets, FindSheet and WorksheetPartOf,
 * each using the result of the one before. Adding a sheet runs the same links the other way:
 * AppendWorksheet creates the part, registers its content type and relationship, and lists it
 * last. The entries carry live XML nodes, so they are valid only as long as the package keeps the
 * parsed workbook part.
 */
#include "internal/workbook/workbook_xml.h"

#include <algorithm>

#include "internal/workbook/xml_util.h"
#include "internal/core/ascii.h"

namespace orlix::xlsx::detail {

namespace {

constexpr std::string_view kWorksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kWorksheetContentType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// The smallest sheet the cell functions can work on. Its "A1" dimension is a placeholder that the
// first written cell replaces.
constexpr std::string_view kEmptyWorksheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetData/></worksheet>)";
constexpr size_t kMaxSheetNameLength = 31;

// Counts the bytes that start a character; continuation bytes have the bit pattern 10xxxxxx and
// are skipped. "ação" has 6 bytes but counts as 4, so accented names are not cut short by the
// length limit.
size_t CountCharacters(std::string_view utf8) {
    return static_cast<size_t>(std::ranges::count_if(utf8, [](char c) { return (c & 0xC0) != 0x80; }));
}

orlix::Error InvalidSheetName(std::string_view name) {
    return orlix::Error("nome de planilha inválido: \"" + std::string(name) + "\"");
}

orlix::Expected<pugi::xml_node> SheetsElement(const Package& package, std::string_view workbook_part) {
    auto doc = package.Xml(workbook_part);
    if (!doc) return std::move(doc).error();
    pugi::xml_node sheets = FirstChild((*doc)->document_element(), "sheets");
    if (!sheets) return orlix::Error("arquivo xlsx inválido: " + std::string(workbook_part) + " sem lista de planilhas");
    return sheets;
}

// Takes the lowest free number: with sheet1.xml and sheet3.xml present the result is sheet2.xml.
// The number has no tie to the sheet's id or position.
std::string UnusedWorksheetPart(const Package& package, std::string_view folder) {
    for (int n = 1;; ++n) {
        std::string name = std::string(folder) + "worksheets/sheet" + std::to_string(n) + ".xml";
        if (!package.Has(name)) return name;
    }
}

// One past the highest id in use, so ids 1 and 4 give 5 and gaps are not refilled. An empty list
// gives 1.
unsigned NextSheetId(const std::vector<SheetEntry>& sheets) {
    unsigned highest = 0;
    for (const SheetEntry& sheet : sheets) highest = std::max(highest, sheet.node.attribute("sheetId").as_uint());
    return highest + 1;
}

}  // namespace

orlix::Expected<std::string> FindWorkbookPart(const Package& package) {
    auto relationships = ReadRelationships(package, "");
    if (!relationships) return std::move(relationships).error();
    // The first relationship of the office document type decides; any later one is ignored.
    for (const Relationship& rel : *relationships)
        if (TypeIs(rel.type, "officeDocument")) return ResolveTarget("", rel.target);
    return orlix::Error("arquivo xlsx inválido: pasta de trabalho não encontrada no pacote");
}

orlix::Expected<std::vector<SheetEntry>> ListSheets(const Package& package, std::string_view workbook_part) {
    auto sheets = SheetsElement(package, workbook_part);
    if (!sheets) return std::move(sheets).error();
    std::vector<SheetEntry> entries;
    for (pugi::xml_node node : sheets->children()) {
        if (!IsElement(node, "sheet")) continue;
        // The id attribute belongs to the relationships namespace, whose prefix can differ between
        // files, so it is not looked up under a fixed "r:id".
        entries.push_back({node, node.attribute("name").value(), PrefixedAttribute(node, "id").value()});
    }
    return entries;
}

// Two full passes, so that an exact match further down beats an earlier one that differs in case.
// With "Data" and "DATA" in the list, "DATA" finds the second and "data" the first.
std::optional<SheetEntry> FindSheet(const std::vector<SheetEntry>& sheets, std::string_view name) {
    for (const SheetEntry& sheet : sheets)
        if (sheet.name == name) return sheet;
    for (const SheetEntry& sheet : sheets)
        if (core::EqualsIgnoringAsciiCase(sheet.name, name)) return sheet;
    return std::nullopt;
}

orlix::Expected<std::string> WorksheetPartOf(const Package& package, std::string_view workbook_part,
                                            const SheetEntry& sheet) {
    auto relationships = ReadRelationships(package, workbook_part);
    if (!relationships) return std::move(relationships).error();
    for (const Relationship& rel : *relationships) {
        if (rel.id != sheet.relationship_id) continue;
        // Chart sheets stand in the same <sheets> list and differ only in the type of their
        // relationship, so this is where they are turned away.
        if (!TypeIs(rel.type, "worksheet"))
            return orlix::Error("a planilha \"" + sheet.name + "\" não é uma planilha de células");
        // Relationship targets are relative to the part that owns them, here the workbook part.
        return ResolveTarget(workbook_part, rel.target);
    }
    return orlix::Error("arquivo xlsx inválido: planilha \"" + sheet.name + "\" sem parte associada");
}

// Format rules come first, then uniqueness without regard to case. renamed_from must be the stored
// spelling of the sheet being renamed; left empty, as when a sheet is added, no entry is exempt.
orlix::Status CheckNewSheetName(const std::vector<SheetEntry>& sheets, std::string_view name,
                                std::string_view renamed_from) {
    size_t length = CountCharacters(name);
    bool forbidden = name.find_first_of(":\\/?*[]") != std::string_view::npos;
    bool apostrophe_at_end = !name.empty() && (name.front() == '\'' || name.back() == '\'');
    if (length == 0 || length > kMaxSheetNameLength || forbidden || apostrophe_at_end) return InvalidSheetName(name);
    for (const SheetEntry& sheet : sheets) {
        bool is_renamed_sheet = !renamed_from.empty() && sheet.name == renamed_from;
        if (!is_renamed_sheet && core::EqualsIgnoringAsciiCase(sheet.name, name))
            return orlix::Error("já existe uma planilha com o nome \"" + std::string(name) + "\"");
    }
    return orlix::Ok();
}

// The caller must have passed the name through CheckNewSheetName. The sheet list and its element
// are fetched first, so an unreadable workbook part is reported before anything is added to the
// package.
orlix::Status AppendWorksheet(Package& package, std::string_view workbook_part, std::string_view name) {
    auto sheets = ListSheets(package, workbook_part);
    if (!sheets) return std::move(sheets).error();
    auto sheets_element = SheetsElement(package, workbook_part);
    if (!sheets_element) return std::move(sheets_element).error();

    size_t slash = workbook_part.rfind('/');
    // For "xl/workbook.xml" the folder is "xl/", the new part "xl/worksheets/sheet1.xml" and the
    // target, with the folder cut off again, "worksheets/sheet1.xml".
    std::string_view folder = slash == std::string_view::npos ? "" : workbook_part.substr(0, slash + 1);
    std::string part = UnusedWorksheetPart(package, folder);
    package.Add(part, std::string(kEmptyWorksheet));
    if (auto added = AddContentOverride(package, part, kWorksheetContentType); !added) return added;
    std::string target = part.substr(folder.size());
    // The relationship has to exist before the <sheet> element, which refers to it by the id
    // returned here.
    auto id = AddRelationship(package, workbook_part, kWorksheetType, target);
    if (!id) return std::move(id).error();

    auto doc = package.Xml(workbook_part);
    if (!doc) return std::move(doc).error();
    std::string r_prefix = PrefixForNamespace(**doc, kRelationshipsNs, "r");
    // Document order is the order of the sheets, so the new one comes last.
    pugi::xml_node sheet = AppendChildLike(*sheets_element, "sheet");
    sheet.append_attribute("name").set_value(std::string(name).c_str());
    sheet.append_attribute("sheetId").set_value(NextSheetId(*sheets));
    sheet.append_attribute((r_prefix + ":id").c_str()).set_value(id->c_str());
    package.MarkChanged(workbook_part);
    return orlix::Ok();
}

}  // namespace orlix::xlsx::detail
