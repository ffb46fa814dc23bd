#include "internal/web/engine/template.h"

#include <exception>

#include "internal/web/engine/ast.h"
#include "internal/web/engine/escape_analysis.h"
#include "internal/web/engine/executor.h"
#include "internal/web/engine/lexer.h"
#include "internal/web/engine/parser.h"

namespace orlix::tmpl {

struct Template::Compiled {
    std::string name;
    NodeList root;
    int slotCount = 1;
    size_t textBytes = 0;  // size of the literal text, a floor for the output size
};

namespace {

size_t CountTextBytes(const NodeList& nodes) {
    size_t total = 0;
    for (const Node& node : nodes) {
        total += node.text.size();
        for (const IfBranch& branch : node.branches) total += CountTextBytes(branch.body);
        total += CountTextBytes(node.body) + CountTextBytes(node.elseBody);
    }
    return total;
}

}  // namespace

Template::Template() : compiled_(std::make_shared<const Compiled>()) {}

Template::Template(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

orlix::Expected<Template> Template::Parse(std::string_view name, std::string_view text, const FuncMap& funcs) {
    try {
        auto items = Lex(name, text);
        if (!items) return items.error();
        auto tree = ParseItems(name, std::move(*items), funcs);
        if (!tree) return tree.error();
        if (auto st = AnalyzeEscaping(name, tree->root); !st) return st.error();
        auto compiled = std::make_shared<Compiled>();
        compiled->name = std::string(name);
        compiled->textBytes = CountTextBytes(tree->root);
        compiled->root = std::move(tree->root);
        compiled->slotCount = tree->slotCount;
        return Template(std::move(compiled));
    } catch (const std::exception& e) {
        return orlix::Error(std::string(name) + ": " + e.what());
    }
}

orlix::Status Template::Execute(const Value& data, std::string& out) const {
    try {
        out.reserve(out.size() + compiled_->textBytes);
        return ExecuteTree(compiled_->name, compiled_->root, compiled_->slotCount, data, out);
    } catch (const std::exception& e) {
        return orlix::Error(compiled_->name + ": " + e.what());
    }
}

const std::string& Template::Name() const { return compiled_->name; }

}  // namespace orlix::tmpl
