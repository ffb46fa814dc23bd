#include "internal/web/engine/parser.h"

#include <optional>
#include <utility>

#include "internal/web/engine/source_error.h"

namespace orlix::tmpl {
namespace {

// Deep nesting only comes from broken or hostile input; refusing it keeps the
// recursive parser, analyser and executor within a small stack.
constexpr int kMaxNesting = 100;

struct BuiltinInfo {
    std::string_view name;
    Builtin id;
    size_t minArgs;
    size_t maxArgs;
};

constexpr size_t kAny = SIZE_MAX;
constexpr BuiltinInfo kBuiltins[] = {
    {"eq", Builtin::Eq, 2, kAny}, {"ne", Builtin::Ne, 2, 2},  {"lt", Builtin::Lt, 2, 2},
    {"le", Builtin::Le, 2, 2},    {"gt", Builtin::Gt, 2, 2},  {"ge", Builtin::Ge, 2, 2},
    {"and", Builtin::And, 1, kAny}, {"or", Builtin::Or, 1, kAny}, {"not", Builtin::Not, 1, 1},
    {"len", Builtin::Len, 1, 1},  {"print", Builtin::Print, 0, kAny},
};

const BuiltinInfo* FindBuiltin(std::string_view name) {
    for (const auto& info : kBuiltins)
        if (info.name == name) return &info;
    return nullptr;
}

const BuiltinInfo& InfoOf(Builtin id) {
    for (const auto& info : kBuiltins)
        if (info.id == id) return info;
    return kBuiltins[0];
}

bool IsKeyword(std::string_view word) {
    return word == "if" || word == "else" || word == "end" || word == "range" || word == "with";
}

std::string Quote(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// What ended a list of nodes.
struct ListEnd {
    enum class Kind { Eof, End, Else } kind = Kind::Eof;
    int line = 0;
    std::vector<Token> tokens;  // the {{else ...}} action's tokens
};

using Tokens = std::vector<Token>;

class Parser {
public:
    Parser(std::string_view name, std::vector<Item> items, const FuncMap& funcs)
        : name_(name), items_(std::move(items)), funcs_(funcs) {}

    orlix::Expected<ParsedTree> Run() {
        ParsedTree tree;
        scopes_.emplace_back();
        ListEnd end;
        if (auto st = ParseList(tree.root, end, 0); !st) return st.error();
        if (end.kind == ListEnd::Kind::End) return Fail(end.line, "unexpected {{end}}");
        if (end.kind == ListEnd::Kind::Else) return Fail(end.line, "unexpected {{else}}");
        tree.slotCount = nextSlot_;
        return tree;
    }

private:
    orlix::Error Fail(int line, std::string_view what) const { return SourceError(name_, line, what); }

    // ---- node lists and control structures ----

    orlix::Status ParseList(NodeList& out, ListEnd& end, int depth) {
        while (next_ < items_.size()) {
            Item& item = items_[next_++];
            if (item.kind == Item::Kind::Text) {
                AddText(out, item);
                continue;
            }
            const Tokens& t = item.tokens;
            if (t.empty()) return Fail(item.line, "missing value for command");
            if (t[0].kind == Token::Kind::Identifier) {
                const std::string& word = t[0].text;
                if (word == "end" || word == "else") {
                    if (word == "end" && t.size() > 1) return Fail(item.line, "unexpected tokens after {{end}}");
                    end.kind = word == "end" ? ListEnd::Kind::End : ListEnd::Kind::Else;
                    end.line = item.line;
                    end.tokens = t;
                    return orlix::Ok();
                }
                if (word == "if" || word == "range" || word == "with") {
                    if (depth >= kMaxNesting) return Fail(item.line, "control structures nested too deeply");
                    Node node;
                    node.line = item.line;
                    orlix::Status st = word == "if"      ? ParseIf(node, t, depth)
                                       : word == "range" ? ParseRange(node, t, depth)
                                                         : ParseWith(node, t, depth);
                    if (!st) return st;
                    out.push_back(std::move(node));
                    continue;
                }
                if (word == "define" || word == "template" || word == "block" || word == "break" ||
                    word == "continue")
                    return Fail(item.line, "{{" + word + "}} is not supported");
            }
            Node node;
            node.line = item.line;
            if (auto st = ParseActionNode(node, t); !st) return st;
            out.push_back(std::move(node));
        }
        end.kind = ListEnd::Kind::Eof;
        return orlix::Ok();
    }

    static void AddText(NodeList& out, Item& item) {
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
        scopes_.emplace_back();
        orlix::Status st = ParseList(out, end, depth + 1);
        scopes_.pop_back();
        return st;
    }

    orlix::Status Unclosed(const Node& node, std::string_view what) const {
        return Fail(node.line, "unclosed {{" + std::string(what) + "}}: no matching {{end}}");
    }

    // A final {{else}} body, which must be closed by {{end}}.
    orlix::Status ParseElse(Node& node, const ListEnd& elseEnd, std::string_view what, int depth) {
        if (elseEnd.tokens.size() > 1)
            return Fail(elseEnd.line, "unexpected " + elseEnd.tokens[1].text + " after {{else}} in {{" +
                                          std::string(what) + "}}");
        ListEnd end;
        if (auto st = ParseBody(node.elseBody, end, depth); !st) return st;
        if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, what);
        if (end.kind == ListEnd::Kind::Else) return Fail(end.line, "{{else}} after the final {{else}}");
        return orlix::Ok();
    }

    orlix::Status ParseIf(Node& node, const Tokens& tokens, int depth) {
        node.kind = Node::Kind::If;
        Tokens condition(tokens.begin() + 1, tokens.end());
        int line = node.line;
        while (true) {
            if (condition.empty()) return Fail(line, "missing condition in {{if}}");
            IfBranch branch;
            auto expr = ParseWholePipeline(condition, line);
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
            condition.assign(end.tokens.begin() + 2, end.tokens.end());
            line = end.line;
        }
    }

    orlix::Status ParseWith(Node& node, const Tokens& tokens, int depth) {
        node.kind = Node::Kind::With;
        Tokens value(tokens.begin() + 1, tokens.end());
        if (value.empty()) return Fail(node.line, "missing value in {{with}}");
        auto expr = ParseWholePipeline(value, node.line);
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
            pos = names.size() == 1 ? 3 : 5;
        }
        Tokens value(tokens.begin() + static_cast<std::ptrdiff_t>(pos), tokens.end());
        if (value.empty()) return Fail(node.line, "missing value in {{range}}");
        auto expr = ParseWholePipeline(value, node.line);
        if (!expr) return expr.error();
        node.expr = std::move(*expr);

        scopes_.emplace_back();
        if (names.size() == 2) node.keySlot = Declare(names[0]);
        if (!names.empty()) node.valueSlot = Declare(names.back());
        ListEnd end;
        orlix::Status st = ParseList(node.body, end, depth + 1);
        scopes_.pop_back();
        if (!st) return st;
        if (end.kind == ListEnd::Kind::Eof) return Unclosed(node, "range");
        if (end.kind == ListEnd::Kind::Else) return ParseElse(node, end, "range", depth);
        return orlix::Ok();
    }

