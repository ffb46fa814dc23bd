#pragma once
// Parses the inside of an action into one expression: commands, operands,
// parenthesised pipelines and "|" stages (a piped value becomes the last
// argument of the next stage). Functions are bound here, so an unknown name
// fails at parse time.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/web/engine/ast.h"
#include "internal/web/engine/function.h"
#include "internal/web/engine/lexer.h"
#include "internal/web/engine/variable_scopes.h"

namespace orlix::tmpl {

// Deep nesting only comes from broken or hostile input; refusing it keeps the
// recursive parser, analyser and executor within a small stack.
inline constexpr int kMaxNesting = 100;

class PipelineParser {
public:
    PipelineParser(std::string_view name, const FuncMap& funcs, const VariableScopes& variables)
        : name_(name), funcs_(funcs), variables_(variables) {}

    // All of `tokens` must form the pipeline; `line` is the action's line.
    orlix::Expected<Expr> Parse(const std::vector<Token>& tokens, int line);

private:
    using Tokens = std::vector<Token>;

    orlix::Error Fail(int line, std::string_view what) const;
    orlix::Expected<Expr> ParsePipeline(const Tokens& t, size_t& pos, int depth, int line);
    orlix::Expected<Expr> ParseCommand(const Tokens& t, size_t& pos, int depth, int line);
    orlix::Expected<Expr> ParseOperand(const Tokens& t, size_t& pos, int depth);
    orlix::Expected<Expr> ParseTerm(const Token& token, const Tokens& t, size_t& pos, int depth);
    orlix::Expected<Expr> IdentifierTerm(const Token& token);
    orlix::Expected<Expr> FunctionCall(const Token& head);
    std::shared_ptr<const Function> BindFunction(const std::string& name);
    orlix::Status CheckArity(const Expr& expr) const;

    std::string_view name_;
    const FuncMap& funcs_;
    const VariableScopes& variables_;
    // One shared copy of each caller function, however often it is called.
    std::map<std::string, std::shared_ptr<const Function>, std::less<>> bound_;
};

// Words that start or continue control structures.
bool IsKeyword(std::string_view word);
std::string Quote(std::string_view s);
std::string Describe(const Token& token);

}  // namespace orlix::tmpl
