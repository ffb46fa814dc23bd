// The import request handler: every failure of the page with its message,
// as JSON for the window's script and as a redirect for a plain post, the
// table choice, the notes, and the temporary upload always removed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <sqlite3.h>

#include "internal/db/init.h"
#include "internal/repository/backup_repository.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/import/import_page.h"
#include "tests/import/legacy_fixtures.h"
#include "tests/support/fake_request.h"
#include "tests/support/temp_dir.h"

namespace orlix::server {
namespace {
using namespace orlix::testing;  // the legacy fixtures
namespace fs = std::filesystem;

// Binary mode keeps the bytes of an Access fixture as they are. A file that cannot be opened gives
// an empty string rather than an error, so a missing fixture shows up later as a failed import.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Undoes query encoding so a redirected message can be compared with the JSON one: "a%26b+c" gives
// "a&b c". A percent sign with fewer than two characters after it is copied as it is; two
// characters that do not start a hex number make stoi throw and fail the test.
std::string DecodeQueryValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') out += ' ';
        else if (text[i] == '%' && i + 2 < text.size()) {
            // Works a byte at a time, so an accented letter sent as two escapes comes back as its
            // two UTF-8 bytes.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else out += text[i];
    }
    return out;
}

// The defaults describe an administrator's multipart POST, so a test changes just the field whose
// effect it wants to see.
struct Post {
    std::map<std::string, std::string> fields;
    std::string fileName;  // no file part when empty
    std::string fileContent;
    std::string method = "POST";
    // Chooses the Content-Type header in Send and nothing else; the fields are attached either
    // way.
    bool multipart = true;
    std::string perfil = "admin";
};

// What the handler answered, whichever way.
struct Outcome {
    // Run fills message from "message" on success and from "error" otherwise.
    bool success = false;
    std::string message;
    // -1 means the answer carried no such count, which keeps it apart from a real 0, as for a
    // header-only file.
    int64_t read = -1, inserted = -1;
};

// Gives each test its own directory, used at once as working directory, data directory and home of
// the database. Because TearDown inspects the upload folder, a test that says nothing about
// cleanup still checks it.
class ImportPage : public ::testing::Test {
protected:
    // The answers speak the user's language: the texts come from the dictionaries.
    static void SetUpTestSuite() { i18n::LoadDictionaries(); }
    void SetUp() override {
        // The working directory belongs to the whole process. It is saved before anything can
        // fail, since TearDown restores it even when SetUp stops early.
        oldCwd_ = fs::current_path();
        fs::current_path(dir_.path());  // the "existing file" is looked up here
        auto db = db::InitDB(dir_.File("orlix.sqlite"));
        // A fatal failure here makes gtest skip the test body, so no test runs with a null Holder.
        ASSERT_TRUE(db) << db.error().message;
        // The repositories are built on *Holder, so it has to exist before them.
        s_.Holder = std::make_unique<db::Holder>(*db);
        s_.FluxoRepo = std::make_unique<repository::FluxoRepository>(*s_.Holder);
        s_.ContasRepo = std::make_unique<repository::ContasRepository>(*s_.Holder);
        s_.DataDir = dir_.path().string();
        s_.DbPath = dir_.File("orlix.sqlite");
        s_.BackupRepo = std::make_unique<repository::BackupRepository>(*s_.Holder, s_.DbPath, s_.DataDir);
    }
    void TearDown() override {
        // Done before the fixture is destroyed, so the process is no longer inside dir_ when that
        // member goes.
        fs::current_path(oldCwd_);
        EXPECT_TRUE(TempImportEmpty()) << "an upload was left behind";
    }

    // A missing folder counts as empty, because a request refused early need not create it. A
    // folder that exists but cannot be read counts as not empty: is_empty answers false on error,
    // and the check fails rather than passing unnoticed.
    bool TempImportEmpty() {
        fs::path dir = dir_.path() / "backups" / "temp_import";
        std::error_code ec;
        return !fs::is_directory(dir, ec) || fs::is_empty(dir, ec);
    }

