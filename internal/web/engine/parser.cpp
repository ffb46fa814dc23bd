/*
 * Turns the flat list of lexed items into a tree of nodes by recursive descent. ParseList consumes
 * items until one of them closes the list and reports what closed it through a ListEnd, so the
 * structure that opened the list decides whether an {{end}}, an {{else}} or the end of input is
 * acceptable there. Expressions go to a PipelineParser that reads the same variable scopes, so a
 * name must be declared before the expressions that use it are parsed. Bodies of {{define}} and
 * {{block}} are collected by name beside the tree.
 */
#include "internal/web/engine/parser.h"

#include <utility>

#include "internal/web/engine/pipeline_parser.h"
#include "internal/web/engine/source_error.h"
#include "internal/web/engine/variable_scopes.h"

namespace orlix::tmpl {
namespace {

// What ended a list of nodes.
struct ListEnd {
    enum class Kind { Eof, End, Else } kind = Kind::Eof;
    int line = 0;
    std::vector<Token> tokens;  // the {{else ...}} action's tokens
};

using Tokens = std::vector<Token>;

// Parses one template once: next_ only moves forward and Run moves the definitions out, so a
// Parser is not reusable. name_ is a view, so the name passed in must outlive the object.
class Parser {
public:
    Parser(std::string_view name, std::vector<Item> items, const FuncMap& funcs)
        : name_(name), items_(std::move(items)), pipelines_(name, funcs, variables_) {}

    orlix::Expected<ParsedTree> Run() {
        ParsedTree tree;
        ListEnd end;
        if (auto st = ParseList(tree.root, end, 0); !st) return st.error();
        if (end.kind == ListEnd::Kind::End) return Fail(end.line, "unexpected {{end}}");
        if (end.kind == ListEnd::Kind::Else) return Fail(end.line, "unexpected {{else}}");
        tree.slotCount = variables_.SlotCount();
        tree.defines = std::move(defines_);
        return tree;
    }

private:
    orlix::Error Fail(int line, std::string_view what) const { return SourceError(name_, line, what); }

    // ---- node lists and control structures ----

    orlix::Status ParseList(NodeList& out, ListEnd& end, int depth) {
        // next_ is shared by all recursion levels: a nested body continues where its opening
        // action stopped, and the caller resumes after the closing one. items_ does not change
        // size here, so the reference to an item stays valid while its body is parsed.
        while (next_ < items_.size()) {
            Item& item = items_[next_++];
            if (item.kind == Item::Kind::Text) {
                AddText(out, item);
                continue;
            }
            if (item.tokens.empty()) return Fail(item.line, "missing value for command");
            if (IsListEnd(item)) return EndList(item, end);
            // {{define}} is handled here and not in ParseAction because it leaves no node in the
            // list.
            if (IsKeywordAction(item, "define")) {
                if (auto st = ParseDefine(item, depth); !st) return st;
                continue;
            }
            Node node;
            node.line = item.line;
            if (auto st = ParseAction(node, item.tokens, depth); !st) return st;
            out.push_back(std::move(node));
        }
        end.kind = ListEnd::Kind::Eof;
        return orlix::Ok();
    }

    // Needs a non-empty token list, which ParseList checks first. Matching the kind as well keeps
    // a quoted "end" from being taken for the keyword.
    static bool IsKeywordAction(const Item& item, std::string_view word) {
        return item.tokens[0].kind == Token::Kind::Identifier && item.tokens[0].text == word;
    }

    static bool IsListEnd(const Item& item) { return IsKeywordAction(item, "end") || IsKeywordAction(item, "else"); }

    // Tokens after {{end}} are an error, while those after {{else}} are handed on, since only the
    // enclosing structure knows whether {{else if ...}} is allowed.
    orlix::Status EndList(const Item& item, ListEnd& end) {
        bool isEnd = IsKeywordAction(item, "end");
        if (isEnd && item.tokens.size() > 1) return Fail(item.line, "unexpected tokens after {{end}}");
        end.kind = isEnd ? ListEnd::Kind::End : ListEnd::Kind::Else;
        end.line = item.line;
        end.tokens = item.tokens;
        return orlix::Ok();
    }

