// The backup, restore and repair page, the folder picker and the cleanup page
// on a running server.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "internal/repository/backup_auto.h"
#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Drives the maintenance pages over HTTP and checks each answer against the database and the files
// on disk. Each test has its own LiveOrlix instance, and SetUp logs in and keeps the
// administrator's cookie, which the helpers send with their requests. Tests post a form, look for
// fixed words in the HTML or JSON, and then read the tables or the backup folder. Steps inside a
// test build on each other, above all where an entry is saved before or after a backup. The server
// also writes an automatic copy on its own thread, so files are counted through a helper that
// leaves it out.
class MaintenancePages : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can take a running
    // server and a valid cookie for granted.
    void SetUp() override {
        ASSERT_TRUE(live.ok());
        admin = live.LoginAdmin();
        ASSERT_FALSE(admin.empty());
    }
    // The folder used as long as no other destination has been configured.
    std::string BackupsDir() const { return (live.dataDir() / "backups").string(); }
    // The files the page's actions made: the server's own automatic copy
    // (made at start, on a thread of its own) and its scratch file are not.
    std::vector<std::string> Files(const std::string& dir) const {
        std::vector<std::string> out;
        // A missing folder counts as empty, because iterating over it would throw and the folder
        // may not exist before the first backup.
        if (!fs::exists(dir)) return out;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (!repository::IsAutomaticBackupName(name) && !name.starts_with(".")) out.push_back(name);
        }
        // directory_iterator promises no order, so sorting keeps the result the same from run to
        // run.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The query is appended as it stands, so it must be empty or begin with a question mark,
    // unlike the one given to AjaxGet.
    Answer PostBackup(const std::string& query, httplib::Params form) const {
        return live.Post("/backup" + query, form, admin);
    }
    // Saves an entry of 10,00, written with a decimal comma, in account 5858. A successful save
    // answers with a redirect, hence 303. The ASSERT leaves only this helper, so the calling test
    // goes on after a failure.
    void SaveEntry(const std::string& historico) const {
        Answer a = live.Post("/fluxo/salvar",
                             {{"codigocontas", "5858"}, {"codigoplanodecontas", "1"}, {"datamovimento", "2026-01-05"},
                              {"dataocorrencia", "2026-01-05"}, {"historico", historico}, {"valorentrada", "10,00"},
                              {"redirect", "/"}},
                             admin);
        ASSERT_EQ(a.status, 303);
    }
    // Parsing runs with exceptions turned off, so a body that is not JSON gives a discarded value,
    // which a caller can test with is_discarded, instead of ending the test with an exception.
    Json AjaxGet(const std::string& query) const {
        Answer a = live.Get("/backup?" + query, admin);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.Header("Content-Type"), "application/json; charset=utf-8");
        return Json::parse(a.body, nullptr, false);
    }
    // Returns the parsed answer without checking the status, as refusals are also read from the
    // success and error fields.
    Json CreateFolder(const std::string& parent, const std::string& name) const {
        Answer a = live.Post("/backup?ajax_action=criar_diretorio", {{"parent_dir", parent}, {"nova_pasta", name}},
                             admin);
        return Json::parse(a.body, nullptr, false);
    }

    LiveOrlix live;
    // The session cookie in the form name=value, ready to be sent as a Cookie header.
    std::string admin;
};

// Matches the panel's id and class exactly as they are written in the page, so changing the
// attribute order or the class list in the markup makes this return false.
bool TabActive(const std::string& body, const std::string& tab) {
    return body.find("id=\"tab-" + tab + "\" class=\"maint-panel active\"") != std::string::npos;
}

TEST_F(MaintenancePages, GetNeverChangesAnything) {
    // Carries the fields that start a backup, a rebuild and a deletion when posted. Sent with GET
    // they must have no effect, so that following a link cannot start an action.
    Answer page = live.Get("/backup?executar_backup=1&acao_reconstruir=1&excluir_backup=1", admin);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.Header("Content-Type").starts_with("text/html"));
    EXPECT_TRUE(Files(BackupsDir()).empty());

    const int64_t entries = live.QueryInt("SELECT COUNT(*) FROM fluxo");
    // The confirmation word is correct here, so the request method is the only thing that keeps
    // the cleanup from running.
    Answer clean = live.Get("/limpar_base?acao_limpeza=1&confirmacao_texto=LIMPAR", admin);
    EXPECT_EQ(clean.status, 200);
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM fluxo"), entries);
    EXPECT_TRUE(Files(BackupsDir()).empty());
}

