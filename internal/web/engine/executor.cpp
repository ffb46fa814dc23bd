/*
 * Walks a parsed template's node tree and appends text and escaped values to the caller's output
 * string. ExecuteTree builds one Executor per run. RunNode picks the handler for each node, the
 * handlers get their values from Eval, and blocks recurse through RunList. Dot, the variable slots
 * and the current source name are shared state that with, range and invoke change for a body and
 * put back afterwards where needed. A failure is recorded once by Fail, travels up as false or
 * nullptr, and becomes a Status in Run.
 */
#include "internal/web/engine/executor.h"

#include <array>
#include <exception>
#include <utility>

#include "internal/web/engine/builtins.h"
#include "internal/web/engine/escape_funcs.h"
#include "internal/web/engine/source_error.h"
#include "internal/web/engine/value_format.h"

namespace orlix::tmpl {
namespace {

// Shared null whose address is handed out for missing fields, absent arguments and unset
// variables, so it has to outlive the runs that use it.
const Value kNull;

// A variable: either refers to a value that outlives it (a list element, the
// data) or holds its own.
struct Slot {
    // Starts at kNull so that a variable read before it is set yields null instead of following a
    // bad pointer.
    const Value* ref = &kNull;
    Value owned;

    // Taking v by value means the new value is complete before `owned` is overwritten, even if it
    // was copied from this same slot. Afterwards `ref` points into the slot itself, so a slot must
    // stay at its address: a copied or moved Slot would still refer to the old one's `owned`.
    void Hold(Value v) {
        owned = std::move(v);
        ref = &owned;
    }
};

// Names used in error messages, as in "len of type int".
const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "bool";
        case Value::Kind::Int: return "int";
        case Value::Kind::Float: return "float";
        case Value::Kind::String: return "string";
        case Value::Kind::List: return "list";
        case Value::Kind::Map: return "map";
        case Value::Kind::Record: return "record";
        case Value::Kind::SafeHtml: return "html";
        case Value::Kind::SafeJs: return "js";
    }
    return "value";
}

// Evaluation returns a pointer either to `scratch` or to a value that stays
// put for the whole run (template literals, page data, variables), so field
// reads never copy. nullptr means an error was recorded.
class Executor {
public:
    // The name, callees, data and output are kept as references or views and must outlive the run.
    // Slot 0 is $, so slotCount must be at least 1.
    Executor(std::string_view name, int slotCount, const std::vector<Callee>& callees, const Value& data,
             std::string& out)
        : name_(name),
          errorSource_(name),
          callees_(callees),
          slots_(static_cast<size_t>(slotCount)),
          dot_(&data),
          out_(out) {
        slots_[0].ref = &data;
    }

    // Output goes straight to the caller's string, so text appended before an error is still there
    // when an error Status comes back.
    orlix::Status Run(const NodeList& root) {
        if (RunList(root)) return orlix::Ok();
        return SourceError(errorSource_, errorLine_, error_);
    }

private:
    // Copies name_ at the moment of failure, because RunInvoke puts the caller's name back while
    // unwinding and the error would otherwise name the wrong template. Returns false so that a
    // caller can fail in one statement.
    bool Fail(int line, std::string message) {
        errorSource_ = name_;
        errorLine_ = line;
        error_ = std::move(message);
        return false;
    }

    bool RunList(const NodeList& nodes) {
        for (const Node& node : nodes)
            if (!RunNode(node)) return false;
        return true;
    }

    bool RunNode(const Node& node) {
        switch (node.kind) {
            case Node::Kind::Text: out_ += node.text; return true;
            case Node::Kind::Output: {
                // Has to live until AppendEscaped is done, since v may point to it.
                Value scratch;
                const Value* v = Eval(node.expr, scratch);
                if (!v) return false;
                AppendEscaped(node.plan, *v, out_, buffers_);
                return true;
            }
            case Node::Kind::Assign: {
                Value scratch;
                const Value* v = Eval(node.expr, scratch);
                if (!v) return false;
                // A computed value is moved out of scratch; one that lives elsewhere is copied, so
                // the variable does not depend on the place it was read from.
                slots_[static_cast<size_t>(node.slot)].Hold(v == &scratch ? std::move(scratch) : Value(*v));
                return true;
            }
            case Node::Kind::If: return RunIf(node);
            case Node::Kind::With: return RunWith(node);
            case Node::Kind::Range: return RunRange(node);
            case Node::Kind::Invoke: return RunInvoke(node);
        }
        return true;
    }

