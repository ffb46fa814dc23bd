#include "internal/workbook/xml_util.h"

#include <cstring>
#include <sstream>

namespace orlix::xlsx::detail {

std::string_view LocalName(const char* qualified) {
    const char* colon = std::strchr(qualified, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(qualified);
}

bool IsElement(pugi::xml_node node, std::string_view local) {
    return node.type() == pugi::node_element && LocalName(node.name()) == local;
}

pugi::xml_node FirstChild(pugi::xml_node parent, std::string_view local) {
    for (pugi::xml_node child : parent.children())
        if (IsElement(child, local)) return child;
    return {};
}

std::string NameLike(pugi::xml_node like, std::string_view local) {
    std::string_view name(like.name());
    size_t colon = name.find(':');
    std::string result(colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1));
    result += local;
    return result;
}

pugi::xml_node AppendChildLike(pugi::xml_node parent, std::string_view local) {
    return parent.append_child(NameLike(parent, local).c_str());
}

pugi::xml_node InsertChildBefore(pugi::xml_node parent, std::string_view local, pugi::xml_node before) {
    return parent.insert_child_before(NameLike(parent, local).c_str(), before);
}

pugi::xml_attribute PrefixedAttribute(pugi::xml_node node, std::string_view local) {
    for (pugi::xml_attribute attr : node.attributes()) {
        std::string_view name(attr.name());
        if (name.find(':') != std::string_view::npos && LocalName(attr.name()) == local) return attr;
    }
    return {};
}

std::string PrefixForNamespace(pugi::xml_document& doc, std::string_view uri, std::string_view fallback) {
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_attribute attr : root.attributes()) {
        std::string_view name(attr.name());
        if (name.starts_with("xmlns:") && uri == attr.value()) return std::string(name.substr(6));
    }
    std::string declaration = "xmlns:" + std::string(fallback);
    root.append_attribute(declaration.c_str()).set_value(std::string(uri).c_str());
    return std::string(fallback);
}

orlix::Expected<std::unique_ptr<pugi::xml_document>> ParseXml(std::string_view bytes, std::string_view part) {
    auto doc = std::make_unique<pugi::xml_document>();
    // Whitespace-only text is kept: it matters inside <t xml:space="preserve">.
    unsigned options = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;
    pugi::xml_parse_result parsed = doc->load_buffer(bytes.data(), bytes.size(), options);
    if (!parsed)
        return orlix::Error("XML inválido em " + std::string(part) + ": " + parsed.description());
    return doc;
}

std::string SerializeXml(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

}  // namespace orlix::xlsx::detail
