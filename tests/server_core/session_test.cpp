/*
 * Checks the session cookie by writing it into a Response, sending it back through a fake request
 * and reading it with GetSession. The cookie is Base64 JSON, a dot and a signature over the Base64
 * text, so hand-built payloads need a signature of their own to get past the signature check.
 * Further tests fix how the request's language is chosen, how strict the Base64 decoder is and
 * what may appear in a cookie value.
 */
#include "internal/server/sessions/session.h"

#include <gtest/gtest.h>

#include "internal/server/sessions/session_base64.h"
#include "internal/server/sessions/session_cookie.h"
#include "tests/support/fake_request.h"

namespace orlix::server {
namespace {

using testing::FakeRequest;

// Signs the encoded text, not the JSON, with the same signData the server uses. The cookie
// therefore passes the signature check whatever the JSON holds, and a test can reach the decoding
// and parsing steps behind it.
std::string Signed(const std::string& json) {
    std::string payload = EncodeBase64(json);
    return payload + "." + signData(payload);
}

// The cookie value SetSession writes for the user.
std::string CookieFor(int64_t id, const std::string& lang) {
    Response res;
    SetSession(res, id, "Ana Lima", "ana", "admin", lang, 3);
    std::string line = res.get_header_value("Set-Cookie");
    // Drops the name and equals sign; the next line then cuts at the first semicolon, where the
    // attributes start.
    std::string value = line.substr(std::string("orlix_session=").size());
    return value.substr(0, value.find(';'));
}

TEST(Session, WrittenCookieReadsBackAsTheSameUser) {
    std::string cookie = CookieFor(7, "en");
    // The Base64 alphabet has no dot, so the first dot is the separator.
    std::string payload = cookie.substr(0, cookie.find('.'));
    EXPECT_EQ(*DecodeBase64(payload), R"({"id":7,"nome":"Ana Lima","usuario":"ana","perfil":"admin","lang":"en","sv":3})");
    // 32 bytes make 11 groups of up to three, and 11 * 4 = 44 characters with the padding.
    EXPECT_EQ(cookie.size() - cookie.find('.') - 1, 44u);  // Base64 of 32 bytes

    FakeRequest r("GET", "/");
    r.Cookies("orlix_session=" + cookie);
    SessionRead s = GetSession(*r);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.user.ID, 7);
    EXPECT_EQ(s.user.Nome, "Ana Lima");
    EXPECT_EQ(s.user.Usuario, "ana");
    EXPECT_EQ(s.user.Perfil, "admin");
    EXPECT_EQ(s.user.Lang, "en");
    EXPECT_EQ(s.user.SessionVersion, 3);
}

TEST(Session, CookieAttributes) {
    Response set;
    SetSession(set, 1, "n", "u", "admin", "pt");
    std::string line = set.get_header_value("Set-Cookie");
    EXPECT_NE(line.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos) << line;
    // Without Max-Age the browser drops the cookie when its session ends.
    EXPECT_EQ(line.find("Max-Age"), std::string::npos) << "a browser-session cookie: " << line;

    Response cleared;
    ClearSession(cleared);
    // Path must be the same as when the cookie was set, or the browser would keep the old one
    // beside this.
    EXPECT_EQ(cleared.get_header_value("Set-Cookie"),
              "orlix_session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; HttpOnly; SameSite=Strict");

    Response lang;
    SetLangCookie(lang, "es");
    // 31536000 seconds is 365 days.
    EXPECT_EQ(lang.get_header_value("Set-Cookie"), "orlix_lang=es; Path=/; Max-Age=31536000");
}

TEST(Session, CookiesThatDoNotVerify) {
    std::string good = CookieFor(3, "pt");
    std::string payload = good.substr(0, good.find('.'));
    std::string tampered = good;
    // Swapping between A and B guarantees a changed character that is still valid Base64, so the
    // signature is what fails.
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    std::string otherKey = payload + "." + SignWithKey("another key", payload);
    // Signed with the right key, so the refusal has to come from decoding: neither '*' nor '!' is
    // a Base64 character.
    std::string notBase64 = "e30*!" + std::string(".") + signData("e30*!");
    std::string notJson = Signed("not json");
    std::string notObject = Signed("[1,2]");
    struct Case {
        const char* name;
        std::string cookie;
    };
    const Case cases[] = {
        {"missing", ""},
        {"tampered payload", tampered},
        {"signed under another key", otherKey},
        {"no dot", payload + signData(payload)},
        {"signature cut short", good.substr(0, good.size() - 1)},
        {"payload not Base64", notBase64},
        {"payload not JSON", notJson},
        {"JSON not an object", notObject},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRequest r("GET", "/");
        r.Cookies(c.cookie.empty() ? "" : "orlix_session=" + c.cookie);
        SessionRead s = GetSession(*r);
        EXPECT_FALSE(s.valid);
        // A refused cookie must leave no trace of its user: the ID stays 0, the name empty and the
        // language at the default.
        EXPECT_EQ(s.user.ID, 0);
        EXPECT_EQ(s.user.Usuario, "");
        EXPECT_EQ(s.user.Lang, "pt");
    }
}

TEST(Session, UnknownKeysAreIgnoredAndMissingLangIsPortuguese) {
    FakeRequest r("GET", "/");
    // Leaves out nome, lang and sv; a valid signature and a JSON object are enough for the session
    // to count.
    r.Cookies("orlix_session=" + Signed(R"({"id":4,"usuario":"bia","perfil":"usuario","extra":true})"));
    SessionRead s = GetSession(*r);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.user.ID, 4);
    EXPECT_EQ(s.user.Usuario, "bia");
    EXPECT_EQ(s.user.Lang, "pt");
}

