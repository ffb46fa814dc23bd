#pragma once
// Splits template source into text pieces and actions ({{ ... }}), applying
// trim markers and dropping comments, and splits each action into tokens.
#include <string>
#include <string_view>
#include <vector>

#include "internal/core/expected.h"
#include "internal/web/engine/value.h"

namespace orlix::tmpl {

struct Token {
    enum class Kind : uint8_t {
        Identifier,  // function name or keyword (if, range, true, ...)
        Field,       // .Name   (text = "Name")
        Dot,         // .
        Variable,    // $name   (text = "name"; "" for $)
        Literal,     // text or number; the value is in `literal`
        Declare,     // :=
        Assign,      // =
        Pipe,        // |
        LeftParen,
        RightParen,
        Comma,
    };
    Kind kind;
    std::string text;
    Value literal;
    int line = 0;
    bool spaceBefore = false;  // separates ".A .B" (two operands) from ".A.B"
};

struct Item {
    enum class Kind : uint8_t { Text, Action };
    Kind kind;
    int line = 0;  // where the item starts
    std::string text;            // Text
    std::vector<Token> tokens;   // Action
};

// Produces the items of a template; errors read "<name>:<line>: <what>".
orlix::Expected<std::vector<Item>> Lex(std::string_view name, std::string_view source);

}  // namespace orlix::tmpl