    orlix::Status ParseAction(Node& node, const Tokens& t, int depth) {
        std::string_view word = t[0].kind == Token::Kind::Identifier ? std::string_view(t[0].text) : "";
        if (word == "if" || word == "range" || word == "with" || word == "block") {
            // depth counts the enclosing bodies, so levels 0 to 99 may open a structure and one
            // opened at level 100 is refused. This bounds the recursion through ParseList.
            // {{template}} has no body and needs no such check.
            if (depth >= kMaxNesting) return Fail(node.line, "control structures nested too deeply");
            if (word == "if") return ParseIf(node, t, depth);
            if (word == "range") return ParseRange(node, t, depth);
            if (word == "block") return ParseBlock(node, t, depth);
            return ParseWith(node, t, depth);
        }
        if (word == "template") return ParseInvoke(node, t, "template");
        if (word == "break" || word == "continue")
            return Fail(node.line, "{{" + std::string(word) + "}} is not supported");
        return ParseOutputOrAssign(node, t);
    }

    static void AddText(NodeList& out, Item& item) {
        // Text pieces become neighbours when what stood between them left no node: a{{define
        // "x"}}b{{end}}c gives one node with the text ac.
        if (!out.empty() && out.back().kind == Node::Kind::Text) {
            out.back().text += item.text;
            return;
        }
        Node node;
        node.kind = Node::Kind::Text;
        node.line = item.line;
        node.text = std::move(item.text);
        out.push_back(std::move(node));
    }

    // A body in its own variable scope.
    orlix::Status ParseBody(NodeList& out, ListEnd& end, int depth) {
        // Close runs before the status is looked at, so scopes stay balanced on failure too.
        variables_.Open();
        orlix::Status st = ParseList(out, end, depth + 1);
        variables_.Close();
        return st;
    }

    orlix::Status Unclosed(const Node& node, std::string_view what) const {
        return Fail(node.line, "unclosed {{" + std::string(what) + "}}: no matching {{end}}");
    }

    // A final {{else}} body, which must be closed by {{end}}.
    orlix::Status ParseElse(Node& node, const ListEnd& elseEnd, std::string_view what, int depth) {
        // Token 0 is the else itself, so a second one means extra words. An {{else if}} gets here
        // only from {{range}} or {{with}}, where it is refused.
        if (elseEnd.tokens.size() > 1)
            return Fail(elseEnd.line, "unexpected " + elseEnd.tokens[1].text + " after {{else}} in {{" +
                                          std::string(what) + "}}");
        ListEnd end;
        if (auto st = ParseBody(node.elseBody, end, depth); !st) return st;
        if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, what);
        if (end.kind == ListEnd::Kind::Else) return Fail(end.line, "{{else}} after the final {{else}}");
        return orlix::Ok();
    }

    // Loops over the branches instead of recursing, so a long {{else if}} chain stays one If node
    // and adds nothing to the nesting depth. Each condition is parsed outside the scopes of the
    // bodies, so it cannot use what an earlier branch declared.
    orlix::Status ParseIf(Node& node, const Tokens& tokens, int depth) {
        node.kind = Node::Kind::If;
        Tokens condition(tokens.begin() + 1, tokens.end());
        int line = node.line;
        while (true) {
            if (condition.empty()) return Fail(line, "missing condition in {{if}}");
            IfBranch branch;
            auto expr = pipelines_.Parse(condition, line);
            if (!expr) return expr.error();
            branch.condition = std::move(*expr);
            ListEnd end;
            if (auto st = ParseBody(branch.body, end, depth); !st) return st;
            node.branches.push_back(std::move(branch));
            if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, "if");
            if (end.kind == ListEnd::Kind::End) return orlix::Ok();
            bool elseIf = end.tokens.size() > 1 && end.tokens[1].kind == Token::Kind::Identifier &&
                          end.tokens[1].text == "if";
            if (!elseIf) return ParseElse(node, end, "if", depth);
            // For {{else if .B}} the tokens are else, if, .B; dropping two leaves the condition.
            // Its errors then carry the line of the {{else if}}, while an unclosed {{if}} is still
            // reported at the line where it opened.
            condition.assign(end.tokens.begin() + 2, end.tokens.end());
            line = end.line;
        }
    }