    static std::optional<std::vector<std::string>> RangeDeclaration(const Tokens& t) {
        auto is = [&](size_t i, Token::Kind kind) { return i < t.size() && t[i].kind == kind; };
        if (is(1, Token::Kind::Variable) && is(2, Token::Kind::Declare))
            return std::vector<std::string>{t[1].text};
        if (is(1, Token::Kind::Variable) && is(2, Token::Kind::Comma) && is(3, Token::Kind::Variable) &&
            is(4, Token::Kind::Declare))
            return std::vector<std::string>{t[1].text, t[3].text};
        return std::nullopt;
    }

    // {{pipeline}} prints; {{$x := pipeline}} declares; {{$x = pipeline}} assigns.
    orlix::Status ParseActionNode(Node& node, const Tokens& t) {
        bool binds = t.size() >= 2 && t[0].kind == Token::Kind::Variable &&
                     (t[1].kind == Token::Kind::Declare || t[1].kind == Token::Kind::Assign);
        if (!binds) {
            node.kind = Node::Kind::Output;
            auto expr = ParseWholePipeline(t, node.line);
            if (!expr) return expr.error();
            node.expr = std::move(*expr);
            return orlix::Ok();
        }
        Tokens value(t.begin() + 2, t.end());
        if (value.empty()) return Fail(node.line, "missing value for " + t[0].text);
        auto expr = ParseWholePipeline(value, node.line);
        if (!expr) return expr.error();
        node.kind = Node::Kind::Assign;
        node.expr = std::move(*expr);
        if (t[1].kind == Token::Kind::Declare) {
            if (t[0].text.empty()) return Fail(node.line, "cannot declare $");
            node.slot = Declare(t[0].text);
            return orlix::Ok();
        }
        auto slot = Lookup(t[0].text);
        if (!slot || *slot == 0) return Fail(node.line, "undefined variable " + Quote("$" + t[0].text));
        node.slot = *slot;
        return orlix::Ok();
    }