    // Calls the handler directly, with no server running. The ajax flag adds the X-Requested-With
    // header, the sole difference between the request answered with JSON and the one answered with
    // a redirect.
    Response Send(const Post& p, bool ajax) {
        testing::FakeRequest req(p.method, "/importar_fluxo");
        req.Header("Content-Type",
                   p.multipart ? "multipart/form-data; boundary=----orlix" : "application/x-www-form-urlencoded");
        if (ajax) req.Header("X-Requested-With", "XMLHttpRequest");
        req.Forms(p.fields).As({1, "Administrador", "admin", p.perfil, "pt"});
        if (!p.fileName.empty()) req.File({"file", p.fileName, "application/octet-stream", p.fileContent});
        Response res;
        handleImportarFluxo(s_, *req, res);
        return res;
    }

    // Sends the request both ways and checks that they agree (up to the
    // temporary file's name, which differs between the two requests).
    Outcome Run(const Post& p) {
        // Each Run performs the import twice, JSON first, and the Outcome describes the first. A
        // merging import therefore adds its rows twice, while a replacing one ends with a single
        // set. The safety copy named in the Outcome was made by the first request, so it holds the
        // data from before Run.
        Response json = Send(p, true);
        EXPECT_EQ(json.get_header_value("Content-Type"), "application/json; charset=utf-8");
        auto body = nlohmann::json::parse(json.body);
        Outcome out;
        out.success = body.value("success", false);
        out.message = out.success ? body.value("message", "") : body.value("error", "");
        out.read = body.value("read_count", int64_t{-1});
        out.inserted = body.value("inserted_count", int64_t{-1});
        // One status covers the failures sent through here, a refused role and a wrong method
        // included; the message tells them apart.
        EXPECT_EQ(json.status, out.success ? 200 : 400);

        Response plain = Send(p, false);
        EXPECT_EQ(plain.status, 303);
        std::string location = plain.get_header_value("Location");
        std::string prefix = std::string("/?modal_import=1&") + (out.success ? "import_success=" : "import_error=");
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        EXPECT_EQ(location.rfind(prefix, 0), 0u) << location;
        // A raw & inside the message would end the parameter there, and the user would see a
        // truncated text.
        EXPECT_EQ(location.find('&', prefix.size()), std::string::npos) << "an unencoded & in " << location;
        std::string redirected = DecodeQueryValue(location.substr(prefix.size()));
        // Finds where the two messages may begin to differ: the temporary file's name or the path
        // of the safety copy, whichever comes first. npos is the largest size_t, so min picks a
        // real position when there is one; with neither present it stays npos and the whole
        // messages are compared.
        size_t named = std::min(out.message.find("/import_"), out.message.find(kSafetyLine));
        EXPECT_EQ(redirected.substr(0, named), out.message.substr(0, named));
        return out;
    }

    // A replacing import's answer ends with where the previous data was
    // copied; Body is the answer without that line, SafetyCopy the path.
    static constexpr const char* kSafetyLine = " Cópia de segurança dos dados anteriores: ";
    // Without the safety line find gives npos, and substr then returns the whole message.
    static std::string Body(const std::string& message) { return message.substr(0, message.find(kSafetyLine)); }
    static std::string SafetyCopy(const std::string& message) {
        // Takes everything after the safety line as the path, so the path has to be the last thing
        // in the message. The empty string for "no copy" suits callers that test it with
        // fs::exists, which is false for an empty path.
        size_t at = message.find(kSafetyLine);
        return at == std::string::npos ? "" : message.substr(at + std::string(kSafetyLine).size());
    }
    // A count in a file at rest (-1 when it cannot be read).
    static int64_t CountIn(const std::string& path, const std::string& sql) {
        sqlite3* db = nullptr;
        int64_t n = -1;
        // Read-only mode makes a missing file fail to open; the default mode would create an empty
        // database there and hide the mistake.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            // The statement is finalized before the connection is closed; on a null statement,
            // after a failed prepare, this does nothing.
            sqlite3_finalize(st);
        }
        // Runs after a failed open too, because SQLite usually hands back a connection that must
        // be released even then.
        sqlite3_close_v2(db);
        return n;
    }

    // The text is placed straight after FROM, so callers may add a condition, as in "fluxo WHERE
    // historico = 'anterior'". A query that fails gives -1, which no real count can equal.
    int64_t Count(const std::string& table) {
        auto lease = s_.Holder->Use();
        return lease->QueryInt("SELECT COUNT(*) FROM " + table).value_or(-1);
    }