    // The callee gets variables of its own, with $ and dot the argument.
    bool RunInvoke(const Node& node) {
        // Checked before any state changes, so there is nothing to restore. With the limit at
        // 1000, a thousand nested calls run and the next one fails.
        if (callDepth_ >= kMaxCallDepth) return Fail(node.line, "templates call each other too deeply");
        if (++calls_ > kMaxCalls) return Fail(node.line, "too many template calls");
        Value holder;
        const Value* arg = &kNull;
        // Evaluated while the caller's slots and dot are still in place; after the swap below, the
        // same expression would read the callee's variables. Without an argument the callee sees
        // null.
        if (node.hasArg) arg = Eval(node.expr, holder);
        if (!arg) return false;
        const Callee& callee = callees_[static_cast<size_t>(node.callee)];
        std::vector<Slot> frame(static_cast<size_t>(callee.slotCount));
        frame[0].ref = arg;
        std::swap(slots_, frame);  // the caller's slots keep their addresses
        const Value* savedDot = std::exchange(dot_, arg);
        // Errors raised in the body now carry the callee's source name.
        std::string_view caller = std::exchange(name_, callee.source);
        ++callDepth_;
        // The result is kept rather than returned at once, so the caller's name, dot and slots are
        // restored on failure too.
        bool ok = RunList(callee.body);
        --callDepth_;
        name_ = caller;
        dot_ = savedDot;
        std::swap(slots_, frame);
        return ok;
    }

    // Conditions are tried in order and those after the first true one are not evaluated.
    bool RunIf(const Node& node) {
        for (const IfBranch& branch : node.branches) {
            Value scratch;
            const Value* v = Eval(branch.condition, scratch);
            if (!v) return false;
            if (v->Truthy()) return RunList(branch.body);
        }
        return RunList(node.elseBody);
    }

    // The else body runs with dot unchanged. `holder` lives until the body has finished because
    // dot may point to it.
    bool RunWith(const Node& node) {
        Value holder;
        const Value* v = Eval(node.expr, holder);
        if (!v) return false;
        if (!v->Truthy()) return RunList(node.elseBody);
        const Value* saved = dot_;
        dot_ = v;
        bool ok = RunList(node.body);
        dot_ = saved;
        return ok;
    }

    // Null, an empty list and an empty map run the else body; a value that is neither null, list
    // nor map is an error, so ranging over an int fails instead of printing nothing.
    bool RunRange(const Node& node) {
        Value holder;  // keeps a computed list alive while it is walked
        const Value* v = Eval(node.expr, holder);
        if (!v) return false;
        switch (v->kind()) {
            case Value::Kind::Null: return RunList(node.elseBody);
            case Value::Kind::List:
                if (v->AsList().empty()) return RunList(node.elseBody);
                return RangeList(node, v->AsList());
            case Value::Kind::Map:
                if (v->AsMap().empty()) return RunList(node.elseBody);
                return RangeMap(node, v->AsMap());
            default:
                return Fail(node.line, std::string("range can't iterate over a value of type ") + KindName(v->kind()));
        }
    }

    // Dot is restored after the loop even when the body fails, which ends the loop through `ok`.
    bool RangeList(const Node& node, const List& items) {
        const Value* saved = dot_;
        bool ok = true;
        for (size_t i = 0; ok && i < items.size(); ++i) {
            // The index exists nowhere as a Value, so the slot holds its own. It counts from 0,
            // and a negative keySlot means the loop declares no key variable.
            if (node.keySlot >= 0) slots_[static_cast<size_t>(node.keySlot)].Hold(Value(static_cast<int64_t>(i)));
            BindElement(node, items[i]);
            ok = RunList(node.body);
        }
        dot_ = saved;
        return ok;
    }

