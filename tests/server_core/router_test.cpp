/*
 * Tests how the router cleans a path, picks a handler and redirects. CleanPath is checked alone
 * first; the fixture then registers handlers that write their own pattern into the body, so a test
 * can see which one ran. Dispatch either runs a handler, answers 301 when the path is not in its
 * clean form or lacks the slash of a folder pattern, or returns false when nothing matches.
 */
#include "internal/server/http/router.h"

#include <gtest/gtest.h>

#include "tests/support/fake_request.h"

namespace orlix::server {
namespace {

using testing::FakeRequest;

TEST(Router, CleanPath) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A final slash survives, so "/a/b/../" gives "/a/" while "/a/b/.." gives "/a". Steps above
    // the root are dropped, and an empty path becomes "/".
    const Case cases[] = {
        {"/", "/"},         {"", "/"},          {"//", "/"},          {"/a//b", "/a/b"},
        {"/a/./b/", "/a/b/"}, {"/a/../b", "/b"}, {"/../../x", "/x"},   {"/saida/../o.db", "/o.db"},
        {"/a/b/..", "/a"},  {"/a/b/../", "/a/"}, {"/.", "/"},          {"/static/", "/static/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CleanPath(c.in), c.out);
    }
}

class RouterDispatch : public ::testing::Test {
protected:
    RouterDispatch() {
        // The lambda keeps only the pointer to the pattern, which is enough because string
        // literals live as long as the program.
        for (const char* pattern : {"/", "/static/", "/static/vendor/", "/backups/", "/login", "/usuarios",
                                    "/usuarios/salvar"})
            router.Handle(pattern, [pattern](Request&, Response& res) {
                res.status = 200;
                res.body = pattern;
            });
    }
    Router router;
};

TEST_F(RouterDispatch, MatchesExactSubtreeAndCatchAll) {
    struct Case {
        const char* path;
        const char* handler;
    };
    // A pattern with a final slash covers everything below it, and the longest one wins: the
    // fontawesome file goes to "/static/vendor/", not "/static/". A pattern without the slash
    // matches only itself, so "/login/x" falls to "/". "/staticx" does too, since the slash is
    // part of the prefix.
    const Case cases[] = {
        {"/login", "/login"},
        {"/login/x", "/"},
        {"/usuarios", "/usuarios"},
        {"/usuarios/salvar", "/usuarios/salvar"},
        {"/usuarios/outro", "/"},
        {"/static/", "/static/"},
        {"/static/style.css", "/static/"},
        {"/static/vendor/fontawesome/css/all.min.css", "/static/vendor/"},
        {"/staticx", "/"},
        {"/nada", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FakeRequest r("GET", c.path);
        Response res;
        ASSERT_TRUE(router.Dispatch(*r, res));
        EXPECT_EQ(res.status, 200);
        EXPECT_EQ(res.body, c.handler);
    }
}

TEST_F(RouterDispatch, PermanentRedirectsKeepTheQuery) {
    struct Case {
        const char* target;
        const char* location;
    };
    // The target is the cleaned path, encoded again: "/a b/../c d" becomes "/c%20d". The query is
    // carried over untouched. A path that climbs out of its folder is redirected rather than
    // served, so the client must ask again and the new path is matched on its own.
    const Case cases[] = {
        {"/backups", "/backups/"},
        {"/backups?x=1&y=2", "/backups/?x=1&y=2"},
        {"/static", "/static/"},
        {"/static/vendor", "/static/vendor/"},
        {"//login", "/login"},
        {"/static/../usuarios?id=3", "/usuarios?id=3"},
        {"/saida/../../orlix.sqlite", "/orlix.sqlite"},
        {"/static/./style.css", "/static/style.css"},
        {"/a b/../c d", "/c%20d"},
        {"/backups/./", "/backups/"},
        {"/x/..", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        FakeRequest r("GET", c.target);
        Response res;
        ASSERT_TRUE(router.Dispatch(*r, res));
        EXPECT_EQ(res.status, 301);
        EXPECT_EQ(res.get_header_value("Location"), c.location);
    }
}

TEST(Router, WithoutCatchAllAnUnknownPathIsNotHandled) {
    Router router;
    router.Handle("/login", [](Request&, Response& res) { res.status = 200; });
    FakeRequest r("GET", "/nada");
    Response res;
    // False tells the caller that no handler ran and that the answer is still its to give.
    EXPECT_FALSE(router.Dispatch(*r, res));
}

}  // namespace
}  // namespace orlix::server