    // Members are destroyed in reverse order, so s_ and the database it holds go before the
    // directory that contains the file.
    testing::TempDir dir_;
    fs::path oldCwd_;
    Server s_;
};

// Replaces by default and confirms the codes in advance, so a test meets the unmatched-codes
// answer only if it erases codes_confirmed.
Post CsvUpload(const std::string& content, const std::string& table = "todas", const std::string& replace = "1") {
    Post p;
    p.fields = {{"use_existing", "0"}, {"replace_all", replace}, {"table_name", table}, {"codes_confirmed", "1"}};
    p.fileName = "exportacao.csv";
    p.fileContent = content;
    return p;
}

// The posts made from CsvUpload start as an acceptable request and break one thing each, so the
// message can be traced to that one cause.
TEST_F(ImportPage, EveryFailureAnswersItsMessage) {
    Post notAdmin = CsvUpload("a\n1\n");
    notAdmin.perfil = "user";
    Post get = CsvUpload("a\n1\n");
    get.method = "GET";
    Post urlEncoded = CsvUpload("a\n1\n");
    urlEncoded.multipart = false;
    Post existing;
    existing.fields = {{"use_existing", "1"}};
    Post noFile;
    noFile.fields = {{"use_existing", "0"}, {"table_name", "fluxo"}};
    Post pdf = CsvUpload("%PDF");
    pdf.fileName = "notes.pdf";
    Post noDot = CsvUpload("x");
    noDot.fileName = "arquivo";
    Post dotInFolder = CsvUpload("x");
    // The dot belongs to the folder. The extension must be taken from "arquivo", after the
    // backslash, and so be empty; otherwise the name would seem to have one.
    dotInFolder.fileName = "pasta.csv\\arquivo";

    struct Case {
        const char* name;
        Post post;
        std::string message;
        // Set where the message ends in a detail that the test does not pin down.
        bool prefixOnly = false;
        // Set for the failures that come after the copy was made: reading the file's rows or
        // writing them. The earlier refusals must name no copy.
        bool safetyCopy = false;
    } cases[] = {
        {"not an administrator", notAdmin, "Acesso restrito ao administrador"},
        {"not POST", get, "Método não permitido"},
        {"body not multipart", urlEncoded, "Arquivo muito grande ou formulário inválido: ", true},
        {"no legacy file in the working directory", existing,
         "Arquivo 'dravik.mdb' não foi encontrado na pasta da aplicação. Selecione o arquivo no seu computador para "
         "enviar."},
        {"no upload", noFile, "Nenhum arquivo enviado. Selecione um arquivo .mdb ou .csv."},
        {"wrong extension", pdf, "Formato não suportado (.pdf). Envie um arquivo .mdb, .accdb ou .csv."},
        {"no extension", noDot, "Formato não suportado (). Envie um arquivo .mdb, .accdb ou .csv."},
        {"dot before a backslash", dotInFolder, "Formato não suportado (). Envie um arquivo .mdb, .accdb ou .csv."},
        {"single table fails to extract", CsvUpload("a;b\n1;2\n3\n", "fluxo"),
         "erro ao analisar CSV: registro na linha 3: número errado de campos.", false, true},
        {"single table fails to import", CsvUpload("foo;bar\n1;2\n", " fluxo "),
         "Erro ao gravar dados na tabela 'fluxo': nenhum coluna do arquivo corresponde às colunas da tabela fluxo.", false, true},
        {"an ampersand survives the redirect", CsvUpload("historico\nx\n", "fluxo&contas"),
         "Erro ao gravar dados na tabela 'fluxo&contas': tabela 'fluxo&contas' não permitida para importação.", false, true},
    };
    int64_t before = Count("fluxo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = Run(c.post);
        EXPECT_FALSE(out.success);
        if (c.prefixOnly) EXPECT_EQ(out.message.rfind(c.message, 0), 0u) << out.message;
        else EXPECT_EQ(Body(out.message), c.message);
        // A replacing import that got as far as its tables says where the previous data is.
        EXPECT_EQ(fs::exists(SafetyCopy(out.message)), c.safetyCopy) << out.message;
        EXPECT_TRUE(TempImportEmpty());
    }
    // The last three cases asked for a replacement, so this also shows that a failed replacement
    // leaves the old entries in place.
    EXPECT_EQ(Count("fluxo"), before);
}

