/*
 * Splits template source into a list of text items and action items, the latter holding their
 * tokens. Run alternates between copying text up to the next "{{" and handing over to LexAction or
 * LexComment, which report whether the text that follows must lose its leading white space. The
 * position and line counter are shared by all steps, so code that moves past a newline has to
 * count it too. The first error ends the work and is returned with its line in place of the items.
 */
#include "internal/web/engine/lexer.h"

#include <algorithm>
#include <charconv>

#include "internal/web/engine/source_error.h"
#include "internal/web/engine/utf8.h"

namespace orlix::tmpl {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The underscore counts as a letter, so names may start with it.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

int CountLines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}
std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    return s;
}

// Returns -1 for a character that is not a hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds views of the name and source, so both must outlive it. One object serves one Run, which
// moves the items out.
class Lexer {
public:
    Lexer(std::string_view name, std::string_view source) : name_(name), src_(source) {}

    // Each round takes one stretch of text and the action after it. "a {{- x -}} b" gives the text
    // "a", an action with x, and the text "b": the left marker trims the text before it, and the
    // right one is remembered in trimLeading for the next round.
    orlix::Expected<std::vector<Item>> Run() {
        bool trimLeading = false;
        while (true) {
            size_t open = src_.find("{{", pos_);
            std::string_view raw = src_.substr(pos_, open == std::string_view::npos ? std::string_view::npos : open - pos_);
            std::string_view text = trimLeading ? TrimLeft(raw) : raw;
            bool trimLeft = open != std::string_view::npos && HasTrimMarkerAt(open + 2);
            if (trimLeft) text = TrimRight(text);
            AddText(text, line_);
            // Counts in the untrimmed text, since newlines dropped by trimming still move later
            // tokens down. The text item itself gets the line where the raw stretch began.
            line_ += CountLines(raw);
            if (open == std::string_view::npos) break;
            // Skips the dash only; the white space after it is left for the action or comment
            // code.
            pos_ = open + 2 + (trimLeft ? 1 : 0);
            auto trimmed = LexActionOrComment(trimLeft);
            if (!trimmed) return trimmed.error();
            trimLeading = *trimmed;
        }
        return std::move(items_);
    }

private:
    // "{{- " trims: a dash followed by white space (so "{{-3}}" is the number -3).
    bool HasTrimMarkerAt(size_t at) const {
        // Both characters must exist, so a dash at the very end of the source is no marker.
        return at + 1 < src_.size() && src_[at] == '-' && IsSpace(src_[at + 1]);
    }

    void AddText(std::string_view text, int line) {
        // Adjacent actions, or text trimmed away completely, leave no empty item behind.
        if (text.empty()) return;
        items_.push_back(Item{Item::Kind::Text, line, std::string(text), {}});
    }

    orlix::Error Fail(int line, std::string_view what) const { return SourceError(name_, line, what); }

    // Returns whether the action ends with a trim marker.
    orlix::Expected<bool> LexActionOrComment(bool trimmedLeft) {
        size_t start = pos_;
        if (trimmedLeft)
            while (start < src_.size() && IsSpace(src_[start])) ++start;
        if (src_.substr(start, 2) == "/*") {
            // The jump to `start` bypasses SkipSpace, so the newlines in between are counted here.
            line_ += CountLines(src_.substr(pos_, start - pos_));
            pos_ = start;
            return LexComment();
        }
        return LexAction();
    }

    // A comment produces no item, but its right trim marker still applies to the text after it.
    orlix::Expected<bool> LexComment() {
        int startLine = line_;
        size_t close = src_.find("*/", pos_ + 2);
        if (close == std::string_view::npos) return Fail(startLine, "unclosed comment");
        line_ += CountLines(src_.substr(pos_, close - pos_));
        pos_ = close + 2;
        if (src_.substr(pos_, 2) == "}}") {
            pos_ += 2;
            return false;
        }
        // One white space character and "-}}" make up the four characters skipped.
        if (pos_ < src_.size() && IsSpace(src_[pos_]) && src_.substr(pos_ + 1, 3) == "-}}") {
            pos_ += 4;
            return true;
        }
        return Fail(startLine, "comment ends before closing delimiter");
    }

    orlix::Expected<bool> LexAction() {
        // Keeps the line of the opening, which is also the line reported for an unclosed action,
        // however far the scan ran.
        Item item{Item::Kind::Action, line_, {}, {}};
        while (true) {
            bool space = SkipSpace();
            if (pos_ >= src_.size()) return Fail(item.line, "unclosed action");
            if (src_.substr(pos_, 2) == "}}") {
                pos_ += 2;
                items_.push_back(std::move(item));
                return false;
            }
            // The marker needs white space before it and is tested before LexToken, which would
            // reject the dash. In "{{x-}}" there is no space, so that is an error.
            if (space && src_.substr(pos_, 3) == "-}}") {
                pos_ += 3;
                items_.push_back(std::move(item));
                return true;
            }
            Token token{};
            token.line = line_;
            // Keeps apart what would otherwise give equal tokens: ".a.b" and ".a .b" are both two
            // Field tokens, and only this flag on the second differs.
            token.spaceBefore = space;
            if (auto st = LexToken(token); !st) return st.error();
            item.tokens.push_back(std::move(token));
        }
    }

