/*
 * Holds the fixed XML of a workbook package without sheets and returns it as (name, bytes) pairs,
 * the shape Package::FromParts takes. The parts refer to one another by name: the package
 * relationships lead to the workbook, and the workbook relationships lead to the styles. Renaming
 * a part therefore means changing the relationship target and the content type entry as well.
 */
#include "internal/workbook/empty_workbook.h"

namespace orlix::xlsx::detail {

namespace {

constexpr const char* kDeclaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// The default for "xml" is only the generic type, so a worksheet added later needs an Override of
// its own.
constexpr const char* kContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(</Types>)";

// Targets here are relative to the package root, so this one must spell the same path as
// kEmptyWorkbookPart.
constexpr const char* kPackageRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// The r prefix is declared for the r:id attributes by which sheet elements name their
// relationships. The flag on calcPr asks for a full calculation on load.
constexpr const char* kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView/></bookViews><sheets/><calcPr fullCalcOnLoad="1"/>)"
    R"(</workbook>)";

// Ids need to be unique only within one relationships part, so rId1 may appear here and in the
// package relationships. The target is relative to the xl folder.
constexpr const char* kWorkbookRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" )"
    R"(Target="styles.xml"/>)"
    R"(</Relationships>)";

// Readers insist on the default font, the two reserved fills, one border and
// the "Normal" cell style.
constexpr const char* kStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";

// The declaration must be the very first thing in an XML part, so nothing may go before it.
std::string WithDeclaration(const char* xml) { return std::string(kDeclaration) + xml; }

}  // namespace

std::vector<std::pair<std::string, std::string>> EmptyWorkbookParts() {
    return {
        {"[Content_Types].xml", WithDeclaration(kContentTypes)},
        {"_rels/.rels", WithDeclaration(kPackageRelationships)},
        {kEmptyWorkbookPart, WithDeclaration(kWorkbook)},
        {"xl/_rels/workbook.xml.rels", WithDeclaration(kWorkbookRelationships)},
        {"xl/styles.xml", WithDeclaration(kStyles)},
    };
}

}  // namespace orlix::xlsx::detail