// The running server makes its verified automatic copy at start, without
// being asked, and the page names it.
TEST_F(MaintenancePages, StartMakesAnAutomaticCopyThePageNames) {
    std::string made;
    // The copy is made on another thread, so the folder is polled: 200 rounds of 50 ms give it
    // about 10 s. The loop ends as soon as a name is found.
    for (int i = 0; i < 200 && made.empty(); ++i) {
        if (fs::exists(BackupsDir()))
            for (const auto& e : fs::directory_iterator(BackupsDir()))
                if (repository::IsAutomaticBackupName(e.path().filename().string()))
                    made = e.path().filename().string();
        if (made.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(made.empty()) << "no automatic copy within 10 s of the start";
    const std::string page = live.Get("/backup", admin).body;
    EXPECT_NE(page.find("Último backup automático verificado: "), std::string::npos);
}

TEST_F(MaintenancePages, AutomaticBackupSettingsAreBoundedAndSaved) {
    // Each row holds the posted values, the words expected in the answer and the values expected
    // in the table afterwards. Zero copies of both kinds are accepted while the automatic backup
    // is off and refused while it is on. The other refusals cover a negative number, 367 just
    // above the limit of 366, trailing letters, an empty field and a number too long for an
    // integer type.
    struct Case {
        const char *ativo, *diarios, *semanais;
        const char* answer;
        const char *savedAtivo, *savedDiarios, *savedSemanais;  // nullptr: as before
    } cases[] = {
        {"1", " 10 ", "3", "Configuração dos backups automáticos salva.", "1", "10", "3"},
        {"", "0", "0", "Configuração dos backups automáticos salva.", "0", "0", "0"},
        {"1", "0", "0", "mantenha ao menos uma cópia diária ou semanal", nullptr, nullptr, nullptr},
        {"1", "-1", "4", "números inteiros de 0 a 366", nullptr, nullptr, nullptr},
        {"1", "367", "4", "números inteiros de 0 a 366", nullptr, nullptr, nullptr},
        {"1", "7", "4x", "números inteiros de 0 a 366", nullptr, nullptr, nullptr},
        {"1", "", "4", "números inteiros de 0 a 366", nullptr, nullptr, nullptr},
        {"1", "99999999999999999999", "4", "números inteiros de 0 a 366", nullptr, nullptr, nullptr},
    };
    // COALESCE turns a key that has not been stored yet into an empty string, so a missing setting
    // can be compared like the others.
    auto saved = [&](const char* key) {
        return live.QueryText("SELECT COALESCE((SELECT valor FROM configuracoes WHERE chave = ?), '')", key);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ativo) + "/" + c.diarios + "/" + c.semanais);
        // Read again for each case, because a refused form must leave what the previous cases
        // stored. After the second row this is 0, 0 and 0.
        const std::string before[] = {saved("backup_auto_ativo"), saved("backup_auto_diarios"),
                                      saved("backup_auto_semanais")};
        httplib::Params form = {{"salvar_backup_auto", "1"}, {"backup_auto_diarios", c.diarios},
                                {"backup_auto_semanais", c.semanais}};
        // A browser leaves an unticked checkbox out of the form, so an empty ativo is sent as a
        // missing field and must be stored as 0.
        if (*c.ativo) form.emplace("backup_auto_ativo", c.ativo);
        Answer a = PostBackup("?tab=backup", form);
        EXPECT_EQ(a.status, 200);
        EXPECT_NE(a.body.find(c.answer), std::string::npos);
        EXPECT_EQ(saved("backup_auto_ativo"), c.savedAtivo ? c.savedAtivo : before[0]);
        EXPECT_EQ(saved("backup_auto_diarios"), c.savedDiarios ? c.savedDiarios : before[1]);
        EXPECT_EQ(saved("backup_auto_semanais"), c.savedSemanais ? c.savedSemanais : before[2]);
    }
    // The second row was the last one accepted and it turned the backups off; the refused rows
    // after it must not have turned them on again.
    EXPECT_NE(live.Get("/backup", admin).body.find("Backups automáticos desligados."), std::string::npos);
}

