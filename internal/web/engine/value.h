#pragma once
// The data a page template reads: a small dynamic value (null, flag, number,
// text, list, map, record) plus two kinds of text that are already safe for a
// given context. Lists, maps and records are shared immutable data, so copying
// a Value never copies a table of rows.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orlix::tmpl {

class Value;
struct RecordField;
using List = std::vector<Value>;
using Map = std::map<std::string, Value, std::less<>>;
using RecordFields = std::vector<RecordField>;

class Value {
public:
    enum class Kind : uint8_t { Null, Bool, Int, Float, String, List, Map, Record, SafeHtml, SafeJs };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b);
    Value(int i);
    Value(int64_t i);
    Value(double d);
    Value(std::string s);
    Value(const char* s);
    Value(std::string_view s);
    // Any other integer type (size_t, unsigned, long long) reads as Int.
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, int64_t>)
    Value(T i) : Value(static_cast<int64_t>(i)) {}
    // Without this a stray pointer would silently become a Bool.
    template <class T>
    Value(const T*) = delete;

    static Value MakeList(List items);
    static Value MakeMap(Map entries);
    static Value MakeRecord(RecordFields fields);  // field order kept; lookup by name
    static Value SafeHtml(std::string html);
    static Value SafeJs(std::string js);

    Kind kind() const { return kind_; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::Float; }
    bool IsText() const { return kind_ == Kind::String || kind_ == Kind::SafeHtml || kind_ == Kind::SafeJs; }

    // False for null, false, 0, 0.0, empty text, empty list or map.
    bool Truthy() const;

    // Lenient conversions: a value of another kind gives the zero fallback;
    // texts holding a number are read as that number.
    bool AsBool() const;
    int64_t AsInt() const;
    double AsFloat() const;
    const std::string& AsString() const;  // text of String/SafeHtml/SafeJs, "" otherwise
    const List& AsList() const;
    const Map& AsMap() const;
    const RecordFields& AsRecord() const;

    // Map key or record field name; nullptr when missing or not a map/record.
    const Value* Field(std::string_view name) const;

    // Compact JSON; records use their JSON keys in field order and leave out
    // fields without one. "<", ">" and "&" are written as \u escapes so the
    // text can stand inside a script element; invalid UTF-8 becomes U+FFFD.
    std::string ToJson() const;
    // The value as text: numbers in their shortest exact form, true/false,
    // null as "", lists as [a b], maps as map[k:v], records as {a b}.
    std::string ToDisplay() const;

private:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, std::shared_ptr<const List>,
                                 std::shared_ptr<const Map>, std::shared_ptr<const RecordFields>>;
    Value(Kind kind, Storage data) : kind_(kind), data_(std::move(data)) {}

    Kind kind_ = Kind::Null;
    Storage data_;
};

struct RecordField {
    std::string name;  // the name templates use (.Field)
    std::string json;  // the JSON key; empty leaves the field out of JSON
    Value value;
};

}  // namespace orlix::tmpl