    // Same scheme as RangeList, but the key variable gets a copy of the entry's key, in the map's
    // own iteration order.
    bool RangeMap(const Node& node, const Map& entries) {
        const Value* saved = dot_;
        bool ok = true;
        for (auto it = entries.begin(); ok && it != entries.end(); ++it) {
            if (node.keySlot >= 0) slots_[static_cast<size_t>(node.keySlot)].Hold(Value(it->first));
            BindElement(node, it->second);
            ok = RunList(node.body);
        }
        dot_ = saved;
        return ok;
    }

    // Dot and the value variable point at the element without copying it, so the container must
    // stay alive and unchanged while the body runs.
    void BindElement(const Node& node, const Value& element) {
        dot_ = &element;
        if (node.valueSlot >= 0) slots_[static_cast<size_t>(node.valueSlot)].ref = &element;
    }

    // ---- expressions ----

    const Value* Eval(const Expr& e, Value& scratch) {
        // The result may or may not be in scratch, so callers that want to move it compare
        // addresses first. A null value is a valid result; only nullptr means failure.
        switch (e.kind) {
            case Expr::Kind::Literal: return &e.literal;
            case Expr::Kind::Dot: return dot_;
            case Expr::Kind::Variable: return slots_[static_cast<size_t>(e.slot)].ref;
            case Expr::Kind::Field: return EvalField(e, scratch);
            case Expr::Kind::Call: return CallFunction(e, scratch);
            case Expr::Kind::Builtin: return CallBuiltin(e, scratch);
        }
        return &kNull;
    }

    // Follows the names from left to right, so for .a.b the value of .a is looked up first and b
    // in that. The first missing name ends the walk with null, not an error.
    const Value* EvalField(const Expr& e, Value& scratch) {
        const Value* base = Eval(e.args[0], scratch);
        if (!base) return nullptr;
        const Value* current = base;
        for (const std::string& name : e.fields) {
            current = current->Field(name);
            if (!current) return &kNull;  // a missing key reads as empty
        }
        // The copy goes through a temporary because `current` points inside scratch; assigning
        // directly would overwrite the value being read.
        if (base == &scratch && current != &scratch) {
            // The field lives inside a computed value held by scratch.
            Value field = *current;
            scratch = std::move(field);
            return &scratch;
        }
        return current;
    }

    // Up to six arguments sit in a local array; a call with seven uses the vector instead.
    const Value* CallFunction(const Expr& e, Value& scratch) {
        constexpr size_t kInline = 6;
        std::array<Value, kInline> inlineArgs;
        std::vector<Value> heapArgs;
        size_t n = e.args.size();
        Value* args = inlineArgs.data();
        if (n > kInline) {
            heapArgs.resize(n);
            args = heapArgs.data();
        }
        for (size_t i = 0; i < n; ++i) {
            // Each argument's own cell serves as its scratch, so a computed value is already in
            // place. Others are copied in, because the function takes one contiguous span of
            // values.
            const Value* v = Eval(e.args[i], args[i]);
            if (!v) return nullptr;
            if (v != &args[i]) args[i] = *v;
        }
        // An exception from a program-supplied function becomes a template error with the line of
        // the call, so it does not escape through the executor.
        try {
            scratch = (*e.function)(std::span<const Value>(args, n));
        } catch (const std::exception& ex) {
            Fail(e.line, "error calling " + e.name + ": " + ex.what());
            return nullptr;
        } catch (...) {
            Fail(e.line, "error calling " + e.name);
            return nullptr;
        }
        return &scratch;
    }

    const Value* CallBuiltin(const Expr& e, Value& scratch) {
        switch (e.builtin) {
            case Builtin::And:
            case Builtin::Or: return AndOr(e, scratch);
            case Builtin::Not: {
                const Value* v = Eval(e.args[0], scratch);
                if (!v) return nullptr;
                // Read before scratch is assigned, as v may point to scratch.
                bool result = !v->Truthy();
                scratch = Value(result);
                return &scratch;
            }
            case Builtin::Len: {
                const Value* v = Eval(e.args[0], scratch);
                if (!v) return nullptr;
                int64_t length = 0;
                if (!LengthOf(*v, length)) {
                    Fail(e.line, std::string("error calling len: len of type ") + KindName(v->kind()));
                    return nullptr;
                }
                scratch = Value(length);
                return &scratch;
            }
            case Builtin::Print: return Print(e, scratch);
            default: return Compare(e, scratch);
        }
    }