    // ---- variables ----

    int Declare(const std::string& name) {
        int slot = nextSlot_++;
        scopes_.back().emplace_back(name, slot);
        return slot;
    }

    std::optional<int> Lookup(const std::string& name) const {
        if (name.empty()) return 0;
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            for (auto var = scope->rbegin(); var != scope->rend(); ++var)
                if (var->first == name) return var->second;
        return std::nullopt;
    }

    // ---- pipelines and operands ----

    orlix::Expected<Expr> ParseWholePipeline(const Tokens& t, int line) {
        size_t pos = 0;
        auto expr = ParsePipeline(t, pos, 0, line);
        if (!expr) return expr.error();
        if (pos < t.size()) return Fail(t[pos].line, "unexpected " + Describe(t[pos]) + " in command");
        return expr;
    }

    orlix::Expected<Expr> ParsePipeline(const Tokens& t, size_t& pos, int depth, int line) {
        auto first = ParseCommand(t, pos, depth, line);
        if (!first) return first;
        Expr current = std::move(*first);
        while (pos < t.size() && t[pos].kind == Token::Kind::Pipe) {
            int pipeLine = t[pos].line;
            ++pos;
            if (auto st = CheckArity(current); !st) return st.error();
            auto stage = ParseCommand(t, pos, depth, pipeLine);
            if (!stage) return stage;
            if (stage->kind != Expr::Kind::Call && stage->kind != Expr::Kind::Builtin)
                return Fail(pipeLine, "non executable command in pipeline stage");
            stage->args.push_back(std::move(current));
            current = std::move(*stage);
        }
        if (auto st = CheckArity(current); !st) return st.error();
        return current;
    }

    static bool EndsCommand(const Tokens& t, size_t pos) {
        return pos >= t.size() || t[pos].kind == Token::Kind::Pipe || t[pos].kind == Token::Kind::RightParen;
    }

    orlix::Expected<Expr> ParseCommand(const Tokens& t, size_t& pos, int depth, int line) {
        if (EndsCommand(t, pos)) return Fail(pos < t.size() ? t[pos].line : line, "missing value for command");
        const Token& head = t[pos];
        bool call = head.kind == Token::Kind::Identifier && !IsLiteralWord(head.text) && !IsKeyword(head.text);
        if (!call) {
            auto operand = ParseOperand(t, pos, depth);
            if (!operand) return operand;
            if (!EndsCommand(t, pos)) return Fail(t[pos].line, "can't give argument to non-function " + Describe(head));
            return operand;
        }
        ++pos;
        auto expr = FunctionCall(head);
        if (!expr) return expr;
        while (!EndsCommand(t, pos)) {
            auto arg = ParseOperand(t, pos, depth);
            if (!arg) return arg;
            expr->args.push_back(std::move(*arg));
        }
        return expr;
    }

    static bool IsLiteralWord(std::string_view word) { return word == "true" || word == "false" || word == "nil"; }

    orlix::Expected<Expr> FunctionCall(const Token& head) {
        Expr expr;
        expr.line = head.line;
        expr.name = head.text;
        if (auto bound = BindFunction(head.text)) {
            expr.kind = Expr::Kind::Call;
            expr.function = std::move(bound);
            return expr;
        }
        if (const BuiltinInfo* builtin = FindBuiltin(head.text)) {
            expr.kind = Expr::Kind::Builtin;
            expr.builtin = builtin->id;
            return expr;
        }
        return Fail(head.line, "function " + Quote(head.text) + " not defined");
    }

    // Caller functions take precedence over builtins of the same name.
    std::shared_ptr<const Function> BindFunction(const std::string& name) {
        if (auto it = bound_.find(name); it != bound_.end()) return it->second;
        auto it = funcs_.find(name);
        if (it == funcs_.end() || !it->second) return nullptr;
        auto function = std::make_shared<const Function>(it->second);
        bound_.emplace(name, function);
        return function;
    }