    bool SkipSpace() {
        bool skipped = false;
        while (pos_ < src_.size() && IsSpace(src_[pos_])) {
            if (src_[pos_] == '\n') ++line_;
            ++pos_;
            skipped = true;
        }
        return skipped;
    }

    // `from` may lie past pos_ to leave out a prefix such as "." or "$". The word can be empty,
    // and pos_ always ends up behind it.
    std::string_view TakeWhile(size_t from, bool (*accept)(char)) {
        size_t end = from;
        while (end < src_.size() && accept(src_[end])) ++end;
        std::string_view word = src_.substr(from, end - from);
        pos_ = end;
        return word;
    }

    // Looks ahead without moving: an optional sign, an optional point, then a digit. "-.5"
    // qualifies; ".name" and a lone "-" do not.
    bool StartsNumber() const {
        size_t i = pos_;
        if (i < src_.size() && (src_[i] == '+' || src_[i] == '-')) ++i;
        if (i < src_.size() && src_[i] == '.') ++i;
        return i < src_.size() && IsDigit(src_[i]);
    }

    orlix::Status LexToken(Token& token) {
        char c = src_[pos_];
        auto simple = [&](Token::Kind kind, size_t width) {
            token.kind = kind;
            pos_ += width;
            return orlix::Ok();
        };
        // Must come before the test for ".", or ".5" would be read as Dot followed by 5.
        if (StartsNumber()) return LexNumber(token);
        if (c == '.') {
            if (pos_ + 1 < src_.size() && IsAlpha(src_[pos_ + 1])) {
                token.kind = Token::Kind::Field;
                token.text = TakeWhile(pos_ + 1, IsAlnum);
                return orlix::Ok();
            }
            return simple(Token::Kind::Dot, 1);
        }
        if (c == '$') {
            token.kind = Token::Kind::Variable;
            // A bare "$" gives a Variable with empty text.
            token.text = TakeWhile(pos_ + 1, IsAlnum);
            return orlix::Ok();
        }
        if (IsAlpha(c)) {
            token.kind = Token::Kind::Identifier;
            token.text = TakeWhile(pos_, IsAlnum);
            return orlix::Ok();
        }
        if (c == '"') return LexQuoted(token);
        if (c == '`') return LexRaw(token);
        // A colon without "=" matches nothing here and ends in the error below.
        if (src_.substr(pos_, 2) == ":=") return simple(Token::Kind::Declare, 2);
        if (c == '=') return simple(Token::Kind::Assign, 1);
        if (c == '|') return simple(Token::Kind::Pipe, 1);
        if (c == '(') return simple(Token::Kind::LeftParen, 1);
        if (c == ')') return simple(Token::Kind::RightParen, 1);
        if (c == ',') return simple(Token::Kind::Comma, 1);
        std::string what = "unexpected character '";
        what += c;
        what += "' in action";
        return Fail(line_, what);
    }

    // Takes letters and digits greedily and leaves the judging to ParseNumber, so "12abc" is one
    // bad number and not 12 followed by a name.
    orlix::Status LexNumber(Token& token) {
        size_t start = pos_;
        if (src_[pos_] == '+' || src_[pos_] == '-') ++pos_;
        bool hex = src_.substr(pos_, 2) == "0x" || src_.substr(pos_, 2) == "0X";
        while (pos_ < src_.size()) {
            char c = src_[pos_];
            // A sign continues the number only straight after a decimal exponent letter: "1e-5" is
            // one token. In hex, e is a digit, so "0x1e-5" stops before the dash.
            bool exponentSign = (c == '+' || c == '-') && !hex && (src_[pos_ - 1] == 'e' || src_[pos_ - 1] == 'E');
            if (!IsAlnum(c) && c != '.' && !exponentSign) break;
            ++pos_;
        }
        std::string_view text = src_.substr(start, pos_ - start);
        token.kind = Token::Kind::Literal;
        token.text = text;
        if (!ParseNumber(text, hex, token.literal)) return Fail(line_, "bad number syntax: " + std::string(text));
        return orlix::Ok();
    }