// A client that opens a large export and then reads only a trickle keeps
// the export's database lease for as long as it likes. A restore asked
// meanwhile gives up after a few seconds and says so in the user's language,
// and an ordinary page asked behind it is answered, instead of both queuing
// behind the slow reader (the test clients give up after 10 s).
TEST_F(MaintenancePages, ASlowReaderHoldsNobodyBack) {
    SaveEntry("antes");
    // Makes the export far larger than the socket buffers can hold: the hex of 60 random bytes is
    // 120 characters, and 60000 rows of it come to more than 7 MB. The server therefore has to
    // wait for the reader in the middle of the export.
    ASSERT_TRUE(live.Exec(
        "INSERT INTO fluxo (codigocontas, codigoplanodecontas, datamovimento, historico, valorentrada, excluido) "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "SELECT 5858, 1, '2026-01-05 00:00:00', 'lento ' || hex(randomblob(60)), 1, 'N' FROM n"));
    PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", ""}});
    auto files = Files(BackupsDir());
    ASSERT_EQ(files.size(), 1u);

    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // A small receive buffer keeps the system from taking in much of the export on the reader's
    // behalf. It is set before connect so that it already applies when the connection is opened.
    int small = 4096;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(live.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The request is written by hand on a plain socket, because the test has to control how slowly
    // the answer is read.
    const std::string ask = "GET /api/export/csv HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + admin + "\r\n\r\n";
    ASSERT_EQ(::send(sock, ask.data(), ask.size(), 0), static_cast<ssize_t>(ask.size()));
    // Shared with the reading thread, hence atomic. No ASSERT may stand between the start of the
    // threads and their join: leaving the function with a joinable std::thread ends the whole
    // program.
    std::atomic<bool> stop{false};
    // Written by the reading thread and looked at only after its join, so it needs no lock.
    std::string first;
    std::thread trickle([&] {
        char buf[1024];
        // The limit of 14 s is longer than the 10 s after which the test clients give up, so the
        // slow reader outlasts them if the server makes them wait. It also ends the thread if stop
        // is never set.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(14);
        while (!stop && std::chrono::steady_clock::now() < until) {
            // MSG_DONTWAIT returns at once when nothing has arrived, so the loop keeps looking at
            // stop. At up to 1024 bytes every 500 ms, the thread takes about 28 KB in 14 s, a
            // small part of the export.
            ssize_t n = ::recv(sock, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0 && first.size() < 200) first.append(buf, static_cast<size_t>(n));
            // Zero means that the server has closed the connection and nothing more will come.
            if (n == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the server's send buffer fills

    Answer restore;
    // The restore runs on its own thread so that the ordinary page can be asked while it is still
    // waiting. Its answer is read only after the join.
    std::thread restoring([&] {
        restore = PostBackup("?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", files[0]}});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the restore is waiting
    Answer page = live.Get("/backup", admin);
    // The restore is joined before stop is set, so the slow reader is still there for the whole
    // time the restore waits. Stopping it first would let the restore go through.
    restoring.join();
    stop = true;
    trickle.join();
    ::close(sock);

    // Shows that the export had really begun; without it the checks below could pass with nothing
    // holding the database.
    EXPECT_NE(first.find("200 OK"), std::string::npos) << "the export was streaming: " << first;
    EXPECT_EQ(restore.status, 200) << "the restore answered";
    EXPECT_NE(restore.body.find("O banco de dados está ocupado com outra operação"), std::string::npos);
    EXPECT_EQ(page.status, 200) << "the ordinary page answered";
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico LIKE 'lento %'"), 60000)
        << "the refused restore changed nothing";
}

TEST_F(MaintenancePages, OnlyAdministratorsReachThem) {
    live.CreateUser("comum", "senha-comum", "usuario");
    const std::string user = live.Login("comum", "senha-comum");
    ASSERT_FALSE(user.empty());
    // A logged-in user without the administrator role and a visitor without a cookie are both
    // redirected. The list includes the .php addresses, which must be guarded like the others.
    for (const char* path : {"/backup", "/restaurar.php", "/reparar_base", "/limpar_base", "/gerar_demo.php"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(live.Get(path, user).status, 303);
        EXPECT_EQ(live.Get(path).status, 303);
    }
}

TEST_F(MaintenancePages, BackupIntoANewFolderStoresItAndShowsTheFile) {
    // Neither novo nor destino exists yet, so the backup has to create both levels. The spaces
    // around the posted path must be trimmed before it is used and stored.
    const std::string folder = (live.dataDir() / "novo" / "destino").string();
    Answer a = PostBackup("?tab=backup", {{"executar_backup", "1"}, {"pasta_destino", "  " + folder + "  "}});
    EXPECT_EQ(a.status, 200);
    EXPECT_NE(a.body.find("Arquivo gerado: "), std::string::npos);
    auto files = Files(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(a.body.find(files[0]), std::string::npos);
    EXPECT_EQ(live.QueryText("SELECT valor FROM configuracoes WHERE chave = ?", "backup_pasta_destino"), folder);

    // A backup posted with an empty folder goes to the configured one and
    // leaves the setting alone.
    PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", ""}});
    // The second backup must get a name of its own and not replace the first.
    EXPECT_EQ(Files(folder).size(), 2u);
    EXPECT_EQ(live.QueryText("SELECT valor FROM configuracoes WHERE chave = ?", "backup_pasta_destino"), folder);
}

TEST_F(MaintenancePages, FailedBackupStillStoresTheFolderAndSaysWhy) {
    const std::string blocked = (live.dataDir() / "arquivo").string();
    // A plain file stands where the folder should be, so the folder cannot be created.
    std::ofstream(blocked) << "x";
    Answer a = PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", blocked}});
    EXPECT_NE(a.body.find("Erro ao realizar o backup: não foi possível criar pasta de destino: "), std::string::npos);
    // The posted folder is stored even though the backup into it failed.
    EXPECT_EQ(live.QueryText("SELECT valor FROM configuracoes WHERE chave = ?", "backup_pasta_destino"), blocked);
}

TEST_F(MaintenancePages, DeleteAndDownloadStayInTheFolderInUse) {
    PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", ""}});
    auto files = Files(BackupsDir());
    ASSERT_EQ(files.size(), 1u);
    // The backup gets a known name that also exists one level up, so the tests below can tell
    // which of the two files was touched.
    fs::rename(BackupsDir() + "/" + files[0], BackupsDir() + "/x.sqlite");
    std::ofstream((live.dataDir() / "x.sqlite").string()) << "outside";

    // The path is cut down to its last part and looked up in the backup folder. The size and the
    // SQLite header show that the backup was sent, as the file outside holds only the 7 bytes of
    // its text.
    Answer d = live.Get("/backup?download=../x.sqlite", admin);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.Header("Content-Type"), "application/x-sqlite3");
    EXPECT_EQ(d.Header("Content-Disposition"), "attachment; filename=\"x.sqlite\"");
    EXPECT_EQ(d.Header("Content-Description"), "File Transfer");
    EXPECT_EQ(d.body.size(), fs::file_size(BackupsDir() + "/x.sqlite"));
    // The file header is 16 bytes long with a closing zero byte; the first 15 are compared, which
    // leaves the zero out.
    EXPECT_EQ(d.body.substr(0, 15), "SQLite format 3");

    // A name that is not in the folder gets the ordinary page, not a download.
    Answer missing = live.Get("/backup?download=nada.sqlite", admin);
    EXPECT_TRUE(missing.Header("Content-Type").starts_with("text/html"));

    // Deleting follows the same rule: the copy in the folder goes and the file of the same name
    // above it stays.
    PostBackup("", {{"excluir_backup", "1"}, {"arquivo_backup", "../x.sqlite"}});
    EXPECT_TRUE(Files(BackupsDir()).empty());
    EXPECT_TRUE(fs::exists(live.dataDir() / "x.sqlite"));
}

TEST_F(MaintenancePages, ForcedTabsAndTheRestoreWithoutAFile) {
    // This address fixes the tab, so the one named in the query is ignored.
    EXPECT_TRUE(TabActive(live.Get("/restaurar?tab=backup", admin).body, "restore"));
    EXPECT_TRUE(TabActive(live.Get("/reparar_base.php", admin).body, "repair"));
    EXPECT_TRUE(TabActive(live.Get("/backup", admin).body, "backup"));

    Answer a = PostBackup("?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", ""}});
    EXPECT_TRUE(TabActive(a.body, "restore"));
    EXPECT_NE(a.body.find("Selecione um arquivo de backup para restaurar."), std::string::npos);
}

// Restoring a backup swaps the database under the running server: the
// ledger shows the restored entries at once, and the safety copy brings the
// later ones back.
TEST_F(MaintenancePages, RestoreIsSeenByTheLedgerWithoutARestart) {
    // The order matters: one entry is saved before the backup and one after it, so a restore must
    // keep the first and lose the second.
    SaveEntry("antes-do-backup");
    PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", ""}});
    auto files = Files(BackupsDir());
    ASSERT_EQ(files.size(), 1u);
    SaveEntry("depois-do-backup");
    // Confirms that the later entry was visible; otherwise its absence after the restore would
    // prove nothing.
    ASSERT_NE(live.Get("/", admin).body.find("depois-do-backup"), std::string::npos);

    Answer r = PostBackup("?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", files[0]}});
    EXPECT_NE(r.body.find("Cópia de segurança criada automaticamente: <code>"), std::string::npos);
    EXPECT_TRUE(TabActive(r.body, "restore"));
    // Asked with the same cookie and without a new login, so the session has to stay usable after
    // the database is swapped.
    const std::string ledger = live.Get("/", admin).body;
    EXPECT_NE(ledger.find("antes-do-backup"), std::string::npos);
    EXPECT_EQ(ledger.find("depois-do-backup"), std::string::npos);

    std::smatch m;
    // The name of the safety copy is taken from the page itself. The match points into r.body, so
    // r must stay alive and unchanged until m has been used.
    ASSERT_TRUE(std::regex_search(r.body, m, std::regex("<code>([0-9_]+_orlix_auto_antes_restauracao\\.sqlite)</code>")));
    PostBackup("?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", m[1].str()}});
    EXPECT_NE(live.Get("/", admin).body.find("depois-do-backup"), std::string::npos);
}

