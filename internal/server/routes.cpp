#include "internal/server/contas_handlers.h"
#include "internal/server/exit_routes.h"
#include "internal/server/export_csv.h"
#include "internal/server/fluxo_handlers.h"
#include "internal/server/guards.h"
#include "internal/server/heartbeat_routes.h"
#include "internal/server/http_server.h"

namespace orlix::server {

void RegisterRoutes(Server& s, Router& router) {
    auto bind = [&s](void (*h)(Server&, Request&, Response&)) {
        return [&s, h](Request& req, Response& res) { h(s, req, res); };
    };
    router.Handle("/api/ping", bind(handlePing));
    router.Handle("/api/heartbeat", bind(handleHeartbeat));
    router.Handle("/api/window-closed", bind(handleWindowClosed));
    router.Handle("/api/exit", bind(handleApiExit));
    router.Handle("/exit", bind(handleExit));

    // Ledger entries, cash boxes, chart of accounts and the CSV export.
    router.Handle("/fluxo/salvar", Guarded(s, GuardKind::Session, handleSalvarFluxo));
    router.Handle("/fluxo/confirmar", Guarded(s, GuardKind::Session, handleConfirmarFluxo));
    router.Handle("/fluxo/excluir", Guarded(s, GuardKind::Session, handleExcluirFluxo));
    router.Handle("/fluxo/restaurar", Guarded(s, GuardKind::Session, handleRestaurarFluxo));
    router.Handle("/contas", Guarded(s, GuardKind::Session, handleContas));
    router.Handle("/contas/salvar", Guarded(s, GuardKind::Session, handleSalvarConta));
    router.Handle("/contas/excluir", Guarded(s, GuardKind::Session, handleExcluirConta));
    router.Handle("/planos/salvar", Guarded(s, GuardKind::Session, handleSalvarPlano));
    router.Handle("/planos/excluir", Guarded(s, GuardKind::Session, handleExcluirPlano));
    router.Handle("/api/export/csv", Guarded(s, GuardKind::Session, handleExportCSV));
}

}  // namespace orlix::server
