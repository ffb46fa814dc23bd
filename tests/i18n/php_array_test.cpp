/*
 * Checks how translation texts written as PHP arrays become a Dictionary, going from single lines
 * to a whole file and on to streams that are missing, hold an overlong line or fail midway. Text
 * cases pass through Parse, which wraps the string in a stream, while the null and the failing
 * stream go to parsePHPArray directly. The overlong line and the failing stream share one
 * expectation: the reading ends without an error for the caller, and the entries gathered before
 * that point remain.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "internal/i18n/php_array.h"

namespace orlix::i18n {
namespace {

Dictionary Parse(const std::string& text) {
    std::istringstream in(text);
    return parsePHPArray(in);
}

struct LineCase {
    const char* name;
    std::string input;
    Dictionary expected;
};

// The trailing comma goes before the quotes are looked at, so 'v", becomes 'v" and keeps both
// marks because they differ. A value followed by a comment ends in neither comma nor quote and is
// therefore stored whole.
TEST(ParsePHPArray, LineRules) {
    const LineCase cases[] = {
        {"single quotes and trailing comma", "'a' => 'b',", {{"a", "b"}}},
        {"double quotes", "\"a\" => \"b\",", {{"a", "b"}}},
        {"no trailing comma", "'a' => 'b'", {{"a", "b"}}},
        {"escaped double quotes", R"("k" => "say \"hi\" now",)", {{"k", R"(say "hi" now)"}}},
        {"escaped single quote", R"('k' => 'copo d\'água',)", {{"k", "copo d'água"}}},
        {"other escapes stay as written", R"('k' => 'a\nb\\c',)", {{"k", R"(a\nb\\c)"}}},
        {"trailing comment kept with quotes and comma", "'k' => 'v', // note",
         {{"k", "'v', // note"}}},
        {"split at the first arrow", "'k' => 'a => b',", {{"k", "a => b"}}},
        {"surrounding white space", "\t  'k'\t=>\t'v'\t,\t ", {{"k", "v"}}},
        {"key stripped of quotes and blanks", R"( " 'k' "  => 'v',)", {{"k", "v"}}},
        {"unquoted key and value", "k => plain text", {{"k", "plain text"}}},
        {"mismatched quotes kept", R"('k' => 'v",)", {{"k", R"('v")"}}},
        {"a lone quote is not a quoted value", "'k' => ',", {{"k", "'"}}},
        {"empty value stored", "'k' => '',", {{"k", ""}}},
        {"empty key skipped", "'' => 'v',", {}},
        {"line comment", "// 'k' => 'v',", {}},
        {"hash comment", "# 'k' => 'v',", {}},
        {"block comment start", "/* 'k' => 'v' */", {}},
        {"block comment body", "  * 'k' => 'v',", {}},
        {"no arrow", "return [", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.input), c.expected);
    }
}

// A repeated key takes its last value, so a ends as second. The closing bracket does not end the
// reading: the entry after it is stored too, even without a final line feed.
TEST(ParsePHPArray, WholeFile) {
    const std::string file =
        "<?php\r\n"
        "/**\r\n"
        " * 'doc' => 'not an entry',\r\n"
        " */\r\n"
        "return [\r\n"
        "    // group\r\n"
        "    'a' => 'first',\r\n"
        "    'b' => 'two\r',\r\n"  // only the carriage return before the line feed is dropped
        "    'a' => 'second',\r\n"
        "];\r\n"
        "'last' => 'no final line feed'";
    const Dictionary expected = {
        {"a", "second"}, {"b", "two\r"}, {"last", "no final line feed"}};
    EXPECT_EQ(Parse(file), expected);
}

TEST(ParsePHPArray, MissingStreamGivesEmptyDictionary) {
    EXPECT_TRUE(parsePHPArray(static_cast<std::istream*>(nullptr)).empty());
}

// The opening text takes 10 bytes and the closing quote and comma 2, so length must be at least
// 12, or the unsigned subtraction wraps around. A length of 100 gives 88 x's.
std::string LineOfLength(std::size_t length) {
    std::string line = "'big' => '";
    line.append(length - line.size() - 2, 'x');
    line += "',";
    return line;
}

TEST(ParsePHPArray, LongLineEndsTheReading) {
    struct Case {
        const char* name;
        std::size_t length;
        const char* ending;
        bool bigRead;
    };
    // Length leaves out the line ending, so a carriage return does not push a line of exactly the
    // limit over it.
    const Case cases[] = {
        {"exactly 64 KiB", kMaxDictionaryLine, "\n", true},
        {"exactly 64 KiB before CRLF", kMaxDictionaryLine, "\r\n", true},
        {"one byte more", kMaxDictionaryLine + 1, "\n", false},
        {"one byte more before CRLF", kMaxDictionaryLine + 1, "\r\n", false},
        {"far longer", 4 * kMaxDictionaryLine, "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Dictionary dict =
            Parse("'before' => 'kept',\n" + LineOfLength(c.length) + c.ending + "'after' => 'x',\n");
        EXPECT_EQ(dict.count("before"), 1u);
        EXPECT_EQ(dict.count("big"), c.bigRead ? 1u : 0u);
        EXPECT_EQ(dict.count("after"), c.bigRead ? 1u : 0u);
        if (c.bigRead) {
            EXPECT_EQ(dict.at("big").size(), c.length - 12);
        }
    }
}

// A stream that fails by throwing after a number of bytes.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string data, std::size_t failAt) : data_(std::move(data)), failAt_(failAt) {}

protected:
    // No get area is set up, so the stream comes back here for each character. Going through
    // to_int_type keeps a 0xFF byte distinct from the end of the data.
    int_type underflow() override {
        if (pos_ >= failAt_) throw std::runtime_error("read error");
        if (pos_ >= data_.size()) return traits_type::eof();
        return traits_type::to_int_type(data_[pos_]);
    }
    // The inherited version would advance a get area that this class does not have, so the
    // position is moved here, and only after a byte was delivered.
    int_type uflow() override {
        const int_type c = underflow();
        if (c != traits_type::eof()) ++pos_;
        return c;
    }

private:
    std::string data_;
    std::size_t failAt_;
    std::size_t pos_ = 0;
};

TEST(ParsePHPArray, UnreadableStreamKeepsWhatWasRead) {
    const std::string text = "'a' => '1',\n'b' => '2',\n";
    // The second line starts at offset 12, so the failure comes at offset 16, after 'b' and a
    // blank. The standard input functions turn the exception into badbit instead of passing it on.
    FailingBuffer buffer(text, text.find("'b'") + 4);
    std::istream in(&buffer);
    EXPECT_EQ(parsePHPArray(in), (Dictionary{{"a", "1"}}));
}

}  // namespace
}  // namespace orlix::i18n
