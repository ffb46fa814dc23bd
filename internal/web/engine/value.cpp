/*
 * Builds, converts and reads the dynamic values a template works on. Constructors and factories
 * set a kind tag together with the matching variant member; the readers go by one or the other and
 * fall back to a zero value or a static empty object instead of failing. Lists, maps and records
 * sit behind shared pointers to const data, so copies of a Value share them. JSON and display text
 * are left to AppendJson and AppendDisplay.
 */
#include "internal/web/engine/value.h"

#include <charconv>

#include "internal/web/engine/value_format.h"

namespace orlix::tmpl {

Value::Value(bool b) : kind_(Kind::Bool), data_(b) {}
Value::Value(int i) : kind_(Kind::Int), data_(int64_t{i}) {}
Value::Value(int64_t i) : kind_(Kind::Int), data_(i) {}
Value::Value(double d) : kind_(Kind::Float), data_(d) {}
Value::Value(std::string s) : kind_(Kind::String), data_(std::move(s)) {}
// A null pointer becomes empty text, since std::string must not be built from one.
Value::Value(const char* s) : kind_(Kind::String), data_(std::string(s ? s : "")) {}
Value::Value(std::string_view s) : kind_(Kind::String), data_(std::string(s)) {}

Value Value::MakeList(List items) {
    return Value(Kind::List, std::make_shared<const List>(std::move(items)));
}
Value Value::MakeMap(Map entries) {
    return Value(Kind::Map, std::make_shared<const Map>(std::move(entries)));
}
Value Value::MakeRecord(RecordFields fields) {
    return Value(Kind::Record, std::make_shared<const RecordFields>(std::move(fields)));
}
// Held as the same std::string as a plain String; only the kind tells them apart, so a Value
// rebuilt from AsString() loses the mark.
Value Value::SafeHtml(std::string html) { return Value(Kind::SafeHtml, std::move(html)); }
Value Value::SafeJs(std::string js) { return Value(Kind::SafeJs, std::move(js)); }

bool Value::Truthy() const {
    switch (kind_) {
        case Kind::Null: return false;
        case Kind::Bool: return std::get<bool>(data_);
        case Kind::Int: return std::get<int64_t>(data_) != 0;
        case Kind::Float: return std::get<double>(data_) != 0;
        case Kind::String:
        case Kind::SafeHtml:
        case Kind::SafeJs: return !std::get<std::string>(data_).empty();
        case Kind::List: return !AsList().empty();
        case Kind::Map: return !AsMap().empty();
        // A record counts as true even when it has no fields, unlike an empty map.
        case Kind::Record: return true;
    }
    return false;
}

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// All or nothing: "12px", "" and an out-of-range number give 0, and so does "4.5" read as int64_t.
// from_chars accepts no leading blanks or "+", hence the trimming.
template <class T>
T ParseNumber(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    T out{};
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return T{};
    return out;
}

}  // namespace

bool Value::AsBool() const {
    if (kind_ == Kind::Bool) return std::get<bool>(data_);
    // Stricter than Truthy: the texts "false" and "yes" are truthy because they are not empty, but
    // give false here.
    if (IsText()) return AsString() == "true" || AsString() == "1";
    if (IsNumber()) return Truthy();
    return false;
}

int64_t Value::AsInt() const {
    switch (kind_) {
        case Kind::Int: return std::get<int64_t>(data_);
        case Kind::Float: {
            double d = std::get<double>(data_);
            // Out-of-range conversion is undefined; clamp instead.
            if (!(d == d)) return 0;
            // The limit lies just under 2^63, about 9.223e18, so whatever passes both tests fits;
            // the cast then drops the fraction, -2.7 becoming -2.
            if (d >= 9.2e18) return INT64_MAX;
            if (d <= -9.2e18) return INT64_MIN;
            return static_cast<int64_t>(d);
        }
        case Kind::Bool: return std::get<bool>(data_) ? 1 : 0;
        case Kind::String: return ParseNumber<int64_t>(AsString());
        default: return 0;
    }
}

double Value::AsFloat() const {
    switch (kind_) {
        case Kind::Float: return std::get<double>(data_);
        case Kind::Int: return static_cast<double>(std::get<int64_t>(data_));
        case Kind::Bool: return std::get<bool>(data_) ? 1 : 0;
        case Kind::String: return ParseNumber<double>(AsString());
        default: return 0;
    }
}

// Selects by stored type, so all three text kinds answer. The reference points into this value, or
// to a static that outlives it.
const std::string& Value::AsString() const {
    static const std::string empty;
    if (const auto* s = std::get_if<std::string>(&data_)) return *s;
    return empty;
}

const List& Value::AsList() const {
    static const List empty;
    if (const auto* p = std::get_if<std::shared_ptr<const List>>(&data_)) return **p;
    return empty;
}

const Map& Value::AsMap() const {
    static const Map empty;
    if (const auto* p = std::get_if<std::shared_ptr<const Map>>(&data_)) return **p;
    return empty;
}

const RecordFields& Value::AsRecord() const {
    static const RecordFields empty;
    if (const auto* p = std::get_if<std::shared_ptr<const RecordFields>>(&data_)) return **p;
    return empty;
}

// A key that holds null yields a pointer to a Null value, a missing key yields nullptr. The result
// points into the shared map or record, so it stays valid only while some Value holds that data.
const Value* Value::Field(std::string_view name) const {
    if (kind_ == Kind::Map) {
        const Map& map = AsMap();
        auto it = map.find(name);
        return it == map.end() ? nullptr : &it->second;
    }
    if (kind_ == Kind::Record) {
        // A linear search in field order; with duplicate names the first one wins.
        for (const RecordField& field : AsRecord())
            if (field.name == name) return &field.value;
    }
    return nullptr;
}

std::string Value::ToJson() const {
    std::string out;
    AppendJson(out, *this);
    return out;
}

std::string Value::ToDisplay() const {
    std::string out;
    AppendDisplay(out, *this);
    return out;
}

}  // namespace orlix::tmpl