    static bool ParseNumber(std::string_view text, bool hex, Value& out) {
        std::string_view body = text;
        bool negative = false;
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
            negative = body.front() == '-';
            body.remove_prefix(1);
        }
        const char* end = body.data() + body.size();
        if (hex) {
            uint64_t magnitude = 0;
            auto res = std::from_chars(body.data() + 2, end, magnitude, 16);
            // The magnitude is parsed unsigned and must fit int64_t before the sign is applied, so
            // the negation cannot overflow. "-0x10" gives -16; a bare "0x" is refused.
            if (res.ec != std::errc() || res.ptr != end || body.size() == 2 || magnitude > INT64_MAX) return false;
            out = Value(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
            return true;
        }
        bool integral = body.find_first_of(".eE") == std::string_view::npos;
        if (integral) {
            int64_t i = 0;
            // std::from_chars accepts a leading minus but no plus. Keeping the minus lets the
            // smallest int64_t parse, whose magnitude alone would not fit.
            std::string_view signedText = text.front() == '+' ? text.substr(1) : text;
            auto res = std::from_chars(signedText.data(), signedText.data() + signedText.size(), i);
            if (res.ec == std::errc() && res.ptr == signedText.data() + signedText.size()) {
                out = Value(i);
                return true;
            }
            // Only an integer too large for int64_t goes on to be read as a double, as with
            // 9223372036854775808; bad syntax fails here.
            if (res.ec != std::errc::result_out_of_range) return false;
        }
        double d = 0;
        // Parsed without its sign, which is applied afterwards. A value outside the range of
        // double, such as 1e999, is refused.
        auto res = std::from_chars(body.data(), end, d);
        if (res.ec != std::errc() || res.ptr != end) return false;
        out = Value(negative ? -d : d);
        return true;
    }

    // Backslashes have no meaning here and the string may span lines. The token keeps the line it
    // started on because LexAction set it beforehand.
    orlix::Status LexRaw(Token& token) {
        size_t close = src_.find('`', pos_ + 1);
        if (close == std::string_view::npos) return Fail(line_, "unterminated raw quoted string");
        std::string_view text = src_.substr(pos_ + 1, close - pos_ - 1);
        line_ += CountLines(text);
        token.kind = Token::Kind::Literal;
        token.literal = Value(text);
        pos_ = close + 1;
        return orlix::Ok();
    }

    orlix::Status LexQuoted(Token& token) {
        std::string text;
        size_t i = pos_ + 1;
        while (true) {
            // A newline may not occur inside the quotes, so line_ needs no update in this method.
            if (i >= src_.size() || src_[i] == '\n') return Fail(line_, "unterminated quoted string");
            char c = src_[i];
            if (c == '"') break;
            if (c != '\\') {
                text += c;
                ++i;
                continue;
            }
            size_t used = 0;
            // Consuming the escape as a unit keeps an escaped quote from ending the string.
            if (!Unescape(src_.substr(i), text, used)) return Fail(line_, "invalid escape in quoted string");
            i += used;
        }
        token.kind = Token::Kind::Literal;
        token.literal = Value(std::move(text));
        pos_ = i + 1;
        return orlix::Ok();
    }

    // Decodes one backslash escape at the start of s; `used` is its length.
    static bool Unescape(std::string_view s, std::string& out, size_t& used) {
        if (s.size() < 2) return false;
        // The length of the simple escapes; the octal and hex forms replace it.
        used = 2;
        switch (s[1]) {
            case 'a': out += '\a'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'v': out += '\v'; return true;
            case '\\': out += '\\'; return true;
            case '"': out += '"'; return true;
            case '\'': out += '\''; return true;
            case 'x': return UnescapeHex(s, 2, false, out, used);
            case 'u': return UnescapeHex(s, 4, true, out, used);
            case 'U': return UnescapeHex(s, 8, true, out, used);
            default: break;
        }
        // Octal takes exactly three digits and must fit a byte: \101 is 1*64 + 0*8 + 1 = 65, the
        // letter A, while \400 would be 256 and is refused.
        if (s[1] >= '0' && s[1] <= '7') {
            if (s.size() < 4) return false;
            int value = 0;
            for (size_t k = 1; k <= 3; ++k) {
                if (s[k] < '0' || s[k] > '7') return false;
                value = value * 8 + (s[k] - '0');
            }
            if (value > 255) return false;
            out += static_cast<char>(value);
            used = 4;
            return true;
        }
        return false;
    }

    static bool UnescapeHex(std::string_view s, size_t digits, bool rune, std::string& out, size_t& used) {
        if (s.size() < 2 + digits) return false;
        uint32_t value = 0;
        for (size_t k = 0; k < digits; ++k) {
            int d = HexDigit(s[2 + k]);
            if (d < 0) return false;
            value = value * 16 + static_cast<uint32_t>(d);
        }
        used = 2 + digits;
        if (!rune) {
            out += static_cast<char>(value);
            return true;
        }
        // Surrogates and values above 10FFFF are not Unicode scalar values, so they have no valid
        // UTF-8 form.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        utf8::Append(out, value);
        return true;
    }

    std::string_view name_;
    std::string_view src_;
    // Next unread character; line_ is kept in step with it.
    size_t pos_ = 0;
    int line_ = 1;
    std::vector<Item> items_;
};

}  // namespace

orlix::Expected<std::vector<Item>> Lex(std::string_view name, std::string_view source) {
    return Lexer(name, source).Run();
}

}  // namespace orlix::tmpl