TEST_F(MaintenancePages, SuccessMessagesEscapeFileNames) {
    PostBackup("", {{"executar_backup", "1"}, {"pasta_destino", ""}});
    auto files = Files(BackupsDir());
    ASSERT_EQ(files.size(), 1u);
    // The name holds tags and an ampersand, so the answer shows whether file names are escaped
    // before they are put into the HTML.
    const std::string odd = "<b>x&y<i>.sqlite";
    fs::rename(BackupsDir() + "/" + files[0], BackupsDir() + "/" + odd);
    Answer r = PostBackup("?tab=restore", {{"executar_restauracao", "1"}, {"arquivo_backup", odd}});
    EXPECT_NE(r.body.find("&lt;b&gt;x&amp;y&lt;i&gt;.sqlite"), std::string::npos);
    // The raw name must not appear anywhere in the page, not in the list of files either.
    EXPECT_EQ(r.body.find(odd), std::string::npos);
}

TEST_F(MaintenancePages, RepairActionsReportOnTheRepairTab) {
    struct Case {
        const char* field;
        const char* words;
    } cases[] = {
        {"acao_otimizar", "Otimização e reindexação concluídas com sucesso!"},
        {"acao_limpar_locks", "Travas e conexões liberadas com sucesso!"},
        {"acao_reconstruir", "Reconstrução estrutural de emergência concluída com sucesso!"},
    };
    // Saved once before all three actions, so the final look at the ledger shows that none of them
    // lost data.
    SaveEntry("sobrevive");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        Answer a = PostBackup("?tab=repair", {{c.field, "1"}, {"tab", "repair"}});
        EXPECT_TRUE(TabActive(a.body, "repair"));
        EXPECT_NE(a.body.find(c.words), std::string::npos);
        // Each action must make a safety copy first and name it in its report.
        EXPECT_NE(a.body.find("_orlix_auto_antes_reparo"), std::string::npos);
        EXPECT_NE(a.body.find("100% Íntegro"), std::string::npos);
    }
    EXPECT_NE(live.Get("/", admin).body.find("sobrevive"), std::string::npos);

    // The same report in the user's language, never in Portuguese.
    Answer en = PostBackup("?tab=repair&set_lang=en", {{"acao_otimizar", "1"}, {"tab", "repair"}});
    // The English words alone would not rule out a mixed report, so the Portuguese label is also
    // checked for absence.
    EXPECT_NE(en.body.find("Optimisation and reindexing completed successfully!"), std::string::npos);
    EXPECT_NE(en.body.find("Safety backup:"), std::string::npos);
    EXPECT_EQ(en.body.find("Backup de segurança"), std::string::npos);
}