    orlix::Status ParseWith(Node& node, const Tokens& tokens, int depth) {
        node.kind = Node::Kind::With;
        Tokens value(tokens.begin() + 1, tokens.end());
        if (value.empty()) return Fail(node.line, "missing value in {{with}}");
        auto expr = pipelines_.Parse(value, node.line);
        if (!expr) return expr.error();
        node.expr = std::move(*expr);
        ListEnd end;
        if (auto st = ParseBody(node.body, end, depth); !st) return st;
        if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, "with");
        if (end.kind == ListEnd::Kind::Else) return ParseElse(node, end, "with", depth);
        return orlix::Ok();
    }

    // {{range pipeline}}, {{range $e := pipeline}}, {{range $i, $e := pipeline}}
    orlix::Status ParseRange(Node& node, const Tokens& tokens, int depth) {
        node.kind = Node::Kind::Range;
        std::vector<std::string> names;
        size_t pos = 1;
        if (auto declared = RangeDeclaration(tokens); declared) {
            names = std::move(*declared);
            // The value starts after the declaration: for range $e := .L that is token 3, for
            // range $i, $e := .L it is token 5.
            pos = names.size() == 1 ? 3 : 5;
        }
        Tokens value(tokens.begin() + static_cast<std::ptrdiff_t>(pos), tokens.end());
        if (value.empty()) return Fail(node.line, "missing value in {{range}}");
        auto expr = pipelines_.Parse(value, node.line);
        if (!expr) return expr.error();
        node.expr = std::move(*expr);

        // Opened by hand rather than through ParseBody because the loop variables must be declared
        // inside the scope but before the body. The pipeline above was parsed first, so in {{range
        // $x := $x}} the right side is an outer $x. The scope closes before {{else}}, whose body
        // therefore does not see the loop variables.
        variables_.Open();
        if (names.size() == 2) node.keySlot = variables_.Declare(names[0]);
        if (!names.empty()) node.valueSlot = variables_.Declare(names.back());
        ListEnd end;
        orlix::Status st = ParseList(node.body, end, depth + 1);
        variables_.Close();
        if (!st) return st;
        if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, "range");
        if (end.kind == ListEnd::Kind::Else) return ParseElse(node, end, "range", depth);
        return orlix::Ok();
    }

    // Returns nothing when the tokens after range are not a complete declaration, and the caller
    // then parses them all as a pipeline, as for {{range $list}}.
    static std::optional<std::vector<std::string>> RangeDeclaration(const Tokens& t) {
        auto is = [&](size_t i, Token::Kind kind) { return i < t.size() && t[i].kind == kind; };
        if (is(1, Token::Kind::Variable) && is(2, Token::Kind::Declare))
            return std::vector<std::string>{t[1].text};
        if (is(1, Token::Kind::Variable) && is(2, Token::Kind::Comma) && is(3, Token::Kind::Variable) &&
            is(4, Token::Kind::Declare))
            return std::vector<std::string>{t[1].text, t[3].text};
        return std::nullopt;
    }

    // ---- defined templates ----

    // The quoted name after define/template/block.
    orlix::Expected<std::string> TemplateName(const Tokens& t, int line, std::string_view what) const {
        bool named = t.size() >= 2 && t[1].kind == Token::Kind::Literal && t[1].literal.kind() == Value::Kind::String;
        if (!named) return Fail(line, "{{" + std::string(what) + "}} needs a template name in quotes");
        return t[1].literal.AsString();
    }

    // {{template "name"}} or {{template "name" pipeline}}
    orlix::Status ParseInvoke(Node& node, const Tokens& t, std::string_view what) {
        auto name = TemplateName(t, node.line, what);
        if (!name) return name.error();
        node.kind = Node::Kind::Invoke;
        node.text = std::move(*name);
        if (t.size() == 2) return orlix::Ok();
        Tokens value(t.begin() + 2, t.end());
        auto expr = pipelines_.Parse(value, node.line);
        if (!expr) return expr.error();
        node.expr = std::move(*expr);
        node.hasArg = true;
        return orlix::Ok();
    }

    // {{define "name"}} body {{end}}: only at the top level, like a
    // declaration; the body does not see the variables around it.
    orlix::Status ParseDefine(const Item& item, int depth) {
        if (depth > 0) return Fail(item.line, "{{define}} must be at the top level, outside other actions");
        auto name = TemplateName(item.tokens, item.line, "define");
        if (!name) return name.error();
        if (item.tokens.size() > 2) return Fail(item.line, "unexpected " + Describe(item.tokens[2]) + " in {{define}}");
        return ParseDefinition(*name, item.line, depth, "define");
    }

    // {{block "name" pipeline}} body {{end}}: defines the template and calls
    // it in place; a later definition of the same name replaces the body.
    orlix::Status ParseBlock(Node& node, const Tokens& t, int depth) {
        if (t.size() < 3) return Fail(node.line, "missing value in {{block}}");
        // The call is parsed first, with the surrounding variables still in place, so the pipeline
        // may use them although the body may not. It also stores the name in node.text for the
        // definition.
        if (auto st = ParseInvoke(node, t, "block"); !st) return st;
        return ParseDefinition(node.text, node.line, depth, "block");
    }

    orlix::Status ParseDefinition(const std::string& name, int line, int depth, std::string_view what) {
        if (defines_.contains(name)) return Fail(line, "template " + Quote(name) + " defined twice");
        DefinedTemplate defined;
        defined.source = std::string(name_);
        defined.line = line;
        VariableScopes outer;
        // Gives the body fresh scopes with their own slot count. Swapping the contents keeps the
        // object in place, which the reference held by pipelines_ depends on. The count must be
        // read before the swap back, and the swap back must come before the error return.
        std::swap(variables_, outer);
        ListEnd end;
        orlix::Status st = ParseList(defined.body, end, depth + 1);
        defined.slotCount = variables_.SlotCount();
        std::swap(variables_, outer);
        if (!st) return st;
        if (end.kind == ListEnd::Kind::Eof)
            return Fail(line, "unclosed {{" + std::string(what) + "}}: no matching {{end}}");
        if (end.kind == ListEnd::Kind::Else)
            return Fail(end.line, "unexpected {{else}} in {{" + std::string(what) + "}}");
        defines_.emplace(name, std::move(defined));
        return orlix::Ok();
    }

    // {{pipeline}} prints; {{$x := pipeline}} declares; {{$x = pipeline}} assigns.
    orlix::Status ParseOutputOrAssign(Node& node, const Tokens& t) {
        // {{$x}} and {{$x.Name}} are output; only a := or = right after the variable makes the
        // action a binding.
        bool binds = t.size() >= 2 && t[0].kind == Token::Kind::Variable &&
                     (t[1].kind == Token::Kind::Declare || t[1].kind == Token::Kind::Assign);
        if (!binds) {
            node.kind = Node::Kind::Output;
            auto expr = pipelines_.Parse(t, node.line);
            if (!expr) return expr.error();
            node.expr = std::move(*expr);
            return orlix::Ok();
        }
        Tokens value(t.begin() + 2, t.end());
        if (value.empty()) return Fail(node.line, "missing value for " + t[0].text);
        // The value is parsed before the name is declared, so {{$x := $x}} reads an existing $x
        // and fails if there is none.
        auto expr = pipelines_.Parse(value, node.line);
        if (!expr) return expr.error();
        node.kind = Node::Kind::Assign;
        node.expr = std::move(*expr);
        if (t[1].kind == Token::Kind::Declare) {
            if (t[0].text.empty()) return Fail(node.line, "cannot declare $");
            node.slot = variables_.Declare(t[0].text);
            return orlix::Ok();
        }
        auto slot = variables_.Lookup(t[0].text);
        // Slot 0 is $, the root data, which may be read but not assigned.
        if (!slot || *slot == 0) return Fail(node.line, "undefined variable " + Quote("$" + t[0].text));
        node.slot = *slot;
        return orlix::Ok();
    }

    std::string_view name_;
    std::vector<Item> items_;
    size_t next_ = 0;
    VariableScopes variables_;
    PipelineParser pipelines_;
    std::map<std::string, DefinedTemplate> defines_;
};

}  // namespace

// funcs is needed only during the call, since the tree holds copies of the functions it uses.
orlix::Expected<ParsedTree> ParseItems(std::string_view name, std::vector<Item> items, const FuncMap& funcs) {
    return Parser(name, std::move(items), funcs).Run();
}

}  // namespace orlix::tmpl
