// The page checker itself: it must see each way a value can break out, and
// leave properly escaped pages alone.
#include <gtest/gtest.h>

#include "tests/security/hostile_values.h"

namespace orlix::testing {
namespace {

// Runs small hand-written pages through the checker and compares its verdict with the known one,
// so both a missed breakout and a false alarm fail. The table goes through UnescapedFindings,
// where a page counts as unsafe as soon as one finding comes back. The second test covers
// DatabaseErrorTexts, which returns the phrases it recognised.
struct Case {
    const char* name;
    std::string page;
    bool unsafe;
};

TEST(PageChecker, TellsBreakoutsFromEscapedValues) {
    const std::vector<Case> cases = {
        {"text escaped", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>", false},
        {"text raw", "<p><script>alert(1)</script></p>", true},
        {"attribute escaped", "<input value=\"&#34;&gt;&lt;img src=x onerror=alert(1)&gt;\">", false},
        {"attribute raw", "<input value=\"\"><img src=x onerror=alert(1)>\">", true},
        {"single-quoted attribute raw", "<a title='x' onmouseover='alert(3)'>", true},
        {"double-quoted attribute raw", "<a title=\"\" onmouseover=\"alert(5)\">", true},
        {"script string escaped", "<script>var a = \"\\\";alert(4);//\";</script>", false},
        {"script string raw", "<script>var a = \"\";alert(4);//\";</script>", true},
        {"single-quoted script string raw", "<script>var a = '';alert(7);//';</script>", true},
        {"script string with </script> escaped", "<script>var a = \"\\u003c/script\\u003e\";</script>", false},
        {"script string with </script> raw", "<script>var a = \"</script>\";</script>", true},
        {"json in a script", "<script>var d = [{\"n\":\"x' onmouseover='alert(3)\"}];</script>", false},
        {"regex before a string", "<script>var r = /[\"']/g; var s = \"alert(4)\";</script>", false},
        {"handler with escaped json", "<button onclick=\"edit({&#34;d&#34;:&#34;\\&#34;;alert(4);//&#34;})\">", false},
        {"handler broken out", "<button onclick=\"edit({&#34;d&#34;:&#34;&#34;;alert(4);//&#34;})\">", true},
        {"javascript address", "<a href=\"javascript:alert(1)\">", true},
        {"javascript address as text", "<a href=\"/?h=javascript%3Aalert%281%29\">javascript:alert(1)</a>", false},
        {"style property injected", "<tr style=\"background-color: red;background:url(javascript:alert(6))\">", true},
        {"style value filtered", "<tr style=\"background-color: ZgotmplZ\">", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the presence of findings is compared, so their number and wording may change.
        EXPECT_EQ(!UnescapedFindings(c.page).empty(), c.unsafe) << c.page;
    }
}

// The result holds just the matched phrase, without the table name or the text around it. The last
// page has its message inside a script string, which is not shown to the reader and so must not
// count.
TEST(PageChecker, FindsDatabaseFailuresOnlyInTheVisiblePage) {
    EXPECT_EQ(DatabaseErrorTexts("<p>near \"x\": syntax error</p>"), std::vector<std::string>{"syntax error"});
    EXPECT_EQ(DatabaseErrorTexts("<div>no such table: fluxo</div>"), std::vector<std::string>{"no such table"});
    EXPECT_TRUE(DatabaseErrorTexts("<script>var m = 'Erro ao carregar';</script><p>ok</p>").empty());
}

}  // namespace
}  // namespace orlix::testing
