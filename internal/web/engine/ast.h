#pragma once
// The parsed form of a template: a tree of nodes whose expressions are
// already resolved (functions bound, variables turned into slot numbers) and
// whose output actions carry the escaping chosen for where they land.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "internal/web/engine/escape_plan.h"
#include "internal/web/engine/function.h"
#include "internal/web/engine/value.h"

namespace orlix::tmpl {

enum class Builtin : uint8_t { Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Len, Print };

struct Expr {
    enum class Kind : uint8_t {
        Literal,   // literal
        Dot,       // the current element
        Variable,  // slot
        Field,     // args[0] then each of fields
        Call,      // function(args)
        Builtin,   // builtin(args)
    };
    Kind kind = Kind::Literal;
    int line = 0;
    Value literal;
    int slot = 0;
    std::vector<std::string> fields;
    Builtin builtin = Builtin::Eq;
    std::shared_ptr<const Function> function;
    std::string name;  // function name, for run-time messages
    std::vector<Expr> args;
};

struct Node;
using NodeList = std::vector<Node>;

struct IfBranch {
    Expr condition;
    NodeList body;
};

struct Node {
    enum class Kind : uint8_t {
        Text,    // text
        Output,  // expr printed with plan
        Assign,  // expr stored into slot
        If,      // branches, then elseBody
        Range,   // expr iterated: keySlot/valueSlot bound, body; elseBody when empty
        With,    // expr becomes dot in body when true; elseBody otherwise
        Invoke,  // the defined template `text` runs with expr (or null) as dot;
                 // callee is its copy escaped for the context of this call
    };
    Kind kind = Kind::Text;
    int line = 0;
    std::string text;
    Expr expr;
    EscapePlan plan;
    int slot = -1;       // Assign target
    int keySlot = -1;    // Range: index or key variable, -1 when not bound
    int valueSlot = -1;  // Range: element variable, -1 when not bound
    bool hasArg = false;  // Invoke: expr was given
    int callee = -1;      // Invoke: index into the compiled callees
    std::vector<IfBranch> branches;
    NodeList body;
    NodeList elseBody;
};

// A {{define}}d template as parsed: its own variables, slot 0 being the
// value it is called with.
struct DefinedTemplate {
    std::string source;  // file it came from, for messages
    int line = 0;
    NodeList body;
    int slotCount = 1;
};

// A defined template escaped for one calling context.
struct Callee {
    std::string source;
    NodeList body;
    int slotCount = 1;
};

}  // namespace orlix::tmpl
