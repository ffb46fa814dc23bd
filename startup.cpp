#include "startup.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "data_directory.h"
#include "internal/core/log.h"
#include "internal/db/holder.h"
#include "internal/db/init.h"
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/backup_repository.h"
#include "internal/repository/backup_schedule.h"
#include "internal/repository/recorrencia_repository.h"
#include "internal/repository/usuarios_repository.h"
#include "internal/server/http/http_server.h"
#include "internal/server/render/templates_loader.h"
#include "listener.h"
#include "startup_flags.h"
#include "startup_hooks.h"

namespace orlix::shell {
namespace fs = std::filesystem;

namespace {

// New folders are private to the user; existing ones keep the mode they have.
void MakeFolder(const fs::path& p) { (void)repository::files::MakeDirs(p.string()); }

// Ends the process the first time it is called, from whichever request
// thread gets there first; later calls do nothing.
// An automatic copy under way is finished first, so it is neither lost nor
// left behind as a scratch file.
std::function<void()> MakeExitHook(repository::AutoBackupSchedule& backups) {
    return [&backups] {
        static std::atomic<bool> done{false};
        if (done.exchange(true)) return;
        log::Line("Encerrando aplicativo...");
        backups.Stop();
        std::fflush(stdout);
        std::_Exit(0);
    };
}

void PrintBanner(const std::string& address, bool kiosk) {
    std::string rule(55, '=');
    PrintLine("");
    PrintLine(rule);
    PrintLine("🚀 Orlix - Sistema de Fluxo de Caixa em execução!");
    PrintLine("🌐 Janela da aplicação: " + address);
    if (kiosk)
        PrintLine("🖥️  Modo: Quiosque / Tela Cheia (--kiosk)");
    else
        PrintLine("🖥️  Modo: Maximizada com Barra de Tarefas visível");
    PrintLine(rule);
    PrintLine("");
}

// A server other machines reach must not open with the password every copy
// of the manual prints; a failed read refuses too.
void RefuseNetworkWithInitialPassword(server::Server& srv) {
    auto admins = srv.UsuariosRepo->AdminsWithInitialPassword();
    if (!admins)
        log::Fatalf("Erro: -listen recusado: não foi possível verificar as senhas dos administradores: {}",
                    admins.error().message);
    if (admins->empty()) return;
    std::string logins;
    for (const auto& login : *admins) logins += (logins.empty() ? "" : ", ") + login;
    log::Fatalf(
        "Erro: -listen recusado: o administrador {} ainda usa a senha inicial do manual, que qualquer pessoa da "
        "rede conhece. Inicie sem -listen, entre com esse usuário e troque a senha (menu do usuário > Alterar "
        "senha, ou Usuários); depois inicie de novo com -listen.",
        logins);
}

struct Endpoints {
    std::vector<BindAddress> addresses;
    server::AdmissionPolicy admission;
};

Endpoints ChooseEndpoints(const Settings& settings) {
    Endpoints e;
    e.admission.tls = !settings.tlsCert.empty() && !settings.tlsKey.empty();
    if (settings.listen.empty()) {
        e.addresses = LoopbackAddresses();
        return e;
    }
    auto addresses = ListenAddresses(settings.listen);
    if (!addresses) log::Fatalf("Erro no endereço de -listen: {}", addresses.error().message);
    e.addresses = *addresses;
    e.admission.hostNames = ReachableNames(settings.listen, e.addresses);
    return e;
}

void PrintNetworkAddresses(const Settings& settings, const std::string& port, bool tls) {
    if (settings.listen.empty()) return;
    for (const auto& host : AddressesForOthers(settings.listen))
        PrintLine(std::string("📡 Outras máquinas da rede: ") + (tls ? "https://" : "http://") + UrlHost(host) + ":" +
                  port + "/login");
    if (!tls) PrintLine("⚠️  Sem -tls-cert/-tls-key: senhas e dados passam pela rede sem criptografia.");
}

// Outcome to the log only: a failure leaves the entries already made, and
// the next day (or start) tries again.
void MaterialiseRecurrences(server::Server& srv) {
    auto made = repository::RecorrenciaRepository(*srv.Holder).MaterialiseAll();
    if (!made)
        log::Printf("Recorrências não materializadas: {}", made.error().message);
    else if (*made > 0)
        log::Printf("Recorrências: {} lançamentos criados", *made);
}

int RunServer(server::Server& srv, const Settings& settings) {
    log::Line("Iniciando o Orlix - aplicação web de fluxo de caixa...");
    log::Printf("Conexão SQLite ativa em: {}", srv.DbPath);
    if (settings.tlsCert.empty() != settings.tlsKey.empty())
        log::Fatal("Erro: -tls-cert e -tls-key vão juntos: informe os dois arquivos.");
    if (!settings.listen.empty()) RefuseNetworkWithInitialPassword(srv);
    Endpoints endpoints = ChooseEndpoints(settings);
    // The daily work: recurring entries reach a day further ahead (before
    // the copy, so the copy holds them), then the automatic copy.
    repository::AutoBackupSchedule backups(
        [&srv] {
            MaterialiseRecurrences(srv);
            repository::RunAutomaticBackupIfOn(*srv.BackupRepo);
        },
        repository::kAutoBackupInterval);
    srv.OnExit = MakeExitHook(backups);
    server::Router router;
    server::RegisterRoutes(srv, router);
    auto listener = setupListener(endpoints.addresses, settings.port);
    if (!listener) log::Fatalf("Erro ao inicializar porta de rede: {}", listener.error().message);
    // Only now is a previous instance that might still be writing gone.
    (void)srv.BackupRepo->RemoveLeftovers();
    backups.Start();
    bool tls = endpoints.admission.tls;
    std::string address = std::string(tls ? "https" : "http") + "://localhost:" + listener->port + "/login";
    PrintBanner(address, settings.kiosk);
    PrintNetworkAddresses(settings, listener->port, tls);
    if (!settings.noBrowser) StartAppWindow(address, settings.kiosk);
    server::ServeOptions options{listener->fds, endpoints.admission, settings.tlsCert, settings.tlsKey};
    auto served = server::Serve(srv, router, options);
    if (!served) log::Fatalf("Erro executando servidor HTTP: {}", served.error().message);
    return 0;
}

std::string FindAccessFile(const Settings& settings) {
    if (!settings.importMdb.empty()) return settings.importMdb;
    for (const char* name : {"Dravik.mdb", "dravik.mdb", "Dravik.accdb", "dravik.accdb"}) {
        std::error_code ec;
        if (fs::exists(name, ec)) return name;
    }
    return "";
}

int RunImport(std::shared_ptr<db::Database> database, const std::string& dataDir, const Settings& settings) {
    std::string file = FindAccessFile(settings);
    if (file.empty())
        log::Fatal(
            "Erro: Nenhum arquivo Access (.mdb/.accdb) encontrado na pasta atual. Especifique com -import-mdb "
            "<caminho>.");
    auto tables = ImportTableList(settings.importTables);
    std::string joined;
    for (size_t i = 0; i < tables.size(); ++i) joined += (i ? ", " : "") + tables[i];
    std::string rule(60, '=');
    PrintLine(rule);
    PrintLine(" Orlix - Migração de dados do Dravik");
    PrintLine(" Arquivo de Origem: " + file);
    PrintLine(" Tabelas selecionadas: " + joined);
    const std::string dbPath = database->Path();
    PrintLine(" Banco SQLite: " + dbPath);
    PrintLine(rule);
    i18n::LoadDictionaries();  // a CSV export's headers may be in any of the three languages
    db::Holder holder(std::move(database));
    if (auto st = RunLegacyImport(holder, dbPath, dataDir, file, tables, settings.importReplace); !st)
        log::Fatalf("Erro durante a importação: {}", st.error().message);
    PrintLine(rule);
    PrintLine("✔ Migração das tabelas concluída com sucesso!");
    PrintLine(rule);
    return 0;
}

}  // namespace

int Run(const std::string& program, const std::vector<std::string>& args) {
    FlagParse parsed = ParseFlags(args);
    if (parsed.outcome == FlagParse::Outcome::Help) {
        std::fputs(Usage(program).c_str(), stderr);
        return 0;
    }
    if (parsed.outcome == FlagParse::Outcome::Error) {
        std::fputs((parsed.message + "\n" + Usage(program)).c_str(), stderr);
        return 2;
    }
    Settings settings = parsed.settings;
    ApplyEnvironment(settings);

    Environment env = CurrentEnvironment();
    std::string dataDir = DataDirectory(env, BaseFolder(env));
    std::string dbPath = ResolveDatabasePath(dataDir, settings.db);

    PrepareDataDirectory(dataDir);
    MakeFolder(fs::path(dataDir) / "backups");
    MakeFolder(fs::path(dataDir) / "saida");

    // A page that does not parse is a broken build: stop before touching the
    // database, naming the file and the line.
    if (!IsImportMode(settings))
        if (auto pages = server::CheckBuiltInTemplates(); !pages)
            log::Fatalf("Erro fatal nos templates das páginas: {}", pages.error().message);
    auto db = db::InitDB(dbPath);
    if (!db) log::Fatalf("Erro fatal ao inicializar banco de dados: {}", db.error().message);
    if (IsImportMode(settings)) {
        std::shared_ptr<db::Database> database = *db;
        int status = RunImport(database, dataDir, settings);
        database->Close();
        return status;
    }
    auto srv = server::NewServer(*db, dataDir, (*db)->Path());
    return RunServer(*srv, settings);
}

}  // namespace orlix::shell