TEST(Session, LanguageOfTheRequest) {
    std::string session = "orlix_session=" + CookieFor(1, "es");
    struct Case {
        const char* target;
        std::string cookies;
        bool valid;
        const char* lang;
    };
    // The order is set_lang, then orlix_lang, then the session's language, then "pt". Values are
    // trimmed and lowercased, and an unsupported one falls through to the next source: set_lang=fr
    // with orlix_lang=en gives "en".
    const Case cases[] = {
        {"/", session, true, "es"},
        {"/", session + "; orlix_lang=\"EN \"", true, "en"},
        {"/", session + "; orlix_lang=fr", true, "es"},
        {"/?set_lang=%20PT%20", session + "; orlix_lang=en", true, "pt"},
        {"/?set_lang=fr", session + "; orlix_lang=en", true, "en"},
        {"/", "orlix_lang=EN", false, "en"},
        {"/?set_lang=es", "", false, "es"},
        {"/?set_lang=de", "orlix_lang=xx", false, "pt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " | " + c.cookies);
        FakeRequest r("GET", c.target);
        r.Cookies(c.cookies);
        SessionRead s = GetSession(*r);
        // Validity depends on the session cookie alone; a language is still chosen for a visitor
        // without one.
        EXPECT_EQ(s.valid, c.valid);
        EXPECT_EQ(s.user.Lang, c.lang);
    }
}

TEST(SessionBase64, StrictDecoding) {
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // Padding is required and may stand only at the end; spaces and the URL-safe characters '-'
    // and '_' are refused. Empty text is valid and decodes to nothing.
    const Case cases[] = {
        {"", true, ""},        {"YQ==", true, "a"},  {"YWI=", true, "ab"}, {"YWJj", true, "abc"},
        {"YQ=", false, ""},    {"YQ", false, ""},    {"Y===", false, ""},  {"YW=j", false, ""},
        {"YW J", false, ""},   {"YW-_", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = DecodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*decoded, c.bytes);
        }
    }
    // The bits of fb ff split into 62, 63 and 60, which are '+', '/' and '8', so both characters
    // special to the standard alphabet appear.
    EXPECT_EQ(EncodeBase64(std::string("\xfb\xff", 2)), "+/8=");
}

TEST(SessionCookie, ValuesCannotAddAttributes) {
    struct Case {
        const char* value;
        const char* written;
    };
    // Semicolons, quotes, backslashes and line breaks are removed, since they could end the value
    // or the header line. What remains is quoted when it holds a space or a comma.
    const Case cases[] = {
        {"en", "en"},
        {"en; Domain=evil.example", "\"en Domain=evil.example\""},
        {"a\"b\\c", "abc"},
        {"x,y", "\"x,y\""},
        {"a\r\nSet-Cookie: z=1", "\"aSet-Cookie: z=1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SanitizeCookieValue(c.value), c.written);
    }
}

}  // namespace
}  // namespace orlix::server