TEST_F(MaintenancePages, PickerListsFoldersSortedWithoutHiddenOnes) {
    const fs::path root = live.dataDir() / "escolha";
    // These names show that sorting ignores case: in byte order Zeta would come before alpha,
    // because capitals have lower codes. The folder whose name begins with a dot and the plain
    // file must both be left out.
    for (const char* d : {"Zeta", "alpha", ".oculta"}) fs::create_directories(root / d);
    std::ofstream((root / "arquivo.txt").string()) << "x";

    Json j = AjaxGet("ajax_action=listar_diretorios&dir=" + root.string());
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j["current"], root.string());
    EXPECT_EQ(j["parent"], live.dataDir().string());
    ASSERT_EQ(j["folders"].size(), 2u);
    EXPECT_EQ(j["folders"][0]["name"], "alpha");
    EXPECT_EQ(j["folders"][1]["name"], "Zeta");
    EXPECT_EQ(j["folders"][1]["path"], (root / "Zeta").string());
    EXPECT_EQ(j["folders"][1]["readable"], true);

    Json rootList = AjaxGet("ajax_action=listar_diretorios&dir=/");
    EXPECT_EQ(rootList["current"], "/");
    // The root has nothing above it, so its parent is null and not an empty string or the root
    // itself.
    EXPECT_TRUE(rootList["parent"].is_null());

    // A folder that does not exist falls back to the backup folder, which must then be present on
    // disk.
    Json missing = AjaxGet("ajax_action=listar_diretorios&dir=/nao/existe/mesmo");
    EXPECT_EQ(missing["current"], BackupsDir());
    EXPECT_TRUE(fs::is_directory(BackupsDir()));
    // A folder without subfolders is reported as null, not as an empty list, so code that reads
    // the answer has to handle both.
    EXPECT_TRUE(missing["folders"].is_null());
    bool orlixWeb = false;
    for (const auto& s : missing["shortcuts"]) orlixWeb = orlixWeb || s["name"] == "Orlix Web";
    EXPECT_TRUE(orlixWeb);
}

