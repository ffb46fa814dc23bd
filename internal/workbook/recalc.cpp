/*
 * Edits a package in three steps so that its formulas are computed again: the calculation chain
 * goes, the workbook asks for a full calculation, and the worksheets lose their cached results.
 * The steps work on the trees cached in Package and mark what they touch, so nothing reaches the
 * file until ToZip. The first failing step ends the sequence, and the edits made before it remain.
 */
#include "internal/workbook/recalc.h"


#include "internal/workbook/sheet_cells.h"
#include "internal/workbook/workbook_xml.h"
#include "internal/workbook/xml_util.h"

namespace orlix::xlsx::detail {

namespace {

orlix::Status RemoveCalculationChain(Package& package, std::string_view workbook_part) {
    auto relationships = ReadRelationships(package, workbook_part);
    if (!relationships) return std::move(relationships).error();
    // The list is a copy, so relationships can be removed while looping over it. Without a chain
    // the loop changes nothing.
    for (const Relationship& rel : *relationships) {
        if (!TypeIs(rel.type, "calcChain")) continue;
        std::string part = ResolveTarget(workbook_part, rel.target);
        package.Remove(part);
        if (auto removed = RemoveRelationship(package, workbook_part, rel.id); !removed) return removed;
        // The part, its relationship and its content type entry go together, so that no entry
        // names a part that is gone.
        if (auto removed = RemoveContentOverride(package, part); !removed) return removed;
    }
    return orlix::Ok();
}

// Elements the schema places before <calcPr>, among those a workbook may have.
constexpr std::string_view kBeforeCalcPr[] = {"sheets", "functionGroups",
                                                                   "externalReferences", "definedNames"};

orlix::Status SetFullCalcOnLoad(Package& package, std::string_view workbook_part) {
    auto doc = package.Xml(workbook_part);
    if (!doc) return std::move(doc).error();
    pugi::xml_node root = (*doc)->document_element();
    pugi::xml_node calc = FirstChild(root, "calcPr");
    if (!calc) {
        // Ends up as the last matching child in document order, so with both sheets and
        // definedNames present calcPr goes after definedNames.
        pugi::xml_node last_before;
        for (pugi::xml_node child : root.children())
            for (std::string_view name : kBeforeCalcPr)
                if (IsElement(child, name)) last_before = child;
        std::string name = NameLike(root, "calcPr");
        calc = last_before ? root.insert_child_after(name.c_str(), last_before) : root.append_child(name.c_str());
    }
    // An existing attribute is reused, since XML forbids two of the same name on one element.
    pugi::xml_attribute flag = calc.attribute("fullCalcOnLoad");
    (flag ? flag : calc.append_attribute("fullCalcOnLoad")).set_value("1");
    package.MarkChanged(workbook_part);
    return orlix::Ok();
}

orlix::Status DropCachedResultsEverywhere(Package& package, std::string_view workbook_part) {
    auto sheets = ListSheets(package, workbook_part);
    if (!sheets) return std::move(sheets).error();
    for (const SheetEntry& sheet : *sheets) {
        auto part = WorksheetPartOf(package, workbook_part, sheet);
        if (!part) continue;  // chart sheets hold no formulas
        auto doc = package.Xml(*part);
        if (!doc) return std::move(doc).error();
        // Sheets where nothing was dropped stay unmarked and keep their original bytes.
        if (DropCachedFormulaResults(**doc)) package.MarkChanged(*part);
    }
    return orlix::Ok();
}

}  // namespace

orlix::Status PrepareForRecalculation(Package& package, std::string_view workbook_part) {
    if (auto done = RemoveCalculationChain(package, workbook_part); !done) return done;
    if (auto done = SetFullCalcOnLoad(package, workbook_part); !done) return done;
    return DropCachedResultsEverywhere(package, workbook_part);
}

}  // namespace orlix::xlsx::detail
