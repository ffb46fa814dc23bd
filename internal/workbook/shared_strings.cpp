/*
 * Reads the shared strings of a workbook into a vector whose positions are the indexes that cells
 * store. The table is found through the workbook's relationships, and without one the result is
 * empty.
 */
#include "internal/workbook/shared_strings.h"

#include "internal/workbook/sheet_cells.h"
#include "internal/workbook/xml_util.h"

namespace orlix::xlsx::detail {

orlix::Expected<std::vector<std::string>> ReadSharedStrings(const Package& package, std::string_view workbook_part) {
    std::vector<std::string> strings;
    auto relationships = ReadRelationships(package, workbook_part);
    if (!relationships) return std::move(relationships).error();
    for (const Relationship& rel : *relationships) {
        if (!TypeIs(rel.type, "sharedStrings")) continue;
        auto doc = package.Xml(ResolveTarget(workbook_part, rel.target));
        if (!doc) return std::move(doc).error();
        // Children other than si are skipped so that they do not shift the indexes.
        for (pugi::xml_node item : (*doc)->document_element().children())
            if (IsElement(item, "si")) strings.push_back(StringItemText(item));
    }
    return strings;
}

}  // namespace orlix::xlsx::detail
