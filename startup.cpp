#include "startup.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "data_directory.h"
#include "internal/core/log.h"
#include "internal/db/init.h"
#include "internal/server/http_server.h"
#include "listener.h"
#include "startup_flags.h"
#include "startup_hooks.h"

namespace orlix::shell {
namespace fs = std::filesystem;

namespace {

void MakeFolder(const fs::path& p) {
    std::error_code ec;
    fs::create_directories(p, ec);
    if (!ec) ::chmod(p.c_str(), 0755);
}

// Ends the process the first time it is called, from whichever request
// thread gets there first; later calls do nothing.
std::function<void()> MakeExitHook() {
    return [] {
        static std::atomic<bool> done{false};
        if (done.exchange(true)) return;
        log::Line("Encerrando aplicativo...");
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

int RunServer(server::Server& srv, const Settings& settings) {
    log::Line("Iniciando o Orlix - aplicação web de fluxo de caixa...");
    log::Printf("Conexão SQLite ativa em: {}", srv.DbPath);
    srv.OnExit = MakeExitHook();
    server::Router router;
    server::RegisterRoutes(srv, router);
    auto listener = setupListener(settings.port);
    if (!listener) log::Fatalf("Erro ao inicializar porta de rede: {}", listener.error().message);
    std::string address = "http://localhost:" + listener->port + "/login";
    PrintBanner(address, settings.kiosk);
    if (!settings.noBrowser) StartAppWindow(address, settings.kiosk);
    auto served = server::Serve(srv, router, listener->fd);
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

int RunImport(server::Server& srv, const Settings& settings) {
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
    PrintLine(" Banco SQLite: " + srv.DbPath);
    PrintLine(rule);
    if (auto st = RunLegacyImport(srv, file, tables, settings.importReplace); !st)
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

    auto db = db::InitDB(dbPath);
    if (!db) log::Fatalf("Erro fatal ao inicializar banco de dados: {}", db.error().message);
    std::string absDbPath = (*db)->Path();
    auto srv = server::NewServer(*db, dataDir, absDbPath);

    if (!IsImportMode(settings)) return RunServer(*srv, settings);
    int status = RunImport(*srv, settings);
    (*db)->Close();
    return status;
}

}  // namespace orlix::shell
