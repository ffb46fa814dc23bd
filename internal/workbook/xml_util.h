#pragma once
// pugixml helpers shared by the parts of a workbook. Elements are matched by
// their local name because some producers write every element with a prefix
// ("x:row"); new elements take the prefix of their neighbours for the same
// reason.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "internal/core/expected.h"

namespace orlix::xlsx::detail {

std::string_view LocalName(const char* qualified);
bool IsElement(pugi::xml_node node, std::string_view local);

pugi::xml_node FirstChild(pugi::xml_node parent, std::string_view local);

// The local name qualified with the prefix that `like` carries, if any.
std::string NameLike(pugi::xml_node like, std::string_view local);

// A child created in the parent's namespace, appended or put before `before`.
pugi::xml_node AppendChildLike(pugi::xml_node parent, std::string_view local);
pugi::xml_node InsertChildBefore(pugi::xml_node parent, std::string_view local, pugi::xml_node before);

// An attribute with a namespace prefix and the given local name ("r:id").
pugi::xml_attribute PrefixedAttribute(pugi::xml_node node, std::string_view local);

// The prefix bound to `uri` on the root element, declaring `fallback` when the
// document has none yet.
std::string PrefixForNamespace(pugi::xml_document& doc, std::string_view uri, std::string_view fallback);

orlix::Expected<std::unique_ptr<pugi::xml_document>> ParseXml(std::string_view bytes, std::string_view part);

// Written raw so that text content and the original layout stay untouched.
std::string SerializeXml(const pugi::xml_document& doc);

}  // namespace orlix::xlsx::detail
