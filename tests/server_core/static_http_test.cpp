/*
 * Checks the helpers behind file serving without a server: range parsing, HTTP dates, content
 * types and the folder listing. They are called directly with fixed input, so the expected values
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "internal/server/static/static_files_http.h"
#include "internal/server/static/static_files_listing.h"

namespace orlix::server {
namespace {

TEST(StaticHttp, ParseRange) {
    struct Case {
        const char* header;
        bool present, satisfiable;
        uint64_t start, length;
    };
    // Three outcomes for a 100-byte file: no usable range (nullopt), a range outside the file
    // (present but not satisfiable), or a start and length. Ends are inclusive, so 0-9 is 10
    // bytes; 90-500 is cut to the last 10, and -500 to the whole file.
    const Case cases[] = {
        {"", false, false, 0, 0},
        {"bytes=0-9", true, true, 0, 10},
        {"bytes=5-", true, true, 5, 95},
        {"bytes=-10", true, true, 90, 10},
        {"bytes=-500", true, true, 0, 100},
        {"bytes=90-500", true, true, 90, 10},
        {"bytes=100-", true, false, 0, 0},
        {"bytes=-0", true, false, 0, 0},
        {"bytes=9-3", false, false, 0, 0},
        {"bytes=0-1,5-6", false, false, 0, 0},  // several ranges: the whole file instead
        {"items=0-9", false, false, 0, 0},
        {"bytes=x-1", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        auto r = ParseRange(c.header, 100);
        ASSERT_EQ(r.has_value(), c.present);
        // A header that is ignored has no range to compare.
        if (!r) continue;
        EXPECT_EQ(r->satisfiable, c.satisfiable);
        if (c.satisfiable) {
            EXPECT_EQ(r->start, c.start);
            EXPECT_EQ(r->length, c.length);
        }
    }
}

TEST(StaticHttp, HttpDatesRoundTrip) {
    EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    // The same second must come back, or If-Modified-Since would not match the Last-Modified sent
    // earlier.
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), std::optional<std::time_t>(784111777));
    EXPECT_FALSE(ParseHttpDate("yesterday").has_value());
    EXPECT_FALSE(ParseHttpDate("Sun, 06 Foo 1994 08:49:37 GMT").has_value());
}

TEST(StaticHttp, ContentTypes) {
    struct Case {
        const char* name;
        const char* type;
    };
    // The extension is matched without regard to case. The dot in "v.1/README" belongs to the
    // folder, so that name has no extension and gets the generic type.
    const Case cases[] = {
        {"style.css", "text/css; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"manifest.json", "application/json"},
        {"logo.PNG", "image/png"},
        {"vendor/inter/files/inter-latin-400-normal.woff2", "font/woff2"},
        {"relatorio.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"orlix_backup.sqlite", "application/octet-stream"},
        {"v.1/README", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ContentTypeFor(c.name), c.type);
    }
}

TEST(StaticHttp, ListingEscapesNames) {
    Response res;
    // Given out of order to show that the listing sorts by name. Link targets are percent-encoded
    // and then HTML-escaped, while the visible text is only HTML-escaped; folders gain a slash.
    WriteListing(res, {{"b.txt", false}, {"a<b>&\"c\".sqlite", false}, {"sub", true}});
    EXPECT_EQ(res.body,
              "<pre>\n"
              "<a href=\"./a%3Cb%3E&amp;%22c%22.sqlite\">a&lt;b&gt;&amp;&#34;c&#34;.sqlite</a>\n"
              "<a href=\"./b.txt\">b.txt</a>\n"
              "<a href=\"./sub/\">sub/</a>\n"
              "</pre>\n");
    EXPECT_EQ(res.get_header_value("Content-Type"), "text/html; charset=utf-8");
}

}  // namespace
}  // namespace orlix::server
