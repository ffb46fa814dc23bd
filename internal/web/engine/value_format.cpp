/*
 * Turns template values into text in two forms, display and JSON, by appending to a string the
 * caller owns. AppendDisplay and AppendJson switch on the kind of the value and recurse into the
 * elements of lists, maps and records. Both write numbers through AppendInt and AppendFloat, and a
 * finite float is first split into digits and an exponent and then laid out in fixed or exponent
 * form. No state is kept between calls.
 */
#include "internal/web/engine/value_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "internal/web/engine/utf8.h"

namespace orlix::tmpl {

void AppendInt(std::string& out, int64_t i) {
    // The longest int64_t, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and its error code needs no check.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, res.ptr);
}

namespace {

// Splits the shortest scientific form "d.ddde±x" into its digits and the
// decimal exponent of the first digit.
void ShortestDigits(double d, std::string& digits, int& exponent) {
    // A double needs at most 24 characters in this form: sign, 17 digits, point and an exponent
    // such as e-308.
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
    // The 'e' is found because the caller has already dealt with NaN and infinity, whose text has
    // no exponent.
    size_t e = text.find('e');
    // Dropping the point leaves the bare digits: 12.5 is written as 1.25e+01 and gives "125" with
    // exponent 1.
    for (char c : text.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    // to_chars writes no terminator, so the tail is copied into a string for atoi, which accepts
    // the plus sign and leading zero of "+01".
    exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
}

// A single digit gets no point, so "1" with exponent 21 becomes 1e+21, while "125" with the same
// exponent becomes 1.25e+21.
void AppendExponentForm(std::string& out, const std::string& digits, int exponent) {
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    // The exponent has at least two digits, as in 1e-05.
    if (magnitude < 10) out += '0';
    AppendInt(out, magnitude);
}

void AppendFixedForm(std::string& out, const std::string& digits, int exponent) {
    if (exponent < 0) {
        out += "0.";
        // The first digit sits -exponent places after the point, so one zero fewer goes before it:
        // 0.05 has digits "5" and exponent -2, which gives one zero.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    size_t intDigits = static_cast<size_t>(exponent) + 1;
    // The digits end before the units place, so zeros fill the gap: 100 has digits "1" and
    // exponent 2, hence three integer digits and two zeros.
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
        return;
    }
    out.append(digits, 0, intDigits);
    out += '.';
    out.append(digits, intDigits);
}

}  // namespace

void AppendFloat(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "+Inf" : "-Inf";
        return;
    }
    // signbit also catches negative zero, which d < 0 would miss, so -0.0 prints as -0. From here
    // on d is not negative.
    if (std::signbit(d)) {
        out += '-';
        d = -d;
    }
    if (d == 0) {
        out += '0';
        return;
    }
    std::string digits;
    int exponent = 0;
    ShortestDigits(d, digits, exponent);
    if (exponent < -4 || exponent >= 21)
        AppendExponentForm(out, digits, exponent);
    else
        AppendFixedForm(out, digits, exponent);
}

namespace {

void AppendDisplayList(std::string& out, const List& list) {
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ' ';
        AppendDisplay(out, list[i]);
    }
    out += ']';
}

// Entries come out in the iteration order of Map, with keys written as they are, without quotes.
void AppendDisplayMap(std::string& out, const Map& map) {
    out += "map[";
    bool first = true;
    for (const auto& [key, value] : map) {
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendDisplay(out, value);
    }
    out += ']';
}

// Only the values are written, not the field names. Fields with an empty JSON name appear here
// although AppendJson leaves them out.
void AppendDisplayRecord(std::string& out, const RecordFields& fields) {
    out += '{';
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ' ';
        AppendDisplay(out, fields[i].value);
    }
    out += '}';
}

}  // namespace

// Null adds nothing, but the separators around it stay: a list of 1, null and 2 prints as [1, two
// spaces and 2].
void AppendDisplay(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: return;
        case Value::Kind::Bool: out += v.AsBool() ? "true" : "false"; return;
        case Value::Kind::Int: AppendInt(out, v.AsInt()); return;
        case Value::Kind::Float: AppendFloat(out, v.AsFloat()); return;
        case Value::Kind::String:
        case Value::Kind::SafeHtml:
        case Value::Kind::SafeJs: out += v.AsString(); return;
        case Value::Kind::List: AppendDisplayList(out, v.AsList()); return;
        case Value::Kind::Map: AppendDisplayMap(out, v.AsMap()); return;
        case Value::Kind::Record: AppendDisplayRecord(out, v.AsRecord()); return;
    }
}

// The result refers to the text of the value or to scratch, so it must not be used after either
// changes or goes away. Reusing scratch for a second non-text value overwrites the first result.
std::string_view DisplayText(const Value& v, std::string& scratch) {
    if (v.IsText()) return v.AsString();
    scratch.clear();
    AppendDisplay(scratch, v);
    return scratch;
}

namespace {

const char kHex[] = "0123456789abcdef";

void AppendUnicodeEscape(std::string& out, char32_t c) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            utf8::Rune r = utf8::Decode(s, i);
            // JavaScript before ES2019 treats U+2028 and U+2029 as line ends inside a string
            // literal, so they cannot stand raw in a script.
            if (r.code == utf8::kReplacement || r.code == 0x2028 || r.code == 0x2029)
                AppendUnicodeEscape(out, r.code);
            else
                out.append(s.substr(i, r.length));
            i += r.length;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Escaping these keeps a value such as </script> from ending the surrounding script
            // element, and a JSON reader still gets the same characters back.
            case '<':
            case '>':
            case '&': AppendUnicodeEscape(out, c); break;
            default:
                // JSON forbids raw control characters below 0x20.
                if (c < 0x20)
                    AppendUnicodeEscape(out, c);
                else
                    out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

namespace {

void AppendJsonNumber(std::string& out, double d) {
    // JSON has no NaN or infinity.
    if (std::isnan(d) || std::isinf(d))
        out += "null";
    else
        AppendFloat(out, d);
}

}  // namespace

void AppendJson(std::string& out, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: out += "null"; return;
        case Value::Kind::Bool: out += v.AsBool() ? "true" : "false"; return;
        case Value::Kind::Int: AppendInt(out, v.AsInt()); return;
        case Value::Kind::Float: AppendJsonNumber(out, v.AsFloat()); return;
        // Markup and script kinds get no special treatment here: they are quoted and escaped like
        // plain strings.
        case Value::Kind::String:
        case Value::Kind::SafeHtml:
        case Value::Kind::SafeJs: AppendJsonString(out, v.AsString()); return;
        case Value::Kind::List: {
            out += '[';
            bool first = true;
            for (const Value& item : v.AsList()) {
                if (!first) out += ',';
                first = false;
                AppendJson(out, item);
            }
            out += ']';
            return;
        }
        case Value::Kind::Map: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : v.AsMap()) {
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, key);
                out += ':';
                AppendJson(out, item);
            }
            out += '}';
            return;
        }
        case Value::Kind::Record: {
            out += '{';
            bool first = true;
            for (const RecordField& field : v.AsRecord()) {
                // Skipped before the comma is considered, which is why a flag and not the position
                // decides on the separator.
                if (field.json.empty()) continue;
                if (!first) out += ',';
                first = false;
                AppendJsonString(out, field.json);
                out += ':';
                AppendJson(out, field.value);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace orlix::tmpl
