/*
 * Checks how page templates are loaded, overridden and rendered. The fixture writes override files
 * into a temporary folder, loads the templates from there into a Server and renders pages into a
 * Response. A sound override replaces the built-in page, while a broken one is reported on the
 * console and the built-in stays. CheckTemplates is tested apart from the fixture, over a
 * hand-made set of embedded files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "internal/i18n/i18n.h"
#include "internal/server/render/page_value.h"
#include "internal/server/render/render.h"
#include "internal/server/http/server.h"
#include "internal/server/render/templates_loader.h"
#include "tests/support/temp_dir.h"

namespace orlix::server {
namespace {

namespace fs = std::filesystem;
using tmpl::Value;

// Runs loadTemplates with a working directory holding the given overrides.
class Templates : public ::testing::Test {
protected:
    // Needed before rendering, since the pages take their texts from the dictionaries; the folder
    // name is one that should not exist, which keeps local overrides out.
    static void SetUpTestSuite() { i18n::LoadDictionaries("no-such-override-folder"); }

    // loadTemplates gets no folder and looks for overrides relative to the working directory. That
    // directory belongs to the whole process, so the old one is restored right after loading for
    // the sake of later tests.
    void LoadWithOverrides(const std::map<std::string, std::string>& files) {
        fs::path folder = work.path() / "internal/web/templates";
        fs::create_directories(folder);
        // Each stream closes within its own statement, so the files are complete before they are
        // loaded.
        for (const auto& [name, text] : files) std::ofstream(folder / name) << text;
        fs::path before = fs::current_path();
        fs::current_path(work.path());
        loadTemplates(s);
        fs::current_path(before);
    }

    // Takes the map by value, so a test can keep its own copy, change a few keys and render again.
    Response Render(const std::string& name, tmpl::Map data) {
        Response res;
        RenderPage(s, res, name, Value::MakeMap(std::move(data)));
        return res;
    }

    testing::TempDir work;
    // GoogleTest builds a new fixture for each test, so templates loaded in one do not reach
    // another.
    Server s;
};

TEST_F(Templates, BuiltInPagesLoad) {
    LoadWithOverrides({});
    for (const char* name : {"login.html", "register.html", "usuarios.html"}) EXPECT_TRUE(s.Templates.count(name)) << name;
}

TEST_F(Templates, OverrideReplacesBuiltInAndABrokenOneIsIgnored) {
    LoadWithOverrides({{"login.html", "override {{.Lang}}"}, {"register.html", "{{if .Lang}}unclosed"}});
    EXPECT_EQ(Render("login.html", {{"Lang", Value("es")}}).body, "override es");
    Response reg = Render("register.html", {{"Lang", Value("pt")}});
    // The field registrar_admin is in the built-in page but not in the broken override, so finding
    // it proves the fallback.
    EXPECT_NE(reg.body.find("name=\"registrar_admin\""), std::string::npos);
}

TEST_F(Templates, ABrokenOverrideIsRefusedWithItsReason) {
    ::testing::internal::CaptureStdout();
    LoadWithOverrides({{"register.html", "{{template \"layout\" .}}\n{{define \"body\"}}{{if .Lang}}{{end}}"}});
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("register.html:2: unclosed {{define}}: no matching {{end}}"), std::string::npos) << console;
    EXPECT_NE(Render("register.html", {{"Lang", Value("pt")}}).body.find("name=\"registrar_admin\""),
              std::string::npos);
}

// The pages share the layout: an override of it reaches every page; a broken
// one is refused and the built-in frame stays.
TEST_F(Templates, LayoutOverride) {
    // The layout leaves its title block empty, so the title in the output comes from the page
    // itself.
    LoadWithOverrides({{"layout.html", "{{define \"layout\"}}[{{.Lang}}|{{block \"title\" .}}{{end}}]{{end}}"}});
    EXPECT_EQ(Render("login.html", {{"Lang", Value("es")}}).body, "[es|Orlix - Ingresar]\n");
    // Only the start is compared: the language is enough to show that this page uses the new frame
    // too.
    EXPECT_EQ(Render("contas.html", {{"Lang", Value("en")}}).body.substr(0, 4), "[en|");

    ::testing::internal::CaptureStdout();
    // Overwrites the first layout and loads again into the same server. The built-in frame must
    // return, not the earlier override.
    LoadWithOverrides({{"layout.html", "{{define \"layout\"}}\n{{nope}}{{end}}"}});
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("layout.html:2: function \"nope\" not defined"), std::string::npos) << console;
    EXPECT_NE(Render("login.html", {{"Lang", Value("pt")}}).body.find("<html lang=\"pt\">"), std::string::npos);
}

TEST(TemplateCheck, TheShippedPagesParse) { EXPECT_TRUE(CheckBuiltInTemplates()); }

// What stops the start: the first built-in page that does not parse, by file
// and line, a fault in the layout included.
TEST(TemplateCheck, ABrokenBuiltInNamesFileAndLine) {
    // A null text means that the file is left out of the set altogether, unlike a file with faulty
    // content.
    struct Case {
        const char* label;
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"page", "index.html", "{{template \"layout\" .}}\n\n{{if .X}}",
         "index.html:3: unclosed {{if}}: no matching {{end}}"},
        {"layout", "layout.html", "{{define \"layout\"}}\n{{nope}}{{end}}",
         "layout.html:2: function \"nope\" not defined"},
        {"missing page", "dashboard.html", nullptr, "dashboard.html: template embutido ausente"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts from a set that parses: a small layout, and for each expected page a stub that
        // calls it. The case then spoils or removes one file, so the error can come only from
        // there.
        std::vector<EmbeddedFile> files = {{"layout.html", "{{define \"layout\"}}<p>{{.Lang}}</p>{{end}}"}};
        for (std::string_view name : kTemplateNames) files.push_back({name, "{{template \"layout\" .}}"});
        for (auto& f : files)
            if (f.path == c.file) f.data = c.text ? c.text : "";
        // Removing the entry, rather than emptying it, is what brings out the missing-page
        // message.
        if (!c.text) std::erase_if(files, [&](const EmbeddedFile& f) { return f.path == c.file; });
        auto st = CheckTemplates(EmbeddedDir(files));
        ASSERT_FALSE(st);
        std::string expected = c.message;
        if (expected.ends_with("...")) {
            expected.resize(expected.size() - 3);
            EXPECT_EQ(st.error().message.substr(0, expected.size()), expected) << st.error().message;
        } else {
            EXPECT_EQ(st.error().message, expected);
        }
    }
}

TEST_F(Templates, MissingTemplateAnswers500) {
    // Nothing was loaded in this test, and the name is unknown besides. The answer is plain text,
    // as there is no page to render.
    Response res = Render("nada.html", {});
    EXPECT_EQ(res.status, 500);
    EXPECT_EQ(res.body, "Template nada.html não encontrado");
    EXPECT_EQ(res.get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(Templates, LoginPageInEnglishWithAndWithoutMessage) {
    LoadWithOverrides({});
    // No Message at all: no message box.
    tmpl::Map data = {{"Lang", Value("en")}, {"UsuarioVal", Value("a\"dmin")}, {"TemAdministrador", Value(int64_t{0})}};
    // Passes a copy of data, which is extended below for the second rendering. With
    // TemAdministrador at 0 the page offers to register the first administrator; with 2 it offers
    // to create another account.
    Response quiet = Render("login.html", data);
    EXPECT_EQ(quiet.status, 200);
    EXPECT_EQ(quiet.get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(quiet.body.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_NE(quiet.body.find("<title>Orlix - Sign In</title>"), std::string::npos);
    EXPECT_NE(quiet.body.find("Register first administrator"), std::string::npos);
    // The quote is escaped, otherwise it would end the value attribute early.
    EXPECT_NE(quiet.body.find("value=\"a&#34;dmin\""), std::string::npos);
    EXPECT_EQ(quiet.body.find("auth-message"), std::string::npos);

    data["Message"] = Value("<b>bad</b>");
    data["MessageType"] = Value("error");
    data["TemAdministrador"] = Value(int64_t{2});
    Response loud = Render("login.html", data);
    // The message is shown as text: its tags are escaped, and MessageType becomes a class of the
    // box.
    EXPECT_NE(loud.body.find("<div class=\"auth-message error\">&lt;b&gt;bad&lt;/b&gt;</div>"), std::string::npos);
    EXPECT_NE(loud.body.find("Create administrator account"), std::string::npos);
}

TEST_F(Templates, UsersPageHidesOwnDeleteLinkAndNeverShowsHashes) {
    LoadWithOverrides({});
    // The viewer has ID 4, the same as the first user in the list, so only Bia's row may carry a
    // delete form.
    models::SessionUser me{4, "Ana", "ana", "admin", "pt"};
    std::vector<models::Usuario> users = {{4, "Ana", "ana", "$2b$10$secret-hash", "admin", 1, ""},
                                          {5, "Bia", "bia", "$2b$10$other-hash", "usuario", 0, ""}};
    Response res = Render("usuarios.html", {{"User", ToValue(me)}, {"Lang", Value("pt")}, {"UsuariosList", ToValue(users)}});
    EXPECT_EQ(res.status, 200);
    // Deleting posts a form (a link could be followed by any page).
    EXPECT_EQ(res.body.find("name=\"id\" value=\"4\""), std::string::npos);
    EXPECT_NE(res.body.find("name=\"id\" value=\"5\""), std::string::npos);
    EXPECT_EQ(res.body.find("/usuarios/excluir?"), std::string::npos);
    // Both made-up hashes contain the word "hash", so one search covers the two.
    EXPECT_EQ(res.body.find("hash"), std::string::npos);
    EXPECT_NE(res.body.find("Não"), std::string::npos);
}

}  // namespace
}  // namespace orlix::server
