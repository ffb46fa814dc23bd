/*
 * Compiles template source into an immutable Compiled object and executes it. Source passes
 * through Lex and ParseItems; shared sources go first and contribute only their definitions, the
 * page's own are laid over them, and AnalyzeEscaping then gets the page tree, the merged set and
 * the callee list to fill. Standard exceptions thrown while parsing or executing are turned into
 * errors that carry the template name.
 */
#include "internal/web/engine/template.h"

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "internal/web/engine/ast.h"
#include "internal/web/engine/escape_analysis.h"
#include "internal/web/engine/executor.h"
#include "internal/web/engine/lexer.h"
#include "internal/web/engine/parser.h"
#include "internal/web/engine/source_error.h"

namespace orlix::tmpl {

struct Template::Compiled {
    std::string name;
    NodeList root;
    std::vector<Callee> callees;
    int slotCount = 1;
    size_t textBytes = 0;  // size of the literal text, a floor for the output size
};

namespace {

// Adds up nested bodies and branches whether or not they would run: ab{{if .X}}cde{{else}}f{{end}}
// gives 6. The sum only sizes a reserve, so it need not match the output.
size_t CountTextBytes(const NodeList& nodes) {
    size_t total = 0;
    for (const Node& node : nodes) {
        total += node.text.size();
        for (const IfBranch& branch : node.branches) total += CountTextBytes(branch.body);
        total += CountTextBytes(node.body) + CountTextBytes(node.elseBody);
    }
    return total;
}

using Definitions = std::map<std::string, DefinedTemplate>;

orlix::Expected<ParsedTree> ParseSource(std::string_view name, std::string_view text, const FuncMap& funcs) {
    auto items = Lex(name, text);
    if (!items) return items.error();
    return ParseItems(name, std::move(*items), funcs);
}

// The line of the first thing in `nodes` other than white space, 0 if none.
int FirstContentLine(const NodeList& nodes) {
    for (const Node& node : nodes) {
        if (node.kind != Node::Kind::Text) return node.line;
        size_t at = node.text.find_first_not_of(" \t\r\n");
        if (at != std::string::npos)
            return node.line + static_cast<int>(std::count(node.text.begin(), node.text.begin() + at, '\n'));
    }
    return 0;
}

orlix::Status AddShared(const Template::Source& source, const FuncMap& funcs, Definitions& defines) {
    auto tree = ParseSource(source.name, source.text, funcs);
    if (!tree) return tree.error();
    // A {{define}} leaves no node, so a source holding only definitions has an empty or blank
    // root. A {{block}} at the top level leaves a call and is refused.
    if (int line = FirstContentLine(tree->root); line > 0)
        return SourceError(source.name, line, "only {{define}}s may stand outside a page");
    for (auto& [name, defined] : tree->defines) defines.insert_or_assign(name, std::move(defined));
    return orlix::Ok();
}

}  // namespace

// An empty Compiled instead of null lets Name and Execute dereference compiled_ without a test.
Template::Template() : compiled_(std::make_shared<const Compiled>()) {}

Template::Template(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

orlix::Expected<Template> Template::Parse(std::string_view name, std::string_view text, const FuncMap& funcs) {
    return Parse(name, text, funcs, {});
}

orlix::Expected<Template> Template::Parse(std::string_view name, std::string_view text, const FuncMap& funcs,
                                          std::span<const Source> shared) {
    try {
        Definitions defines;
        for (const Source& source : shared)
            if (auto st = AddShared(source, funcs, defines); !st) return st.error();
        auto tree = ParseSource(name, text, funcs);
        if (!tree) return tree.error();
        // Runs after the shared sources so that the page's definition wins over a shared one of
        // the same name.
        for (auto& [defName, defined] : tree->defines) defines.insert_or_assign(defName, std::move(defined));
        auto compiled = std::make_shared<Compiled>();
        if (auto st = AnalyzeEscaping(name, tree->root, defines, compiled->callees); !st) return st.error();
        compiled->name = std::string(name);
        // Must come before the root is moved out below.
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
        // out may already hold text, so its size is added to the estimate.
        out.reserve(out.size() + compiled_->textBytes);
        return ExecuteTree(compiled_->name, compiled_->root, compiled_->slotCount, compiled_->callees, data, out);
    } catch (const std::exception& e) {
        return orlix::Error(compiled_->name + ": " + e.what());
    }
}

const std::string& Template::Name() const { return compiled_->name; }

}  // namespace orlix::tmpl