TEST_F(ImportPage, TemporaryFileThatCannotBeCreated) {
    fs::create_directories(dir_.path() / "backups");
    // A plain file occupying the folder's name blocks its creation whatever the user's
    // permissions, even for root.
    std::ofstream(dir_.File("backups/temp_import")) << "um arquivo onde a pasta deveria estar";
    Outcome out = Run(CsvUpload(ReadFile(kLegacyCsv)));
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.message.rfind("Erro ao criar arquivo temporário: ", 0), 0u) << out.message;
    fs::remove(dir_.File("backups/temp_import"));
}

// A file-size limit makes the copy fail part-way (with the signal ignored,
// the write answers EFBIG); the partial file must not stay.
TEST_F(ImportPage, TemporaryFileThatCannotBeWritten) {
    // The default action of SIGXFSZ ends the process, which would take the whole test program down
    // with it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, which is what lets the old value be restored below.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 65536 bytes cannot fit in the 4096 allowed. One Send is used instead of Run, so no check
    // runs while the limit is in force.
    Response res = Send(CsvUpload(std::string(64 * 1024, 'x')), true);
    // Restored before the answer is examined, since the limit applies to whatever file the process
    // writes, including a test log.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    auto body = nlohmann::json::parse(res.body);
    EXPECT_EQ(res.status, 400);
    EXPECT_EQ(body.value("error", "").rfind("Erro ao salvar arquivo enviado: ", 0), 0u) << res.body;
}

TEST_F(ImportPage, CsvUploadWithEveryTableImportsOnlyFluxo) {
    int64_t contas = Count("contas");
    Outcome out = Run(CsvUpload(ReadFile(kLegacyCsv)));
    ASSERT_TRUE(out.success) << out.message;
    EXPECT_EQ(Body(out.message), "Importação concluída! fluxo: 60 lidos/60 inseridos (Os registros anteriores foram substituídos).");
    EXPECT_TRUE(fs::exists(SafetyCopy(out.message))) << out.message;
    EXPECT_EQ(out.read, 60);
    EXPECT_EQ(out.inserted, 60);
    // Run imported the file twice, so 60 and not 120 shows that the second import replaced the
    // first.
    EXPECT_EQ(Count("fluxo"), 60);
    EXPECT_EQ(Count("contas"), contas);
}

// A spreadsheet's UTF-8 export starts with a byte-order mark in front of the
// first column's name, here the cash box: every entry must keep its box.
TEST_F(ImportPage, CsvWithAByteOrderMarkKeepsItsFirstColumn) {
    Outcome out = Run(CsvUpload("\xEF\xBB\xBF" + ReadFile(kLegacyCsv), "fluxo"));
    ASSERT_TRUE(out.success) << out.message;
    EXPECT_EQ(out.inserted, 60);
    // The row count alone would not notice the problem: with the mark glued to its name the first
    // column would match no table column, and 60 entries could still arrive without a box.
    EXPECT_EQ(Count("fluxo WHERE codigocontas IS NULL OR codigocontas = 0"), 0);
}

// Entries whose box or line codes name nothing are not imported until the
// user confirms, and the answer lists the codes.
TEST_F(ImportPage, UnmatchedCodesAreListedBeforeAnythingIsImported) {
    // Of the four rows, the first has known codes, the second an unknown box, the third an unknown
    // box and line, and the last no codes. Box 77 occurs twice but must be listed once, and
    // neither 0 nor an empty cell counts as a code.
    Post p = CsvUpload("codigocontas;codigoplanodecontas;historico;valorentrada\n"
                       "5858;1;conhecido;1\n77;1;caixa nova;2\n77;99;os dois;3\n0;;sem codigos;4\n",
                       "fluxo", "0");
    p.fields.erase("codes_confirmed");  // not confirmed yet
    int64_t before = Count("fluxo");
    // Uses Send because Outcome has no place for the unmatched_codes object.
    Response res = Send(p, true);
    EXPECT_EQ(res.status, 400);
    auto body = nlohmann::json::parse(res.body);
    EXPECT_EQ(body["unmatched_codes"]["caixas"], nlohmann::json::array({"77"}));
    EXPECT_EQ(body["unmatched_codes"]["planos"], nlohmann::json::array({"99"}));
    // Nothing is stored, not even the first row, whose codes are both known.
    EXPECT_EQ(Count("fluxo"), before);

    p.fields["codes_confirmed"] = "1";
    Outcome confirmed = Run(p);
    ASSERT_TRUE(confirmed.success) << confirmed.message;
    // Run merges the file twice, so the test asks for growth and not for an exact number.
    EXPECT_GT(Count("fluxo"), before);
}

