/*
 * Keeps a workbook package in memory as an ordered list of named parts and maintains the
 * relationships and content types that tie them together. Bytes enter through FromZip or
 * FromParts, Xml parses a part on demand, and ToZip writes everything back. Whoever edits a parsed
 * tree must call MarkChanged, or ToZip writes the old bytes. The relationship functions find the
 * .rels part from the name of the source part and edit it through the same cached trees.
 */
#include "internal/workbook/package.h"

#include "internal/workbook/xml_util.h"
#include "internal/workbook/zip_io.h"

namespace orlix::xlsx::detail {

orlix::Expected<Package> Package::FromZip(std::string_view bytes) {
    auto entries = ReadZip(bytes);
    if (!entries) return std::move(entries).error();
    std::vector<std::pair<std::string, std::string>> parts;
    for (ZipEntry& entry : *entries) parts.emplace_back(std::move(entry.name), std::move(entry.data));
    return FromParts(std::move(parts));
}

Package Package::FromParts(std::vector<std::pair<std::string, std::string>> parts) {
    Package package;
    // Since Add replaces a part of the same name, the last of any duplicates wins.
    for (auto& [name, bytes] : parts) package.Add(std::move(name), std::move(bytes));
    return package;
}

// Names are compared exactly, including case. The pointer refers into parts_, so Add and Remove
// can invalidate it.
const Package::Part* Package::Find(std::string_view name) const {
    for (const Part& part : parts_)
        if (part.name == name) return &part;
    return nullptr;
}

Package::Part* Package::Find(std::string_view name) {
    // Casting const away is allowed because this overload runs only on a non-const Package.
    return const_cast<Part*>(static_cast<const Package*>(this)->Find(name));
}

bool Package::Has(std::string_view name) const { return Find(name) != nullptr; }

orlix::Expected<pugi::xml_document*> Package::Xml(std::string_view name) const {
    const Part* part = Find(name);
    if (!part) return orlix::Error("parte ausente no arquivo xlsx: " + std::string(name));
    // The tree is stored even though the method is const, since doc is mutable. It lives on the
    // heap, so its address survives when parts_ grows and moves its elements.
    if (!part->doc) {
        auto doc = ParseXml(part->bytes, name);
        if (!doc) return std::move(doc).error();
        part->doc = std::move(*doc);
    }
    return part->doc.get();
}

// An unknown name is ignored. The mark has an effect only once the part has been parsed, because
// ToZip serialises the tree and not the bytes.
void Package::MarkChanged(std::string_view name) {
    if (Part* part = Find(name)) part->changed = true;
}

void Package::Add(std::string name, std::string bytes) {
    // Removing first keeps names unique and also discards the old tree and its changed mark. The
    // replacement goes to the end of the list.
    Remove(name);
    parts_.push_back(Part{std::move(name), std::move(bytes), nullptr, false});
}

void Package::Remove(std::string_view name) {
    std::erase_if(parts_, [&](const Part& part) { return part.name == name; });
}

orlix::Expected<std::string> Package::ToZip() const {
    // Changed parts are serialised into `written`, which outlives WriteZip:
    // libzip reads the entry buffers only when the archive is closed.
    std::vector<std::string> written;
    // The views in entries point into these strings, and a reallocation would move short strings
    // and leave their views dangling. Each part adds at most one string, so this capacity is
    // enough.
    written.reserve(parts_.size());
    std::vector<ZipEntryView> entries;
    for (const Part& part : parts_) {
        std::string_view data = part.bytes;
        if (part.changed && part.doc) data = written.emplace_back(SerializeXml(*part.doc));
        entries.push_back({part.name, data});
    }
    return WriteZip(entries);
}

std::string RelationshipsPartOf(std::string_view source_part) {
    size_t slash = source_part.rfind('/');
    // The folder keeps its trailing slash so that it can be joined directly; a name without a
    // slash lies at the package root.
    std::string_view folder = slash == std::string_view::npos ? "" : source_part.substr(0, slash + 1);
    std::string_view file = slash == std::string_view::npos ? source_part : source_part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

namespace {

// Drops "." and empty segments and applies "..", giving a part name.
std::string NormalisePartPath(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment == "..") {
            // A ".." at the root has nothing to remove and is ignored, so the result never climbs
            // out of the package.
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    std::string normalised;
    for (std::string_view segment : segments) {
        if (!normalised.empty()) normalised += '/';
        normalised += segment;
    }
    return normalised;
}

}  // namespace

std::string ResolveTarget(std::string_view source_part, std::string_view target) {
    // A leading slash means the package root, whatever the source part: "/xl/styles.xml" gives
    // "xl/styles.xml". Otherwise "styles.xml" seen from "xl/workbook.xml" gives the same name.
    if (target.starts_with('/')) return NormalisePartPath(target);
    size_t slash = source_part.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? "" : source_part.substr(0, slash + 1);
    return NormalisePartPath(std::string(folder) + std::string(target));
}

orlix::Expected<std::vector<Relationship>> ReadRelationships(const Package& package, std::string_view source_part) {
    std::vector<Relationship> relationships;
    std::string rels = RelationshipsPartOf(source_part);
    if (!package.Has(rels)) return relationships;
    auto doc = package.Xml(rels);
    if (!doc) return std::move(doc).error();
    for (pugi::xml_node node : (*doc)->document_element().children()) {
        if (!IsElement(node, "Relationship")) continue;
        // A missing attribute yields an empty string, not an error. The values are copied, so the
        // list stays usable while the tree is edited.
        relationships.push_back({node.attribute("Id").value(), node.attribute("Type").value(),
                                 node.attribute("Target").value()});
    }
    return relationships;
}

namespace {

constexpr std::string_view kEmptyRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";

std::string UnusedRelationshipId(const std::vector<Relationship>& existing) {
    // Starting after the count usually hits a free id at once. With rId1 and rId3 present it tries
    // rId3, finds it taken and returns rId4. The loop ends because a finite list cannot hold every
    // number.
    for (size_t n = existing.size() + 1;; ++n) {
        std::string id = "rId" + std::to_string(n);
        bool taken = false;
        for (const Relationship& rel : existing) taken = taken || rel.id == id;
        if (!taken) return id;
    }
}

}  // namespace

orlix::Expected<std::string> AddRelationship(Package& package, std::string_view source_part,
                                             std::string_view type, std::string_view target) {
    auto existing = ReadRelationships(package, source_part);
    if (!existing) return std::move(existing).error();
    std::string rels = RelationshipsPartOf(source_part);
    // A part without relationships has no .rels part yet, so an empty one is created before Xml
    // looks for it.
    if (!package.Has(rels)) package.Add(rels, std::string(kEmptyRelationships));
    auto doc = package.Xml(rels);
    if (!doc) return std::move(doc).error();

    std::string id = UnusedRelationshipId(*existing);
    pugi::xml_node node = AppendChildLike((*doc)->document_element(), "Relationship");
    node.append_attribute("Id").set_value(id.c_str());
    // A string_view need not end in a null character, so it is copied into a string first; pugixml
    // then makes its own copy.
    node.append_attribute("Type").set_value(std::string(type).c_str());
    node.append_attribute("Target").set_value(std::string(target).c_str());
    package.MarkChanged(rels);
    return id;
}

// A missing .rels part is an error here, unlike in ReadRelationships, whereas an unknown id
// succeeds and leaves the part unmarked.
orlix::Status RemoveRelationship(Package& package, std::string_view source_part, std::string_view id) {
    std::string rels = RelationshipsPartOf(source_part);
    auto doc = package.Xml(rels);
    if (!doc) return std::move(doc).error();
    pugi::xml_node root = (*doc)->document_element();
    for (pugi::xml_node node : root.children()) {
        if (IsElement(node, "Relationship") && id == node.attribute("Id").value()) {
            root.remove_child(node);
            package.MarkChanged(rels);
            // The loop must stop here, because the iterator would have to advance from the node
            // just removed.
            break;
        }
    }
    return orlix::Ok();
}

bool TypeIs(std::string_view type, std::string_view kind) {
    // The slash must come right before the kind, so a longer last segment that merely ends in the
    // same letters does not match. The strict size test keeps the index from wrapping below zero.
    return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

orlix::Status AddContentOverride(Package& package, std::string_view part, std::string_view content_type) {
    auto doc = package.Xml(kContentTypesPart);
    if (!doc) return std::move(doc).error();
    // Content types name parts from the root with a leading slash, while Package stores names
    // without it.
    std::string part_name = "/" + std::string(part);
    pugi::xml_node node = AppendChildLike((*doc)->document_element(), "Override");
    node.append_attribute("PartName").set_value(part_name.c_str());
    node.append_attribute("ContentType").set_value(std::string(content_type).c_str());
    package.MarkChanged(kContentTypesPart);
    return orlix::Ok();
}

// A part that has no override counts as success, but a missing content types part is an error.
orlix::Status RemoveContentOverride(Package& package, std::string_view part) {
    auto doc = package.Xml(kContentTypesPart);
    if (!doc) return std::move(doc).error();
    pugi::xml_node root = (*doc)->document_element();
    std::string part_name = "/" + std::string(part);
    for (pugi::xml_node node : root.children()) {
        if (IsElement(node, "Override") && part_name == node.attribute("PartName").value()) {
            root.remove_child(node);
            package.MarkChanged(kContentTypesPart);
            break;
        }
    }
    return orlix::Ok();
}

}  // namespace orlix::xlsx::detail
