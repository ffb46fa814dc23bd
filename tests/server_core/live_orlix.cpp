#include "tests/server_core/live_orlix.h"

#include "internal/db/database.h"

namespace orlix::testing {
namespace {

Answer ToAnswer(const httplib::Result& r) {
    Answer a;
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
    auto [b, e] = headers.equal_range("Set-Cookie");
    for (auto it = b; it != e; ++it)
        if (it->second.rfind(name + "=", 0) == 0) return it->second;
    return "";
}

bool Answer::SetsCookie(const std::string& name) const { return !SetCookieLine(name).empty(); }

std::string Answer::Cookie(const std::string& name) const {
    std::string line = SetCookieLine(name);
    if (line.empty()) return "";
    std::string value = line.substr(name.size() + 1);
    return value.substr(0, value.find(';'));
}

LiveOrlix::LiveOrlix(const std::function<void(const std::filesystem::path&)>& beforeStart) {
    if (beforeStart) beforeStart(work_.path());
    port_ = FreePort();
    std::map<std::string, std::string> env = {
        {"SNAP_USER_DATA", data_.path().string()},
        {"ORLIX_SESSION_KEY", "live-test-key"},
        {"ORLIX_ADMIN_PASSWORD", kAdminPassword},
    };
    ::unsetenv("PORT");
    proc_ = std::make_unique<OrlixProcess>(
        OrlixBinary(),
        std::vector<std::string>{"-no-browser", "-port", std::to_string(port_), "-db", data_.File("orlix.sqlite")},
        env, work_.path().string());
    ok_ = proc_->WaitForPing(port_);
}

std::unique_ptr<httplib::Client> LiveOrlix::Client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(10, 0);
    return c;
}

Answer LiveOrlix::Get(const std::string& path, const std::string& cookies, const httplib::Headers& extra) const {
    return ToAnswer(Client()->Get(path.c_str(), WithCookies(cookies, extra)));
}

Answer LiveOrlix::Head(const std::string& path, const std::string& cookies) const {
    return ToAnswer(Client()->Head(path.c_str(), WithCookies(cookies, {})));
}

Answer LiveOrlix::Post(const std::string& path, const httplib::Params& form, const std::string& cookies) const {
    return ToAnswer(Client()->Post(path.c_str(), WithCookies(cookies, {}), form));
}

std::string LiveOrlix::Login(const std::string& user, const std::string& password) const {
    Answer a = Post("/login", {{"usuario", user}, {"senha", password}, {"login", "1"}});
    std::string value = a.Cookie("orlix_session");
    return value.empty() ? "" : "orlix_session=" + value;
}

void LiveOrlix::CreateUser(const std::string& login, const std::string& password, const std::string& perfil) const {
    Post("/usuarios/salvar",
         {{"id", "0"}, {"nome", "Conta " + login}, {"usuario", login}, {"senha", password}, {"perfil", perfil}},
         LoginAdmin());
}

int64_t LiveOrlix::UserId(const std::string& login) const {
    return QueryInt("SELECT id FROM usuarios WHERE usuario = ?", login);
}

int64_t LiveOrlix::QueryInt(const std::string& sql, const std::string& arg) const {
    auto db = db::Database::Create(data_.File("orlix.sqlite"));
    auto v = arg.empty() ? db->QueryInt(sql) : db->QueryInt(sql, {arg});
    db->Close();
    return v ? *v : -1;
}

bool LiveOrlix::Exec(const std::string& sql) const {
    auto db = db::Database::Create(data_.File("orlix.sqlite"));
    bool ok = db->Exec(sql).has_value();
    db->Close();
    return ok;
}

std::string LiveOrlix::QueryText(const std::string& sql, const std::string& arg) const {
    auto db = db::Database::Create(data_.File("orlix.sqlite"));
    std::string out;
    (void)db->Query(sql, {arg}, [&](const db::Row& row) -> Status {
        out = row.Text(0);
        return Ok();
    });
    db->Close();
    return out;
}

}  // namespace orlix::testing
