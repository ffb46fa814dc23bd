#pragma once
// Builds the node tree from the lexed items: control structures, pipelines,
// function binding and variable scopes. Escaping is decided afterwards.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/web/engine/ast.h"
#include "internal/web/engine/function.h"
#include "internal/web/engine/lexer.h"

namespace orlix::tmpl {

struct ParsedTree {
    NodeList root;
    int slotCount = 1;  // slot 0 holds $, the root data
    // {{define}} and {{block}} bodies by name; defining a name twice in one
    // file is refused.
    std::map<std::string, DefinedTemplate> defines;
};

orlix::Expected<ParsedTree> ParseItems(std::string_view name, std::vector<Item> items, const FuncMap& funcs);

}  // namespace orlix::tmpl
