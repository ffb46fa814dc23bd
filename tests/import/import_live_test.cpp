// The legacy import through the built program: the command-line import mode
// and the import route on a running server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "internal/db/database.h"
#include "tests/import/legacy_fixtures.h"
#include "tests/server_core/live_orlix.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace orlix::server {
namespace {
using namespace orlix::testing;  // the legacy fixtures
namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, line endings included. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Location header exactly as the server wrote it (the HTTP client
// library hands header values back percent-decoded), for a multipart post
// of (name, file name, content) parts.
std::string RawLocation(int port, const std::string& cookie,
                        const std::vector<std::array<std::string, 3>>& parts) {
    // Each part is introduced by two dashes and this text, and the body ends with the same line
    // plus two more dashes. The text must not occur in any content, or the server would split the
    // part there.
    const std::string boundary = "----orlix-import-test";
    std::string body;
    for (const auto& [name, filename, content] : parts) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
        // A part with an empty file name is sent as an ordinary form field; the filename attribute
        // is what makes it an upload.
        if (!filename.empty()) body += "; filename=\"" + filename + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    // Connection: close is needed by the receive loop below, which reads until the server ends the
    // connection. Content-Length counts the bytes of the finished body, so the body has to be
    // built first.
    std::string request = "POST /importar_fluxo HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: " + cookie +
                          "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        // One recv may return just a piece of the answer, so the pieces are collected until it
        // returns 0 at the close or a negative value on an error.
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t at = answer.find("\r\nLocation: ");
    // The text returned here starts with an angle bracket, so a caller's prefix check fails and
    // shows the start of the server's answer.
    if (at == std::string::npos) return "<no Location in: " + answer.substr(0, 200) + ">";
    // The marker, from the line break to the blank after the colon, is 12 bytes long; the value
    // runs from there to the next line break.
    at += 12;
    return answer.substr(at, answer.find("\r\n", at) - at);
}

// Works byte by byte: %C3%A7 becomes the two bytes of one UTF-8 letter, and a plus sign becomes a
// blank. The bound i + 2 < size still admits an escape that ends the text, while a cut-off one is
// copied as it stands. Two characters after the percent sign that do not start a hexadecimal
// number make stoi throw.
std::string DecodeQueryValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            // The two digits are skipped here and the percent sign by the loop's own step, so
            // three characters are used up in all.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Gives -1 when the query yields no value, which cannot be mistaken for a row count. The database
// is opened and closed within the call, so call it after the program has ended.
int64_t QueryInt(const std::string& dbPath, const std::string& sql) {
    auto db = db::Database::Create(dbPath);
    auto n = db->QueryInt(sql);
    db->Close();
    return n.value_or(-1);
}

// One command-line run in a fresh working directory, which holds the
// database and so is also the data directory.
struct CommandLine {
    testing::TempDir dir;
    // Stays at -1 until Run has finished, so an object that was never run cannot pass for a
    // success.
    int status = -1;
    std::string out, err;

    std::string Db() const { return dir.File("orlix.sqlite"); }
    // Creates the database as an empty file before the program starts. Since opening truncates, a
    // second run on the same object would wipe what the first one imported. Files the import
    // should find must be put in dir beforehand, because it is the program's working directory.
    void Run(const std::vector<std::string>& args) {
        std::ofstream(Db()).close();
        testing::OrlixProcess proc(testing::OrlixBinary(), args, {}, dir.path().string());
        status = proc.Wait(120000);
        out = proc.Stdout();
        err = proc.Stderr();
    }
    // Looks for the text anywhere in the output; a line feed at the end of the argument also pins
    // the end of the printed line.
    bool Printed(const std::string& line) const { return out.find(line) != std::string::npos; }
};

// With no table list, three tables are imported, and the subaccounts are not among them. Both
// Access formats must give the same counts and sums.
TEST(CommandLineImport, AccessFileNamedOnTheCommandLine) {
    for (const char* fixture : {kLegacyMdb, kLegacyAccdb}) {
        SCOPED_TRACE(fixture);
        CommandLine run;
        run.Run({"-import-mdb", fixture});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(run.Printed(" Tabelas selecionadas: contas, planodecontas, fluxo\n")) << run.out;
        EXPECT_TRUE(run.Printed("✔ Tabela 'contas': 3 registros inseridos com sucesso!\n")) << run.out;
        EXPECT_TRUE(run.Printed("✔ Tabela 'planodecontas': 8 registros inseridos com sucesso!\n")) << run.out;
        EXPECT_TRUE(run.Printed("✔ Tabela 'fluxo': 60 registros inseridos com sucesso!\n")) << run.out;
        // The flag for deleted entries may be a number or a text, so the query names both forms.
        // Of the 60 imported entries 57 remain, which shows that the flag came across.
        EXPECT_EQ(QueryInt(run.Db(), "SELECT COUNT(*) FROM fluxo WHERE excluido NOT IN (1, '1', 'S')"), 57);
        // The sum is compared in whole cents, 15862018 for 158620.18, so binary fractions cannot
        // upset the comparison.
        EXPECT_EQ(QueryInt(run.Db(), "SELECT CAST(ROUND(SUM(valorentrada) * 100) AS INTEGER) FROM fluxo"), 15862018);
        EXPECT_EQ(QueryInt(run.Db(), "SELECT COUNT(*) FROM contas"), 3);
        // Replacing is the default: the previous data was copied first.
        const std::string line = "🛡️  Cópia de segurança dos dados anteriores: ";
        const size_t at = run.out.find(line);
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_LT(at, run.out.find("➜ Extraindo tabela")) << "the copy comes before any table";
        // The path starts after the label and ends before the line feed, so the length is the
        // position of the line feed less the start and the label.
        const fs::path copy = run.out.substr(at + line.size(), run.out.find('\n', at) - at - line.size());
        EXPECT_EQ(copy.parent_path(), run.dir.path() / "backups");
        EXPECT_TRUE(fs::exists(copy)) << copy;
    }
}

// With no file named, the import takes the legacy file from the working directory. The list "
// fluxo, ,contas" shows three rules: names are trimmed, blank ones are dropped, and the tables are
// imported in the order given, so fluxo is printed first.
TEST(CommandLineImport, LegacyFileFoundInTheWorkingDirectory) {
    CommandLine run;
    fs::copy_file(kLegacyAccdb, run.dir.File("dravik.accdb"));
    run.Run({"-importar", "-import-tabela", " fluxo, ,contas"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed(" Arquivo de Origem: dravik.accdb\n")) << run.out;
    EXPECT_LT(run.out.find("'fluxo': 60"), run.out.find("'contas': 3")) << run.out;
    EXPECT_EQ(QueryInt(run.Db(), "SELECT COUNT(*) FROM planosubcontas"), 0);
}

// A CSV export holds a single table, so a request for all of them is narrowed to fluxo. The last
// check looks for an account known from the Access data, not for an empty contas table.
TEST(CommandLineImport, CsvExportFillsOnlyFluxoWhenEveryTableIsAsked) {
    CommandLine run;
    run.Run({"-import-mdb", kLegacyCsv, "-import-tabela", "all"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(run.Printed("✔ Tabela 'fluxo': 60 registros inseridos com sucesso!\n")) << run.out;
    EXPECT_FALSE(run.Printed("Tabela 'contas'")) << run.out;
    EXPECT_EQ(QueryInt(run.Db(), "SELECT COUNT(*) FROM fluxo"), 60);
    EXPECT_EQ(QueryInt(run.Db(), "SELECT COUNT(*) FROM contas WHERE descricao = 'Caixa Escritório'"), 0);
}

// A file without records is a warning and the exit status stays 0, whereas a file that cannot be
// opened ends the run with status 1 and a message on the error stream. Tables listed by name are
// each tried against the same CSV, unlike a request for all, so the warning appears for both.
TEST(CommandLineImport, HeaderOnlyCsvWarnsAndAMissingFileFails) {
    CommandLine empty;
    std::ofstream(empty.dir.File("vazio.csv")) << "codigofluxo;historico\r\n";
    empty.Run({"-import-mdb", empty.dir.File("vazio.csv"), "-import-tabela", "fluxo,contas"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_TRUE(empty.Printed("\u26A0\uFE0F  Tabela 'fluxo' não possui registros no arquivo.\n")) << empty.out;
    EXPECT_TRUE(empty.Printed("\u26A0\uFE0F  Tabela 'contas' não possui registros no arquivo.\n")) << empty.out;

    CommandLine missing;
    // No table list is given, so the error names contas, the first of the default tables.
    missing.Run({"-import-mdb", missing.dir.File("sumiu.mdb")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Erro durante a importação: falha ao extrair tabela 'contas': erro ao ler arquivo "
                               "Access: não foi possível abrir"),
              std::string::npos)
        << missing.err;
}

// The import route on a running server.
class ImportRoute : public ::testing::Test {
protected:
    // Each test has its own fixture object and with it its own server. A failed ASSERT here keeps
    // the test body from running, so the tests can rely on a valid administrator session.
    void SetUp() override {
        ASSERT_TRUE(live_.ok()) << "orlix did not start";
        admin_ = live_.LoginAdmin();
        ASSERT_FALSE(admin_.empty());
    }
    // Runs after each test, the failing uploads included, so each way out of the import has to
    // remove its temporary file. The folder may not exist if no upload got that far, and the error
    // code keeps that from throwing.
    void TearDown() override {
        fs::path temp = live_.dataDir() / "backups" / "temp_import";
        std::error_code ec;
        if (fs::is_directory(temp, ec)) {
            EXPECT_TRUE(fs::is_empty(temp, ec)) << "an upload was left behind";
        }
    }

    // An empty cookie sends the request without a session. The ajax flag adds the header that asks
    // for a JSON answer where a plain post gets a redirect. The client does not follow redirects
    // by default, so the tests see the 303 itself. The import runs within the request, hence the
    // long read timeout.
    httplib::Result Upload(const std::string& cookie, const httplib::MultipartFormDataItems& items, bool ajax) {
        httplib::Client cli("127.0.0.1", live_.port());
        cli.set_read_timeout(60, 0);
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", cookie);
        if (ajax) headers.emplace("X-Requested-With", "XMLHttpRequest");
        return cli.Post("/importar_fluxo", headers, items);
    }

    // The order within an item is name, content, file name, content type, which differs from the
    // name, file name, content of RawLocation. The form asks to replace the existing data, so
    // tests using it start from whatever the upload holds.
    static httplib::MultipartFormDataItems Csv(const std::string& name, const std::string& content,
                                              const std::string& table = "todas") {
        return {{"file", content, name, "text/csv"},
                {"use_existing", "0", "", ""},
                {"replace_all", "1", "", ""},
                {"table_name", table, "", ""},
                {"codes_confirmed", "1", "", ""}};
    }

    // The import window needs the legacy file next to the program.
    testing::LiveOrlix live_{[](const fs::path& work) { fs::copy_file(kLegacyMdb, work / "dravik.mdb"); }};
    // Session cookie of the administrator, filled in by SetUp and passed to each request that
    // should be let through.
    std::string admin_;
};

// The form asks for every table, but the message lists fluxo alone, as with a CSV on the command
// line. The rest of the message after the fixed text is the path of the backup copy, so it can be
// cut off and checked on disk.
TEST_F(ImportRoute, UploadedCsvAnswersJsonAndFillsTheLedger) {
    auto res = Upload(admin_, Csv("fluxo_export.csv", ReadFile(kLegacyCsv)), true);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    auto body = nlohmann::json::parse(res->body);
    EXPECT_EQ(body["success"], true);
    const std::string message = body["message"];
    const std::string done =
        "Importação concluída! fluxo: 60 lidos/60 inseridos (Os registros anteriores foram substituídos). Cópia de "
        "segurança dos dados anteriores: ";
    ASSERT_EQ(message.rfind(done, 0), 0u) << message;
    const fs::path copy = message.substr(done.size());
    EXPECT_EQ(copy.parent_path(), live_.dataDir() / "backups");
    // Just the ending of the file name is compared, since what comes before it is not fixed by the
    // test.
    EXPECT_TRUE(copy.filename().string().ends_with("_orlix_auto_antes_importacao.sqlite")) << copy;
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(body["read_count"], 60);
    EXPECT_EQ(body["inserted_count"], 60);
    EXPECT_EQ(live_.QueryInt("SELECT COUNT(*) FROM fluxo"), 60);
}

// The legacy file beside the program is used, so no upload part is sent. Here replace_all arrives
// as "on", the value a browser sends for a plain checkbox, and has the same effect as the "1" used
// by Csv. The expected text is in query form, with + for a blank and %7C for the bar between
// tables, and stops before the path of the copy.
TEST_F(ImportRoute, ExistingLegacyFileWithEveryTable) {
    std::string location = RawLocation(live_.port(), admin_,
                                       {{{"use_existing", "", "1"}, {"replace_all", "", "on"}, {"table_name", "", "todas"}}});
    EXPECT_EQ(location.rfind(
                  "/?modal_import=1&import_success=Importa%C3%A7%C3%A3o+conclu%C3%ADda%21+contas%3A+3+lidos%2F3+"
                  "inseridos+%7C+planodecontas%3A+8+lidos%2F8+inseridos+%7C+fluxo%3A+60+lidos%2F60+inseridos+%28Os+"
                  "registros+anteriores+foram+substitu%C3%ADdos%29.+C%C3%B3pia+de+seguran%C3%A7a+dos+dados+"
                  "anteriores%3A+",
                  0),
              0u)
        << location;
    EXPECT_EQ(live_.QueryInt("SELECT COUNT(*) FROM planodecontas"), 8);
}

TEST_F(ImportRoute, FailuresOverHttp) {
    struct Case {
        const char* name;
        httplib::MultipartFormDataItems items;
        const char* error;  // prefix
    } cases[] = {
        {"no upload", {{"use_existing", "0", "", ""}}, "Nenhum arquivo enviado. Selecione um arquivo .mdb ou .csv."},
        {"wrong extension", Csv("notes.pdf", "%PDF-1.4"), "Formato não suportado (.pdf). Envie um arquivo .mdb, .accdb ou .csv."},
        {"single table fails to extract", Csv("torto.csv", "a;b\n1;2\n3\n", "fluxo"),
         "erro ao analisar CSV: registro na linha 3: número errado de campos"},
        {"single table fails to import", Csv("outro.csv", "foo;bar\n1;2\n", "contas"),
         "Erro ao gravar dados na tabela 'contas': nenhum coluna do arquivo corresponde às colunas da tabela contas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = Upload(admin_, c.items, true);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
        auto body = nlohmann::json::parse(res->body);
        EXPECT_EQ(body["success"], false);
        // value() supplies an empty text if the answer has no error field, so the check fails with
        // the body printed instead of throwing.
        EXPECT_EQ(body.value("error", "").rfind(c.error, 0), 0u) << res->body;
    }

    // Not POST, and a body that is not a multipart form.
    auto get = live_.Get("/importar_fluxo?ajax=1", admin_);
    EXPECT_EQ(get.status, 400);
    EXPECT_EQ(nlohmann::json::parse(get.body)["error"], "Método não permitido");
    // This post is an ordinary form, not multipart, so it is refused even though use_existing
    // names a valid source. The ajax=1 in the address asks for JSON, as the header does elsewhere.
    auto form = live_.Post("/importar_fluxo?ajax=1", {{"use_existing", "1"}}, admin_);
    EXPECT_EQ(form.status, 400);
    EXPECT_EQ(nlohmann::json::parse(form.body).value("error", "").rfind(
                  "Arquivo muito grande ou formulário inválido: ", 0),
              0u)
        << form.body;

    // The temporary file cannot be created where a plain file holds the folder's name.
    fs::remove_all(live_.dataDir() / "backups" / "temp_import");  // the uploads above made it a folder
    // With a plain file under this name no folder can be made there, so the upload has nowhere to
    // go.
    std::ofstream(live_.dataDir() / "backups" / "temp_import") << "x";
    auto blocked = Upload(admin_, Csv("fluxo.csv", "historico\nx\n"), true);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(nlohmann::json::parse(blocked->body).value("error", "").rfind("Erro ao criar arquivo temporário: ", 0), 0u)
        << blocked->body;
    fs::remove(live_.dataDir() / "backups" / "temp_import");
}

// The refused table name contains an ampersand and is repeated in the message. Sent as it is, it
// would end the import_error value early, and the rest would be taken for another parameter.
// Decoding the value must give back the full message, accents and quotes included.
TEST_F(ImportRoute, PlainPostErrorRedirectsWithTheMessageIntact) {
    std::string location = RawLocation(live_.port(), admin_,
                                       {{{"file", "a.csv", "historico\nx\n"}, {"table_name", "", "fluxo&contas"}}});
    const std::string prefix = "/?modal_import=1&import_error=";
    ASSERT_EQ(location.rfind(prefix, 0), 0u) << location;
    std::string value = location.substr(prefix.size());
    EXPECT_EQ(value.find('&'), std::string::npos) << "the message's & must be encoded: " << location;
    EXPECT_EQ(DecodeQueryValue(value),
              "Erro ao gravar dados na tabela 'fluxo&contas': tabela 'fluxo&contas' não permitida para importação");
}

// Both refusals are redirects, even though the request asks for JSON: without a session it leads
// to the login page, and with an ordinary user's session to the start page.
TEST_F(ImportRoute, OnlyAdministratorsGetThrough) {
    auto anonymous = Upload("", Csv("f.csv", "historico\nx\n"), true);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 303);
    EXPECT_EQ(anonymous->get_header_value("Location"), "/login");

    live_.CreateUser("operador", "senha-do-operador", "user");
    std::string user = live_.Login("operador", "senha-do-operador");
    // Without this check a failed login would send an empty cookie, and the request would be
    // refused for lack of a session, not for the user's role.
    ASSERT_FALSE(user.empty());
    auto refused = Upload(user, Csv("f.csv", "historico\nx\n"), true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 303);
    EXPECT_EQ(refused->get_header_value("Location"), "/");
}

}  // namespace
}  // namespace orlix::server