TEST_F(ImportPage, ReplaceFlagAndHeaderOnlyFile) {
    const std::string csv = "historico;valorentrada\ncompra;1,50\nvenda;2,50\n";
    Outcome merged = Run(CsvUpload(csv, "fluxo", "0"));  // run twice (JSON and plain): 4 entries added
    ASSERT_TRUE(merged.success) << merged.message;
    EXPECT_EQ(merged.message, "Importação concluída! fluxo: 2 lidos/2 inseridos") << "no copy when nothing is replaced";
    int64_t afterMerge = Count("fluxo");

    Outcome replaced = Run(CsvUpload(csv, "", "on"));  // a plain checkbox posts "on"; an empty table is fluxo
    ASSERT_TRUE(replaced.success) << replaced.message;
    EXPECT_EQ(Body(replaced.message), "Importação concluída! fluxo: 2 lidos/2 inseridos (Os registros anteriores foram substituídos).");
    EXPECT_EQ(Count("fluxo"), 2);
    EXPECT_GT(afterMerge, 2);
    // This is the copy made by the first of Run's two requests. The second request's copy would
    // hold just the 2 entries the first had already put in place.
    EXPECT_EQ(CountIn(SafetyCopy(replaced.message), "SELECT COUNT(*) FROM fluxo"), afterMerge)
        << "the copy holds what was replaced";

    // The replace flag is left at its default "1", so an import that cleared the table before
    // looking for rows would leave 0 entries instead of 2.
    Outcome empty = Run(CsvUpload("codigofluxo;historico\r\n", "todas"));
    ASSERT_TRUE(empty.success) << empty.message;
    // Nothing to import: the table is not emptied, and the answer does not say it was replaced.
    EXPECT_EQ(Body(empty.message), "Importação concluída! fluxo: 0 registros.");
    EXPECT_EQ(empty.read, 0);
    EXPECT_EQ(empty.inserted, 0);
    EXPECT_EQ(Count("fluxo"), 2);
}

TEST_F(ImportPage, ExistingAccessFileWithEveryTable) {
    // Copied under the name the handler looks for in the working directory. Run's second request
    // needs the file again, so removing it in the first would already fail there.
    fs::copy_file(kLegacyMdb, dir_.File("dravik.mdb"));
    Post p;
    p.fields = {{"use_existing", "1"}, {"replace_all", "1"}, {"table_name", "all"}};
    Outcome out = Run(p);
    ASSERT_TRUE(out.success) << out.message;
    EXPECT_EQ(Body(out.message),
              "Importação concluída! contas: 3 lidos/3 inseridos | planodecontas: 8 lidos/8 inseridos | fluxo: 60 "
              "lidos/60 inseridos (Os registros anteriores foram substituídos).");
    // 3 + 8 + 60 rows over the three tables.
    EXPECT_EQ(out.read, 71);
    EXPECT_TRUE(fs::exists(dir_.File("dravik.mdb"))) << "an existing file is never removed";
}

