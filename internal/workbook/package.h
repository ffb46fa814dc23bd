#pragma once
// The parts of an open workbook package. XML parts are parsed on first use and
// written back only when changed, so untouched parts keep their exact bytes.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"

namespace orlix::xlsx::detail {

inline constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
inline constexpr std::string_view kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

class Package {
public:
    static orlix::Expected<Package> FromZip(std::string_view bytes);
    // Parts given as (name, bytes), kept in that order.
    static Package FromParts(std::vector<std::pair<std::string, std::string>> parts);

    bool Has(std::string_view name) const;
    // The parsed part, cached; the pointer stays valid while the part exists.
    orlix::Expected<pugi::xml_document*> Xml(std::string_view name) const;
    void MarkChanged(std::string_view name);
    void Add(std::string name, std::string bytes);
    void Remove(std::string_view name);

    orlix::Expected<std::string> ToZip() const;

private:
    struct Part {
        std::string name;
        std::string bytes;
        mutable std::unique_ptr<pugi::xml_document> doc;
        bool changed = false;
    };
    const Part* Find(std::string_view name) const;
    Part* Find(std::string_view name);

    std::vector<Part> parts_;
};

struct Relationship {
    std::string id;
    std::string type;
    std::string target;  // as written, relative to the source part's folder
};

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" (the package) -> "_rels/.rels".
std::string RelationshipsPartOf(std::string_view source_part);

// The part a relationship target names, seen from the source part.
std::string ResolveTarget(std::string_view source_part, std::string_view target);

// The relationships of a part; none when it has no relationships part.
orlix::Expected<std::vector<Relationship>> ReadRelationships(const Package& package, std::string_view source_part);

// A new relationship with an unused id, which is returned.
orlix::Expected<std::string> AddRelationship(Package& package, std::string_view source_part,
                                             std::string_view type, std::string_view target);
orlix::Status RemoveRelationship(Package& package, std::string_view source_part, std::string_view id);

// Whether a relationship type is the given kind ("worksheet", "calcChain"),
// whatever the schema flavour of its URI.
bool TypeIs(std::string_view type, std::string_view kind);

orlix::Status AddContentOverride(Package& package, std::string_view part, std::string_view content_type);
orlix::Status RemoveContentOverride(Package& package, std::string_view part);

}  // namespace orlix::xlsx::detail