TEST_F(MaintenancePages, PickerCreatesFoldersAndRefusesBadNames) {
    const std::string parent = live.dataDir().string();
    // A plain file of this name shows that files block a new folder just as folders do.
    std::ofstream((live.dataDir() / "ocupado").string()) << "x";
    struct Case {
        const char* name;
        const char* error;
    } refused[] = {
        {"2026.backup", "Nome de pasta inválido."},
        {"a/b", "Nome de pasta inválido."},
        {"a\\b", "Nome de pasta inválido."},
        {"   ", "Nome de pasta inválido."},
        {"ocupado", "Já existe uma pasta ou arquivo com este nome."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        Json j = CreateFolder(parent, c.name);
        EXPECT_EQ(j["success"], false);
        EXPECT_EQ(j["error"], c.error);
    }
    // The spaces around the name are trimmed, so the folder is created as copias. A name made only
    // of spaces is left empty by the same step and was refused above.
    Json made = CreateFolder(parent, " copias ");
    EXPECT_EQ(made["success"], true);
    EXPECT_EQ(made["path"], parent + "/copias");
    EXPECT_TRUE(fs::is_directory(live.dataDir() / "copias"));

    // Creating only answers a POST; an unknown action gets the page.
    for (const char* q : {"ajax_action=criar_diretorio&nova_pasta=x", "ajax_action=outra"}) {
        SCOPED_TRACE(q);
        Answer a = live.Get(std::string("/backup?") + q, admin);
        EXPECT_TRUE(a.Header("Content-Type").starts_with("text/html"));
    }
}

TEST_F(MaintenancePages, CleanupWordsJsonAndSession) {
    const int64_t entries = live.QueryInt("SELECT COUNT(*) FROM fluxo");
    // The Accept header makes the cleanup page answer with JSON instead of HTML. A separate client
    // is used because these requests set their own headers.
    httplib::Headers json = {{"Accept", "application/json"}, {"Cookie", admin}};
    httplib::Client c("127.0.0.1", live.port());
    // Gives the demonstration load up to 30 s, since it also makes a safety copy before it
    // answers.
    c.set_read_timeout(30, 0);

    // The extra mark makes the word wrong, so the load must be refused and the entry count must
    // stay the same.
    auto wrong = c.Post("/limpar_base", json, httplib::Params{{"acao_demo", "1"}, {"confirmacao_demo", "DEMO!"}});
    ASSERT_TRUE(wrong);
    Json w = Json::parse(wrong->body);
    EXPECT_EQ(w["success"], false);
    EXPECT_EQ(w["error"], "Para confirmar a geração da base de demonstração, digite exatamente a palavra DEMO.");
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM fluxo"), entries);

    // A post without an action counts as a success with an empty message and no result.
    auto none = c.Post("/limpar_base", json, httplib::Params{});
    Json n = Json::parse(none->body);
    EXPECT_EQ(n["success"], true);
    EXPECT_EQ(n["message"], "");
    EXPECT_TRUE(n["resultado"].is_null());
    EXPECT_EQ(none->get_header_value("Content-Type"), "application/json; charset=utf-8");

    auto demo = c.Post("/limpar_base", json,
                       httplib::Params{{"acao_demo", "1"}, {"confirmacao_demo", " demo "}, {"idioma_demo", "EN"}});
    // The confirmation and the language were sent as " demo " and EN, so spaces and letter case
    // must not matter in either.
    Json d = Json::parse(demo->body);
    ASSERT_EQ(d["success"], true) << demo->body;
    EXPECT_EQ(d["message"], "Demo Database generated successfully in English!");
    EXPECT_EQ(d["resultado"]["Tipo"], "demo");
    EXPECT_EQ(d["resultado"]["FluxoAfetados"], 48);
    EXPECT_EQ(d["resultado"]["SubcontasCriadas"], 0);
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM fluxo"), 48);
    // The session now names account 1 in English.
    std::string cookies;
    // The answer can hold several Set-Cookie headers. Each is cut at its first semicolon, which
    // drops attributes such as the path, and the name=value pairs are then joined.
    for (const auto& [k, v] : demo->headers)
        if (k == "Set-Cookie") cookies += v.substr(0, v.find(';')) + "; ";
    EXPECT_NE(cookies.find("orlix_lang=en"), std::string::npos);
    ASSERT_NE(cookies.find("orlix_session="), std::string::npos);
    // Cuts the session pair out of the joined text: from its name up to the next semicolon.
    std::string session = cookies.substr(cookies.find("orlix_session="));
    session = session.substr(0, session.find(';'));
    EXPECT_NE(live.Get("/", session).body.find("Product Sales Invoice - Alpha Corp"), std::string::npos);
    // The operator logs in with the default demonstration password and does
    // not see the board's reserved box.
    const std::string operador = live.Login("operador", "pelto46");
    ASSERT_FALSE(operador.empty());
    // The same page is asked with both sessions: the administrator must see the reserved box and
    // the operator must not, so the difference comes from the role and not from missing data.
    EXPECT_NE(live.Get("/", session).body.find("Executive Board Cash (Restricted)"), std::string::npos);
    EXPECT_EQ(live.Get("/", operador).body.find("Executive Board Cash (Restricted)"), std::string::npos);

    // The wipe takes "clean" on a Portuguese page and renders in the chosen
    // language; the configured password is never printed.
    Answer page = live.Post("/limpar_base",
                            {{"acao_limpeza", "1"}, {"confirmacao_texto", "clean"}, {"idioma_limpeza", "en"}}, session);
    EXPECT_NE(page.body.find("Database wiped and initialized successfully in English!"), std::string::npos);
    EXPECT_NE(page.body.find("lang=\"en\""), std::string::npos);
    // The page still shows the name Administrador, although the account row is now called System
    // Administrator, as the last check shows.
    EXPECT_NE(page.body.find("<i class=\"fa-solid fa-user\"></i> Administrador</span>"), std::string::npos);
    EXPECT_EQ(page.Cookie("orlix_lang"), "en");
    // With a configured password the page names the variable that holds it and must not print its
    // value.
    EXPECT_EQ(page.body.find(kAdminPassword), std::string::npos);
    EXPECT_NE(page.body.find("ORLIX_ADMIN_PASSWORD"), std::string::npos);
    EXPECT_EQ(live.QueryInt("SELECT COUNT(*) FROM fluxo"), 0);
    EXPECT_EQ(live.QueryText("SELECT nome FROM usuarios WHERE id = ?", "1"), "System Administrator");
}

}  // namespace
}  // namespace orlix::testing
