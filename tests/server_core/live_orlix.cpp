/*
 * Sends requests to a running test server, turns each library result into an Answer, and looks
 * into the server's database file directly. No cookies are kept between requests: a test reads one
 * from an Answer and passes it to the next call. Each database helper opens its own connection and
 * closes it before returning.
 */
#include "tests/server_core/live_orlix.h"

#include "internal/db/database.h"

namespace orlix::testing {
namespace {

Answer ToAnswer(const httplib::Result& r) {
    Answer a;
    // Without a response the Answer keeps its defaults, and status 0 sets this case apart from
    // every HTTP status.
    if (!r) return a;
    a.status = r->status;
    a.location = r->get_header_value("Location");
    a.body = r->body;
    a.headers = r->headers;
    return a;
}

httplib::Headers WithCookies(const std::string& cookies, httplib::Headers extra) {
    if (!cookies.empty()) extra.emplace("Cookie", cookies);
    return extra;
}

}  // namespace

std::string Answer::SetCookieLine(const std::string& name) const {
    // An answer may carry several Set-Cookie lines. The first one that begins with the name and
    // "=" wins, so a longer cookie name with the same beginning does not match.
    auto [b, e] = headers.equal_range("Set-Cookie");
    for (auto it = b; it != e; ++it)
        if (it->second.rfind(name + "=", 0) == 0) return it->second;
    return "";
}

bool Answer::SetsCookie(const std::string& name) const { return !SetCookieLine(name).empty(); }

std::string Answer::Cookie(const std::string& name) const {
    std::string line = SetCookieLine(name);
    if (line.empty()) return "";
    // For "orlix_session=abc; Path=/" the 13 letters of the name and the "=" are dropped, and the
    // rest is cut at the semicolon, leaving "abc".
    std::string value = line.substr(name.size() + 1);
    return value.substr(0, value.find(';'));
}

namespace {

LiveOptions WithBeforeStart(const std::function<void(const std::filesystem::path&)>& beforeStart) {
    LiveOptions o;
    o.beforeStart = beforeStart;
    return o;
}

}  // namespace

LiveOrlix::LiveOrlix(const std::function<void(const std::filesystem::path&)>& beforeStart)
    : server_(WithBeforeStart(beforeStart)) {}

Answer LiveOrlix::Get(const std::string& path, const std::string& cookies, const httplib::Headers& extra) const {
    return ToAnswer(server_.Client()->Get(path.c_str(), WithCookies(cookies, extra)));
}

Answer LiveOrlix::Head(const std::string& path, const std::string& cookies) const {
    return ToAnswer(server_.Client()->Head(path.c_str(), WithCookies(cookies, {})));
}

Answer LiveOrlix::Post(const std::string& path, const httplib::Params& form, const std::string& cookies) const {
    return ToAnswer(server_.Client()->Post(path.c_str(), WithCookies(cookies, {}), form));
}

void LiveOrlix::CreateUser(const std::string& login, const std::string& password, const std::string& perfil) const {
    // The answer is dropped, so a refused account shows only in a later login or lookup.
    Post("/usuarios/salvar",
         {{"id", "0"}, {"nome", "Conta " + login}, {"usuario", login}, {"senha", password}, {"perfil", perfil}},
         LoginAdmin());
}

int64_t LiveOrlix::UserId(const std::string& login) const {
    return QueryInt("SELECT id FROM usuarios WHERE usuario = ?", login);
}

int64_t LiveOrlix::QueryInt(const std::string& sql, const std::string& arg) const {
    auto db = db::Database::Create(server_.dbPath());
    // An empty arg means that nothing is bound, so an empty string cannot be looked up this way.
    auto v = arg.empty() ? db->QueryInt(sql) : db->QueryInt(sql, {arg});
    db->Close();
    return v ? *v : -1;
}

bool LiveOrlix::Exec(const std::string& sql) const {
    auto db = db::Database::Create(server_.dbPath());
    bool ok = db->Exec(sql).has_value();
    db->Close();
    return ok;
}

std::string LiveOrlix::QueryText(const std::string& sql, const std::string& arg) const {
    auto db = db::Database::Create(server_.dbPath());
    std::string out;
    (void)db->Query(sql, {arg}, [&](const db::Row& row) -> Status {
        // Each row overwrites the one before, so the last row counts; no row gives "".
        out = row.Text(0);
        return Ok();
    });
    db->Close();
    return out;
}

}  // namespace orlix::testing