    // "and" yields the first false argument or the last one; "or" the first
    // true argument or the last one. Later arguments are not evaluated.
    const Value* AndOr(const Expr& e, Value& scratch) {
        // The value that stops the scan: true for "or", false for "and". The argument itself is
        // returned, not a bool, so "and" over a true x, a false y and z yields y and leaves z
        // unevaluated.
        bool wantTrue = e.builtin == Builtin::Or;
        for (size_t i = 0; i < e.args.size(); ++i) {
            const Value* v = Eval(e.args[i], scratch);
            if (!v) return nullptr;
            if (v->Truthy() == wantTrue || i + 1 == e.args.size()) return v;
        }
        return &kNull;
    }

    // Tests the first argument against each later one and stops at the first match, so eq with a,
    // b, c means a equals b or a equals c. With a single argument the result is false.
    const Value* Compare(const Expr& e, Value& scratch) {
        Value leftHeld;
        const Value* left = Eval(e.args[0], leftHeld);
        if (!left) return nullptr;
        bool result = false;
        for (size_t i = 1; i < e.args.size() && !result; ++i) {
            Value rightHeld;
            const Value* right = Eval(e.args[i], rightHeld);
            if (!right) return nullptr;
            bool ordering = e.builtin != Builtin::Eq && e.builtin != Builtin::Ne;
            Comparison cmp = ordering ? CompareForOrder(*left, *right) : CompareForEquality(*left, *right);
            if (cmp.error) {
                Fail(e.line, "error calling " + e.name + ": " + cmp.error);
                return nullptr;
            }
            result = Holds(e.builtin, cmp.order);
        }
        scratch = Value(result);
        return &scratch;
    }

    // Le and Ge list the orders they accept instead of negating the opposite, so an order other
    // than Less, Equal or Greater makes them false, while Ne holds for it.
    static bool Holds(Builtin op, Order order) {
        switch (op) {
            case Builtin::Eq: return order == Order::Equal;
            case Builtin::Ne: return order != Order::Equal;
            case Builtin::Lt: return order == Order::Less;
            case Builtin::Le: return order == Order::Less || order == Order::Equal;
            case Builtin::Gt: return order == Order::Greater;
            case Builtin::Ge: return order == Order::Greater || order == Order::Equal;
            default: return false;
        }
    }

    const Value* Print(const Expr& e, Value& scratch) {
        // Sized up front and never grown, since `values` may point into `held`.
        std::vector<Value> held(e.args.size());
        std::vector<const Value*> values(e.args.size());
        for (size_t i = 0; i < e.args.size(); ++i) {
            values[i] = Eval(e.args[i], held[i]);
            if (!values[i]) return nullptr;
        }
        std::string text;
        AppendPrint(text, values.data(), values.size());
        scratch = Value(std::move(text));
        return &scratch;
    }

    // Recursive templates end here rather than in a stack overflow, and a
    // template that calls itself more than once per level (2^depth calls)
    // ends rather than running for ever.
    static constexpr int kMaxCallDepth = 1000;
    // Counted over the whole run and never reduced on return, unlike the depth.
    static constexpr int kMaxCalls = 1'000'000;

    // The source being run now; errorSource_ is the one that failed.
    std::string_view name_;
    std::string_view errorSource_;
    const std::vector<Callee>& callees_;
    int callDepth_ = 0;
    int calls_ = 0;
    // Variables of the template being run; RunInvoke swaps the whole vector for a call.
    std::vector<Slot> slots_;
    const Value* dot_;
    std::string& out_;
    EscapeBuffers buffers_;
    int errorLine_ = 0;
    std::string error_;
};

}  // namespace

orlix::Status ExecuteTree(std::string_view name, const NodeList& root, int slotCount,
                          const std::vector<Callee>& callees, const Value& data, std::string& out) {
    return Executor(name, slotCount, callees, data, out).Run(root);
}

}  // namespace orlix::tmpl
