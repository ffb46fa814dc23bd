// What a body costs the running program: an anonymous client gets nothing
// read, an ordinary form is capped, and an import upload of any size goes
// to disk rather than memory, with any refusal answered in the import
// window's own JSON.
#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

// Resident memory of a process, in KiB.
long ResidentKiB(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

int PidOf(const LiveOrlix& orlix) {
    auto a = orlix.Get("/api/ping");
    return nlohmann::json::parse(a.body, nullptr, false).value("pid", 0);
}

std::unique_ptr<httplib::Client> Client(const LiveOrlix& orlix) {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", orlix.port());
    c->set_read_timeout(60, 0);
    c->set_write_timeout(60, 0);
    return c;
}

TEST(ResourceLimits, BigFormsCostNoMemoryBeforeOrAfterLogin) {
    // The server may close while the body is still being sent.
    std::signal(SIGPIPE, SIG_IGN);
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    int pid = PidOf(orlix);
    ASSERT_GT(pid, 0);
    // 20 MiB of tiny fields: about a gigabyte once parsed, were it read.
    std::string flood;
    flood.reserve(20u << 20);
    while (flood.size() < (20u << 20)) flood += "a=1&";
    long before = ResidentKiB(pid);
    std::string admin = orlix.LoginAdmin();
    struct Case {
        const char* path;
        std::string cookie;
        int status;
    } cases[] = {
        {"/fluxo/salvar", "", 303},   // no session: redirected, nothing read
        {"/login", "", 413},          // open route: capped
        {"/fluxo/salvar", admin, 413},  // with a session: capped too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.cookie.empty() ? " anonymous" : " logged in"));
        httplib::Headers headers;
        if (!c.cookie.empty()) headers.emplace("Cookie", c.cookie);
        auto r = Client(orlix)->Post(c.path, headers, flood, "application/x-www-form-urlencoded");
        // The server may close the connection before the whole body was sent.
        if (r) EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(orlix.Get("/api/ping").status, 200);
    }
    long grown = ResidentKiB(pid) - before;
    EXPECT_LT(grown, 8 * 1024) << "KiB grown: " << grown;
}

TEST(ResourceLimits, AnImportUploadOfAnySizeIsStreamedAndRefusalsAnswerAsTheImport) {
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    int pid = PidOf(orlix);
    std::string admin = orlix.LoginAdmin();
    long before = ResidentKiB(pid);

    // 101 MiB, over what used to be the whole limit; a format the importer
    // refuses, so the answer comes quickly once the upload is in.
    std::string big(101u << 20, 'x');
    httplib::MultipartFormDataItems items = {{"table_name", "fluxo", "", ""},
                                             {"file", big, "dados.pdf", "application/pdf"}};
    auto r = Client(orlix)->Post("/importar_fluxo?ajax=1", {{"Cookie", admin}, {"X-Requested-With", "XMLHttpRequest"}},
                                 items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body.substr(0, 300);
    auto answer = nlohmann::json::parse(r->body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << r->body.substr(0, 200);
    EXPECT_EQ(answer.value("success", true), false);
    EXPECT_NE(answer.value("error", "").find("Formato não suportado"), std::string::npos) << r->body;
    long grown = ResidentKiB(pid) - before;
    EXPECT_LT(grown, 40 * 1024) << "KiB grown while receiving 101 MiB: " << grown;
    big.clear();

    // Nothing is left behind in the upload folder.
    std::filesystem::path uploads = orlix.dataDir() / "backups" / "temp_import";
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(uploads, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ADD_FAILURE() << "left behind: " << it->path();

    // Fields over the form limit: refused in the import's own words.
    httplib::MultipartFormDataItems fat = {{"table_name", std::string(300u << 10, 'f'), "", ""}};
    r = Client(orlix)->Post("/importar_fluxo?ajax=1", {{"Cookie", admin}, {"X-Requested-With", "XMLHttpRequest"}}, fat);
    ASSERT_TRUE(r);
    answer = nlohmann::json::parse(r->body, nullptr, false);
    ASSERT_TRUE(answer.is_object()) << r->status << " " << r->body.substr(0, 200);
    EXPECT_NE(answer.value("error", "").find("limite"), std::string::npos) << r->body;

    // Without the window's ajax marker the same refusal is the redirect.
    r = Client(orlix)->Post("/importar_fluxo", {{"Cookie", admin}}, fat);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 303);
    EXPECT_NE(r->get_header_value("Location").find("/?modal_import=1&import_error="), std::string::npos);
}

TEST(ResourceLimits, ALargeCsvUploadImports) {
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    std::string admin = orlix.LoginAdmin();
    std::ostringstream csv;
    csv << "CodigoContas;DataMovimento;Historico;ValorEntrada;ValorSaida\n";
    // About 500 KiB: over the limit of an ordinary form.
    for (int i = 0; i < 2000; ++i) csv << "5858;02/01/2026 00:00:00;\"linha " << i << std::string(200, '.') << "\";1,00;0,00\n";
    httplib::MultipartFormDataItems items = {{"table_name", "fluxo", "", ""},
                                             {"replace_all", "0", "", ""},
                                             {"file", csv.str(), "dados.csv", "text/csv"}};
    auto r = Client(orlix)->Post("/importar_fluxo?ajax=1", {{"Cookie", admin}, {"X-Requested-With", "XMLHttpRequest"}},
                                 items);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(orlix.QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico LIKE 'linha %'"), 2000);
}

}  // namespace
}  // namespace orlix::testing
