/*
 * Parses the tokens of one action into a single expression tree, moving one position, pos, through
 * the token list. ParsePipeline splits at "|" and asks ParseCommand for each stage; commands are
 * made of operands, and an operand in parentheses leads back to ParsePipeline. Function names are
 * resolved on the way, first against the caller's map and then against the built-in table.
 * Argument counts of builtins are checked only once a call has all its arguments, which for a
 * stage after "|" includes the piped value.
 */
#include "internal/web/engine/pipeline_parser.h"

#include "internal/web/engine/source_error.h"

namespace orlix::tmpl {
namespace {

struct BuiltinInfo {
    std::string_view name;
    Builtin id;
    size_t minArgs;
    size_t maxArgs;
};

// Means no upper limit. CheckArity reports a row with unequal limits as "at least" the lower one,
// so a new row with a finite upper limit above its lower one would need another wording there.
constexpr size_t kAny = SIZE_MAX;
constexpr BuiltinInfo kBuiltins[] = {
    {"eq", Builtin::Eq, 2, kAny},   {"ne", Builtin::Ne, 2, 2},     {"lt", Builtin::Lt, 2, 2},
    {"le", Builtin::Le, 2, 2},      {"gt", Builtin::Gt, 2, 2},     {"ge", Builtin::Ge, 2, 2},
    {"and", Builtin::And, 1, kAny}, {"or", Builtin::Or, 1, kAny},  {"not", Builtin::Not, 1, 1},
    {"len", Builtin::Len, 1, 1},    {"print", Builtin::Print, 0, kAny},
};

const BuiltinInfo* FindBuiltin(std::string_view name) {
    for (const auto& info : kBuiltins)
        if (info.name == name) return &info;
    return nullptr;
}

// The ids in expressions come from rows that FindBuiltin returned, so the loop finds its row; the
// last return only gives the function a value on every path.
const BuiltinInfo& InfoOf(Builtin id) {
    for (const auto& info : kBuiltins)
        if (info.id == id) return info;
    return kBuiltins[0];
}

using Tokens = std::vector<Token>;

bool EndsCommand(const Tokens& t, size_t pos) {
    return pos >= t.size() || t[pos].kind == Token::Kind::Pipe || t[pos].kind == Token::Kind::RightParen;
}

bool IsLiteralWord(std::string_view word) { return word == "true" || word == "false" || word == "nil"; }

}  // namespace

bool IsKeyword(std::string_view word) {
    return word == "if" || word == "else" || word == "end" || word == "range" || word == "with";
}

std::string Quote(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

orlix::Error PipelineParser::Fail(int line, std::string_view what) const { return SourceError(name_, line, what); }

orlix::Expected<Expr> PipelineParser::Parse(const Tokens& t, int line) {
    size_t pos = 0;
    auto expr = ParsePipeline(t, pos, 0, line);
    if (!expr) return expr.error();
    // ParsePipeline consumes each "|" and stops only at the end or at a ")", so what is left over
    // here is a closing parenthesis without an opening one.
    if (pos < t.size()) return Fail(t[pos].line, "unexpected " + Describe(t[pos]) + " in command");
    return expr;
}

orlix::Expected<Expr> PipelineParser::ParsePipeline(const Tokens& t, size_t& pos, int depth, int line) {
    auto first = ParseCommand(t, pos, depth, line);
    if (!first) return first;
    Expr current = std::move(*first);
    while (pos < t.size() && t[pos].kind == Token::Kind::Pipe) {
        int pipeLine = t[pos].line;
        ++pos;
        // current is complete now and is about to become an argument, so this is the last point at
        // which its count is checked.
        if (auto st = CheckArity(current); !st) return st.error();
        auto stage = ParseCommand(t, pos, depth, pipeLine);
        if (!stage) return stage;
        if (stage->kind != Expr::Kind::Call && stage->kind != Expr::Kind::Builtin)
            return Fail(pipeLine, "non executable command in pipeline stage");
        // The piped value goes last: in .N | eq 1 the stage starts as eq 1 with one argument and
        // becomes eq 1 .N with two. Checking the arity inside ParseCommand would refuse such a
        // stage.
        stage->args.push_back(std::move(current));
        current = std::move(*stage);
    }
    if (auto st = CheckArity(current); !st) return st.error();
    return current;
}


orlix::Expected<Expr> PipelineParser::ParseCommand(const Tokens& t, size_t& pos, int depth, int line) {
    if (EndsCommand(t, pos)) return Fail(pos < t.size() ? t[pos].line : line, "missing value for command");
    const Token& head = t[pos];
    bool call = head.kind == Token::Kind::Identifier && !IsLiteralWord(head.text) && !IsKeyword(head.text);
    if (!call) {
        auto operand = ParseOperand(t, pos, depth);
        if (!operand) return operand;
        // Only a function takes arguments, so a field, literal or parenthesised value must end the
        // command.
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


// Caller functions take precedence over builtins of the same name.
std::shared_ptr<const Function> PipelineParser::BindFunction(const std::string& name) {
    if (auto it = bound_.find(name); it != bound_.end()) return it->second;
    auto it = funcs_.find(name);
    // An entry holding an empty function counts as absent, so a builtin of that name is still
    // found.
    if (it == funcs_.end() || !it->second) return nullptr;
    auto function = std::make_shared<const Function>(it->second);
    bound_.emplace(name, function);
    return function;
}

orlix::Status PipelineParser::CheckArity(const Expr& expr) const {
    // Only builtins have a known range; a call to a caller function passes without a check.
    if (expr.kind != Expr::Kind::Builtin) return orlix::Ok();
    const BuiltinInfo& info = InfoOf(expr.builtin);
    size_t got = expr.args.size();
    if (got >= info.minArgs && got <= info.maxArgs) return orlix::Ok();
    std::string want = info.minArgs == info.maxArgs ? std::to_string(info.minArgs)
                                                    : "at least " + std::to_string(info.minArgs);
    return Fail(expr.line,
                "wrong number of args for " + expr.name + ": want " + want + " got " + std::to_string(got));
}

// Expects pos to be inside t, which ParseCommand ensures with EndsCommand.
orlix::Expected<Expr> PipelineParser::ParseOperand(const Tokens& t, size_t& pos, int depth) {
    const Token& token = t[pos++];
    auto term = ParseTerm(token, t, pos, depth);
    if (!term) return term;
    std::vector<std::string> chain;
    // spaceBefore decides the grouping: .A.B is one operand with the fields A and B, while .A .B
    // is two operands.
    while (pos < t.size() && t[pos].kind == Token::Kind::Field && !t[pos].spaceBefore)
        chain.push_back(t[pos++].text);
    if (chain.empty()) return term;
    // A term that is already a field access takes the extra names itself; others, such as $x in
    // $x.A, become the argument of a new Field node.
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

orlix::Expected<Expr> PipelineParser::ParseTerm(const Token& token, const Tokens& t, size_t& pos, int depth) {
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
            auto slot = variables_.Lookup(token.text);
            if (!slot) return Fail(token.line, "undefined variable " + Quote("$" + token.text));
            expr.kind = Expr::Kind::Variable;
            expr.slot = *slot;
            return expr;
        }
        case Token::Kind::Literal: expr.literal = token.literal; return expr;
        case Token::Kind::Identifier: return IdentifierTerm(token);
        case Token::Kind::LeftParen: {
            // Counted from zero for each action, apart from the nesting of control structures.
            if (depth >= kMaxNesting) return Fail(token.line, "parentheses nested too deeply");
            auto inner = ParsePipeline(t, pos, depth + 1, token.line);
            if (!inner) return inner;
            // The inner pipeline also stops when the tokens run out, so the ")" must be checked
            // before it is skipped.
            if (pos >= t.size() || t[pos].kind != Token::Kind::RightParen)
                return Fail(token.line, "unclosed left paren");
            ++pos;
            return inner;
        }
        default: return Fail(token.line, "unexpected " + Describe(token) + " in operand");
    }
}

orlix::Expected<Expr> PipelineParser::IdentifierTerm(const Token& token) {
    Expr expr;
    expr.line = token.line;
    if (token.text == "true" || token.text == "false") {
        expr.literal = Value(token.text == "true");
        return expr;
    }
    // nil is the default Expr with only its line set.
    if (token.text == "nil") return expr;
    if (IsKeyword(token.text)) return Fail(token.line, "unexpected " + Quote(token.text) + " in operand");
    // A bare function name as an argument is a call without arguments.
    auto call = FunctionCall(token);
    if (!call) return call;
    // A name in operand position gets no arguments and no piped value, so its count is final:
    // print passes with none, len fails.
    if (auto st = CheckArity(*call); !st) return st.error();
    return call;
}

orlix::Expected<Expr> PipelineParser::FunctionCall(const Token& head) {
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

// Gives the form of a token used in error messages; for a literal the value is not shown.
std::string Describe(const Token& token) {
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

}  // namespace orlix::tmpl
