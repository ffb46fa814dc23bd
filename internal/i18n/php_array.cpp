#include "internal/i18n/php_array.h"

#include <string_view>

namespace orlix::i18n {
namespace {

constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

std::string_view Trim(std::string_view s, std::string_view chars = kAsciiSpace) {
    const auto first = s.find_first_not_of(chars);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(chars);
    return s.substr(first, last - first + 1);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        const auto pos = text.find(from);
        if (pos == std::string_view::npos) break;
        out.append(text.substr(0, pos));
        out.append(to);
        text.remove_prefix(pos + from.size());
    }
    out.append(text);
    return out;
}

enum class LineRead { kLine, kEnd, kTooLong };

// Reads up to the next line feed, dropping it and one carriage return before
// it. Stops early on an over-long line so a file without line breaks cannot
// make us buffer it whole.
LineRead ReadLine(std::streambuf& buf, std::string& line) {
    line.clear();
    bool readAny = false;
    for (;;) {
        const int c = buf.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            if (!readAny) return LineRead::kEnd;
            break;
        }
        readAny = true;
        if (c == '\n') break;
        // One extra byte is allowed for the carriage return that may precede
        // the line feed; anything beyond it is too long whatever follows.
        if (line.size() > kMaxDictionaryLine) return LineRead::kTooLong;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.size() > kMaxDictionaryLine ? LineRead::kTooLong : LineRead::kLine;
}

bool IsCommentLine(std::string_view line) {
    return line.starts_with("//") || line.starts_with("/*") || line.starts_with("*") ||
           line.starts_with("#");
}

bool IsQuotedBy(std::string_view value, char quote) {
    return value.size() >= 2 && value.front() == quote && value.back() == quote;
}

std::string ParseValue(std::string_view raw) {
    std::string_view value = Trim(raw);
    if (value.ends_with(',')) {
        value.remove_suffix(1);
        value = Trim(value);
    }
    if (IsQuotedBy(value, '\'') || IsQuotedBy(value, '"')) value = value.substr(1, value.size() - 2);
    // Only escaped quotes are interpreted; "\n" and other escapes stay as written.
    return ReplaceAll(ReplaceAll(value, "\\'", "'"), "\\\"", "\"");
}

void ParseLine(std::string_view line, Dictionary& dict) {
    line = Trim(line);
    if (IsCommentLine(line)) return;
    const auto arrow = line.find("=>");
    if (arrow == std::string_view::npos) return;
    const std::string_view key = Trim(Trim(line.substr(0, arrow)), "'\" ");
    if (key.empty()) return;
    dict.insert_or_assign(std::string(key), ParseValue(line.substr(arrow + 2)));
}

}  // namespace

Dictionary parsePHPArray(std::istream& in) {
    Dictionary dict;
    std::streambuf* buf = in.rdbuf();
    if (buf == nullptr) return dict;
    std::string line;
    try {
        while (ReadLine(*buf, line) == LineRead::kLine) ParseLine(line, dict);
    } catch (...) {
        // A stream that fails by throwing counts as unreadable: keep what was read.
    }
    return dict;
}

Dictionary parsePHPArray(std::istream* in) {
    if (in == nullptr) return {};
    return parsePHPArray(*in);
}

}  // namespace orlix::i18n
