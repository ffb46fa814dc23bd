#pragma once
// The server object: what every request handler needs. One database handle
// holder shared by six repositories, the data directory and database path
// resolved at start-up, the parsed page templates, the exit hook and the
// client heartbeat state.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "internal/db/holder.h"

namespace orlix::repository {
class FluxoRepository;
class ContasRepository;
class UsuariosRepository;
class ProgramacaoRepository;
class BackupRepository;
class LimpezaRepository;
}  // namespace orlix::repository

namespace orlix::tmpl {
class Template;
}

namespace orlix::server {

struct Server {
    Server();
    ~Server();

    std::unique_ptr<repository::FluxoRepository> FluxoRepo;
    std::unique_ptr<repository::ContasRepository> ContasRepo;
    std::unique_ptr<repository::UsuariosRepository> UsuariosRepo;
    std::unique_ptr<repository::ProgramacaoRepository> ProgRepo;
    std::unique_ptr<repository::BackupRepository> BackupRepo;
    std::unique_ptr<repository::LimpezaRepository> LimpezaRepo;

    // Page templates by file name; a template that failed to load is absent.
    std::map<std::string, std::shared_ptr<const tmpl::Template>> Templates;

    // Installed by start-up in server mode; called by the exit routes.
    std::function<void()> OnExit;

    std::string DataDir;
    std::string DbPath;

    // The database handle holder every repository reaches the database through.
    std::unique_ptr<db::Holder> Holder;

    // Client heartbeat, guarded by heartbeatMu.
    std::mutex heartbeatMu;
    std::chrono::system_clock::time_point lastHeartbeat{};  // zero: none yet
    bool hasHadClient = false;
    std::chrono::system_clock::time_point startTime = std::chrono::system_clock::now();

    void RecordHeartbeat();
};

// Builds the holder over the handle, the six repositories and the templates.
std::unique_ptr<Server> NewServer(std::shared_ptr<db::Database> db, const std::string& dataDir,
                                  const std::string& dbPath);

}  // namespace orlix::server
