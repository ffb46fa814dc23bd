// Builds the server object. Kept apart from the server core so that the
// core does not depend on every repository.
#include "internal/i18n/i18n.h"
#include "internal/repository/backup_repository.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/repository/limpeza_repository.h"
#include "internal/repository/programacao_repository.h"
#include "internal/repository/usuarios_repository.h"
#include "internal/server/http/server.h"
#include "internal/server/render/templates_loader.h"

namespace orlix::server {

// Both need the complete repository types, which only this file sees.
Server::Server() = default;
Server::~Server() = default;

std::unique_ptr<Server> NewServer(std::shared_ptr<db::Database> db, const std::string& dataDir,
                                  const std::string& dbPath) {
    auto s = std::make_unique<Server>();
    s->Holder = std::make_unique<db::Holder>(std::move(db));
    s->FluxoRepo = std::make_unique<repository::FluxoRepository>(*s->Holder);
    s->ContasRepo = std::make_unique<repository::ContasRepository>(*s->Holder);
    s->UsuariosRepo = std::make_unique<repository::UsuariosRepository>(*s->Holder);
    s->ProgRepo = std::make_unique<repository::ProgramacaoRepository>(*s->Holder);
    s->BackupRepo = std::make_unique<repository::BackupRepository>(*s->Holder, dbPath, dataDir);
    s->LimpezaRepo = std::make_unique<repository::LimpezaRepository>(*s->Holder, dbPath, dataDir);
    s->DataDir = dataDir;
    s->DbPath = dbPath;
    s->startTime = std::chrono::system_clock::now();
    i18n::LoadDictionaries();  // every page renders its texts through them
    loadTemplates(*s);
    return s;
}

}  // namespace orlix::server
