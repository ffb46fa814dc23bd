/*
 * Holds the ASCII-only case, comparison and trimming helpers to their edge cases, with UTF-8 text
 * whose accented letters must come through byte for byte.
 */
#include "internal/core/ascii.h"

#include <gtest/gtest.h>

namespace orlix::core {
namespace {

// Only ASCII letters change case; accented UTF-8 letters, digits and signs
// keep their bytes.
TEST(Ascii, CaseTouchesOnlyAsciiLetters) {
    // The signs in the third case sit directly beside A-Z and a-z in ASCII, so a range that is off
    // by one would change them.
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"Orlix.SQLite", "orlix.sqlite", "ORLIX.SQLITE"},
        {"AÇÃO ação", "aÇÃo ação", "AÇÃO AçãO"},
        {"@[`{09", "@[`{09", "@[`{09"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AsciiLowered(c.text), c.lower);
        EXPECT_EQ(AsciiUppered(c.text), c.upper);
        EXPECT_TRUE(EqualsIgnoringAsciiCase(c.lower, c.upper));
    }
    EXPECT_TRUE(EndsWithIgnoringAsciiCase("copia.SQLITE", ".sqlite"));
    // The suffix is longer than the text, which must give false and not a read before its start.
    EXPECT_FALSE(EndsWithIgnoringAsciiCase("sqlite", ".sqlite"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("ç", "Ç"));
}

TEST(Ascii, TrimRemovesOnlyAsciiWhiteSpace) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {" \t\r\n\v\fx y\f\v\n\r\t ", "x y"},
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // a no-break space is not ASCII
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimAsciiSpace(c.text), c.want);
    }
}

}  // namespace
}  // namespace orlix::core
