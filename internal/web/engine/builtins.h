#pragma once
// Comparison and length rules of the builtin functions.
#include <cstdint>
#include <string>

#include "internal/web/engine/value.h"

namespace orlix::tmpl {

enum class Order : int8_t { Less = -1, Equal = 0, Greater = 1, Unordered = 2 };

struct Comparison {
    Order order = Order::Unordered;
    const char* error = nullptr;  // set when the two values cannot be compared
};

// Numbers compare with numbers (integers and decimals mixed), texts with
// texts, flags with flags (equality only). A missing value (null) equals only
// another null and is neither less nor greater than anything.
Comparison CompareForEquality(const Value& a, const Value& b);
Comparison CompareForOrder(const Value& a, const Value& b);

// Length of a text (bytes), list or map; null has length 0.
bool LengthOf(const Value& v, int64_t& length);

// Texts side by side; other values set apart by a blank, as print does.
void AppendPrint(std::string& out, const Value* const* args, size_t count);

}  // namespace orlix::tmpl