    orlix::Status CheckArity(const Expr& expr) const {
        if (expr.kind != Expr::Kind::Builtin) return orlix::Ok();
        const BuiltinInfo& info = InfoOf(expr.builtin);
        size_t got = expr.args.size();
        if (got >= info.minArgs && got <= info.maxArgs) return orlix::Ok();
        std::string want = info.minArgs == info.maxArgs ? std::to_string(info.minArgs)
                                                        : "at least " + std::to_string(info.minArgs);
        return Fail(expr.line,
                    "wrong number of args for " + expr.name + ": want " + want + " got " + std::to_string(got));
    }

    orlix::Expected<Expr> ParseOperand(const Tokens& t, size_t& pos, int depth) {
        const Token& token = t[pos++];
        auto term = ParseTerm(token, t, pos, depth);
        if (!term) return term;
        std::vector<std::string> chain;
        while (pos < t.size() && t[pos].kind == Token::Kind::Field && !t[pos].spaceBefore)
            chain.push_back(t[pos++].text);
        if (chain.empty()) return term;
        if (term->kind == Expr::Kind::Field) {
            for (auto& name : chain) term->fields.push_back(std::move(name));
            return term;
        }
        Expr field;
        field.kind = Expr::Kind::Field;
        field.line = token.line;
        field.fields = std::move(chain);
        field.args.push_back(std::move(*term));
        return field;
    }

    orlix::Expected<Expr> ParseTerm(const Token& token, const Tokens& t, size_t& pos, int depth) {
        Expr expr;
        expr.line = token.line;
        switch (token.kind) {
            case Token::Kind::Dot: expr.kind = Expr::Kind::Dot; return expr;
            case Token::Kind::Field: {
                expr.kind = Expr::Kind::Field;
                expr.fields.push_back(token.text);
                Expr dot;
                dot.kind = Expr::Kind::Dot;
                dot.line = token.line;
                expr.args.push_back(std::move(dot));
                return expr;
            }
            case Token::Kind::Variable: {
                auto slot = Lookup(token.text);
                if (!slot) return Fail(token.line, "undefined variable " + Quote("$" + token.text));
                expr.kind = Expr::Kind::Variable;
                expr.slot = *slot;
                return expr;
            }
            case Token::Kind::Literal: expr.literal = token.literal; return expr;
            case Token::Kind::Identifier: return IdentifierTerm(token);
            case Token::Kind::LeftParen: {
                if (depth >= kMaxNesting) return Fail(token.line, "parentheses nested too deeply");
                auto inner = ParsePipeline(t, pos, depth + 1, token.line);
                if (!inner) return inner;
                if (pos >= t.size() || t[pos].kind != Token::Kind::RightParen)
                    return Fail(token.line, "unclosed left paren");
                ++pos;
                return inner;
            }
            default: return Fail(token.line, "unexpected " + Describe(token) + " in operand");
        }
    }

    orlix::Expected<Expr> IdentifierTerm(const Token& token) {
        Expr expr;
        expr.line = token.line;
        if (token.text == "true" || token.text == "false") {
            expr.literal = Value(token.text == "true");
            return expr;
        }
        if (token.text == "nil") return expr;
        if (IsKeyword(token.text)) return Fail(token.line, "unexpected " + Quote(token.text) + " in operand");
        // A bare function name as an argument is a call without arguments.
        auto call = FunctionCall(token);
        if (!call) return call;
        if (auto st = CheckArity(*call); !st) return st.error();
        return call;
    }

    static std::string Describe(const Token& token) {
        switch (token.kind) {
            case Token::Kind::Identifier: return Quote(token.text);
            case Token::Kind::Field: return "." + token.text;
            case Token::Kind::Dot: return "\".\"";
            case Token::Kind::Variable: return "$" + token.text;
            case Token::Kind::Literal: return "literal";
            case Token::Kind::Declare: return "\":=\"";
            case Token::Kind::Assign: return "\"=\"";
            case Token::Kind::Pipe: return "\"|\"";
            case Token::Kind::LeftParen: return "\"(\"";
            case Token::Kind::RightParen: return "\")\"";
            case Token::Kind::Comma: return "\",\"";
        }
        return "token";
    }

    std::string_view name_;
    std::vector<Item> items_;
    const FuncMap& funcs_;
    size_t next_ = 0;
    std::vector<std::vector<std::pair<std::string, int>>> scopes_;
    int nextSlot_ = 1;
    std::map<std::string, std::shared_ptr<const Function>, std::less<>> bound_;
};

}  // namespace

orlix::Expected<ParsedTree> ParseItems(std::string_view name, std::vector<Item> items, const FuncMap& funcs) {
    return Parser(name, std::move(items), funcs).Run();
}

}  // namespace orlix::tmpl