// With several tables, one that cannot be read or written is left as it
// was while the others are imported: the answer is not a success, it names
// the tables of each kind, and the replaced data is in the safety copy.
TEST_F(ImportPage, WithSeveralTablesAFailingTableIsNamedAndTheOthersImport) {
    struct Case {
        const char* name;
        // A function, so that the patched file is made when its case runs and not while the array
        // is built.
        std::function<std::string()> file;
        const char* trigger;  // makes a table refuse its rows
        std::string body;
        const char* failedTable;
        // Counts the tables that were imported: 3 + 60 = 63 without planodecontas, 8 + 60 = 68
        // without contas.
        int64_t read;
    } cases[] = {
        {"a table missing from the file", [&] { return ReadFile(PatchedWithoutPlanoDeContas(dir_)); }, nullptr,
         "Importação incompleta! contas: 3 lidos/3 inseridos | planodecontas: ignorada (erro ao ler arquivo Access: "
         "tabela 'planodecontas' não encontrada no arquivo) | fluxo: 60 lidos/60 inseridos. Importadas: contas, "
         "fluxo. Com falha, sem nenhuma alteração: planodecontas. (Os registros anteriores foram substituídos).",
         "planodecontas", 63},
        {"a table refusing its rows", [] { return ReadFile(kLegacyMdb); },
         "CREATE TRIGGER recusa BEFORE INSERT ON contas BEGIN SELECT RAISE(ABORT, 'recusado'); END",
         "Importação incompleta! contas: erro ao gravar (erro ao inserir registro: recusado) | planodecontas: 8 "
         "lidos/8 inseridos | fluxo: 60 lidos/60 inseridos. Importadas: planodecontas, fluxo. Com falha, sem "
         "nenhuma alteração: contas. (Os registros anteriores foram substituídos).",
         "contas", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block ends the lease before Count and the handler take their own.
            auto lease = s_.Holder->Use();
            ASSERT_TRUE(lease->Exec("DROP TRIGGER IF EXISTS recusa"));
            // A marker the fixture does not contain: its absence from fluxo proves the
            // replacement, and its presence in the copy proves what was saved.
            ASSERT_TRUE(lease->Exec("INSERT INTO fluxo (historico, excluido) VALUES ('anterior', 'N')"));
            if (c.trigger) ASSERT_TRUE(lease->Exec(c.trigger));
        }
        const std::string failedCount = std::string("SELECT COUNT(*) FROM ") + c.failedTable;
        const int64_t failedBefore = Count(c.failedTable);
        Post p;
        p.fields = {{"use_existing", "0"}, {"replace_all", "1"}, {"table_name", "todas"}};
        // The upper-case extension must be accepted as .mdb.
        p.fileName = "Dravik.MDB";
        p.fileContent = c.file();
        Outcome out = Run(p);
        EXPECT_FALSE(out.success);
        EXPECT_EQ(Body(out.message), c.body);
        EXPECT_EQ(out.read, c.read);
        // In the second case contas holds the 3 rows imported by the first. If they were cleared
        // and not brought back when the trigger refused the new ones, the count would fall to 0.
        EXPECT_EQ(Count(c.failedTable), failedBefore) << "the failed table is left as it was";
        EXPECT_EQ(Count("fluxo WHERE historico = 'anterior'"), 0) << "fluxo was replaced";
        const std::string copy = SafetyCopy(out.message);
        EXPECT_EQ(fs::path(copy).parent_path(), dir_.path() / "backups") << out.message;
        EXPECT_EQ(CountIn(copy, "SELECT COUNT(*) FROM fluxo WHERE historico = 'anterior'"), 1)
            << "the replaced entries are in the safety copy";
        EXPECT_EQ(CountIn(copy, failedCount), failedBefore);
    }
}

// Without its safety copy a replacing import does not start.
TEST_F(ImportPage, NoSafetyCopyNoReplacingImport) {
    // The upload folder is made ready first, so storing the upload succeeds and the failure comes
    // from the safety copy.
    fs::create_directories(dir_.path() / "backups" / "temp_import");
    // The folder is accepted while nothing stands in its way; the file written next takes its
    // name, so the trouble appears when the copy is attempted.
    ASSERT_TRUE(s_.BackupRepo->SetBackupFolder(dir_.File("arquivo")));
    std::ofstream(dir_.File("arquivo")) << "um arquivo onde a pasta deveria estar";
    {
        auto lease = s_.Holder->Use();
        ASSERT_TRUE(lease->Exec("INSERT INTO fluxo (historico, excluido) VALUES ('anterior', 'N')"));
    }
    const int64_t before = Count("fluxo");
    Outcome out = Run(CsvUpload(ReadFile(kLegacyCsv), "fluxo"));
    EXPECT_FALSE(out.success);
    // The check stops at the opening parenthesis because the reason that follows is not fixed
    // here.
    EXPECT_EQ(out.message.rfind("Nada foi importado: não foi possível fazer a cópia de segurança antes de substituir "
                                "os dados (",
                                0),
              0u)
        << out.message;
    EXPECT_EQ(Count("fluxo WHERE historico = 'anterior'"), 1);
    // Together with the marker this rules out both a replacement and a merge of the 60 rows.
    EXPECT_EQ(Count("fluxo"), before);
}

}  // namespace
}  // namespace orlix::server
