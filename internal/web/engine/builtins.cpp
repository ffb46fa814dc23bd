/*
 * Ranks two template values, measures one and prints argument lists. Both comparisons settle null
 * first, then send numbers and texts to OrderOf, and return an order together with an error text.
 * Unordered alone means that the values have no order; only a non-null error says the pair may not
 * be compared, so a caller has to look at both fields.
 */
#include "internal/web/engine/builtins.h"

#include "internal/web/engine/value_format.h"

namespace orlix::tmpl {
namespace {

// Tries three relations because a floating-point NaN fails them all: NaN against 1.0 falls through
// to Unordered.
template <class T>
Order OrderOf(const T& a, const T& b) {
    if (a < b) return Order::Less;
    if (b < a) return Order::Greater;
    if (a == b) return Order::Equal;
    return Order::Unordered;  // NaN
}

Order CompareNumbers(const Value& a, const Value& b) {
    // Integers stay integers here; as floating point, two large neighbours could round to one
    // value and look equal.
    if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Int) return OrderOf(a.AsInt(), b.AsInt());
    return OrderOf(a.AsFloat(), b.AsFloat());
}

bool IsComposite(const Value& v) {
    return v.kind() == Value::Kind::List || v.kind() == Value::Kind::Map || v.kind() == Value::Kind::Record;
}

}  // namespace

Comparison CompareForEquality(const Value& a, const Value& b) {
    bool aNull = a.kind() == Value::Kind::Null, bNull = b.kind() == Value::Kind::Null;
    // Decided before the composite test, so a list against null gives Unordered without an error.
    if (aNull || bNull) return {aNull && bNull ? Order::Equal : Order::Unordered, nullptr};
    if (IsComposite(a) || IsComposite(b)) return {Order::Unordered, "non-comparable type"};
    if (a.IsNumber() && b.IsNumber()) return {CompareNumbers(a, b), nullptr};
    if (a.IsText() && b.IsText()) return {OrderOf(a.AsString(), b.AsString()), nullptr};
    if (a.kind() == Value::Kind::Bool && b.kind() == Value::Kind::Bool)
        return {a.AsBool() == b.AsBool() ? Order::Equal : Order::Unordered, nullptr};
    return {Order::Unordered, "incompatible types for comparison"};
}

Comparison CompareForOrder(const Value& a, const Value& b) {
    if (a.kind() == Value::Kind::Null || b.kind() == Value::Kind::Null) return {Order::Unordered, nullptr};
    if (a.IsNumber() && b.IsNumber()) return {CompareNumbers(a, b), nullptr};
    if (a.IsText() && b.IsText()) return {OrderOf(a.AsString(), b.AsString()), nullptr};
    // Same kind but no ranking, such as two flags or two lists; a number against a text gets the
    // other message.
    if (a.kind() == b.kind()) return {Order::Unordered, "invalid type for comparison"};
    return {Order::Unordered, "incompatible types for comparison"};
}

// A false result leaves length untouched.
bool LengthOf(const Value& v, int64_t& length) {
    switch (v.kind()) {
        case Value::Kind::Null: length = 0; return true;
        case Value::Kind::String:
        case Value::Kind::SafeHtml:
        case Value::Kind::SafeJs: length = static_cast<int64_t>(v.AsString().size()); return true;
        case Value::Kind::List: length = static_cast<int64_t>(v.AsList().size()); return true;
        case Value::Kind::Map: length = static_cast<int64_t>(v.AsMap().size()); return true;
        default: return false;
    }
}

void AppendPrint(std::string& out, const Value* const* args, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // A text on either side suppresses the blank: 1, 2, "a", 3 prints as "1 2a3".
        if (i > 0 && !args[i]->IsText() && !args[i - 1]->IsText()) out += ' ';
        AppendDisplay(out, *args[i]);
    }
}

}  // namespace orlix::tmpl
