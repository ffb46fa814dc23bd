/*
 * Fills the router with the application's paths, giving each its handler and the access it
 * requires. Guarded wraps a handler with the check for no login, a session or an administrator,
 * and PostOnly, where used, sits inside it, closest to the handler. The handlers are stored in the
 * router and called later, once per request. The order of the entries does not matter, because the
 * router prefers an exact path and then the longest subtree.
 */
#include "internal/server/maintenance/backup_page.h"
#include "internal/server/bank/conciliacao_handlers.h"
#include "internal/server/ledger/contas_handlers.h"
#include "internal/server/ledger/dashboard_page.h"
#include "internal/server/sessions/exit_routes.h"
#include "internal/server/ledger/export_csv.h"
#include "internal/server/ledger/fluxo_handlers.h"
#include "internal/server/ledger/previsao_api.h"
#include "internal/server/ledger/previsao_minimo.h"
#include "internal/server/ledger/recorrencias_page.h"
#include "internal/server/sessions/guards.h"
#include "internal/server/sessions/heartbeat_routes.h"
#include "internal/server/http/http_server.h"
#include "internal/server/import/import_page.h"
#include "internal/server/ledger/ledger_index.h"
#include "internal/server/maintenance/limpeza_page.h"
#include "internal/server/sessions/login.h"
#include "internal/server/programmes/relatorio_handlers.h"
#include "internal/server/reports/report_handlers.h"
#include "internal/server/static/static_files.h"
#include "internal/server/users/users.h"

namespace orlix::server {

void RegisterRoutes(Server& s, Router& router) {
    // Adapts a function that also takes the server to the router's two-argument handler. The
    // function pointer is copied because the parameter is gone when bind returns, while the server
    // is held by reference and must outlive the router's use.
    auto bind = [&s](void (*h)(Server&, Request&, Response&)) {
        return [&s, h](Request& req, Response& res) { h(s, req, res); };
    };
    // These process-level routes are bound directly, without Guarded, so no session is asked for
    // here.
    router.Handle("/api/ping", bind(HandlePing));
    router.Handle("/api/heartbeat", bind(HandleHeartbeat));
    router.Handle("/api/window-closed", bind(HandleWindowClosed));
    // Both exit routes do their own check through AdmitExitRequest, which takes requests from this
    // machine only. This one answers JSON; /exit clears the session and shows a page.
    router.Handle("/api/exit", bind(HandleApiExit));
    router.Handle("/exit", bind(handleExit));

    // Files, login and users.
    router.Handle("/static/", Guarded(s, GuardKind::None, ServeStaticFiles("/static/")));
    // Open without a login, like /static/ above, which the /exit page needs for its script after
    // its handler has cleared the session.
    router.Handle("/style/", Guarded(s, GuardKind::None, ServeStaticFiles("/style/")));
    // The closing slash makes this a subtree, so a file below it is covered by the administrator
    // check. "/backups" without the slash is outside it and goes to the ledger page.
    router.Handle("/backups/", Guarded(s, GuardKind::Admin, HandleBackupsFiles));
    router.Handle("/saida/", Guarded(s, GuardKind::Session, HandleSaidaFiles));
    // Needs its own entry: otherwise "/" would claim the path and ask for a session, and pages
    // shown before login could not load the image.
    router.Handle("/logo.png", Guarded(s, GuardKind::None, HandleLogo));
    router.Handle("/manifest.json", Guarded(s, GuardKind::None, HandleManifest));
    // Must stay open, since a session requirement here would leave nobody able to get one.
    router.Handle("/login", Guarded(s, GuardKind::None, handleLogin));
    router.Handle("/register", Guarded(s, GuardKind::None, handleRegister));  // admin check inside once one exists
    router.Handle("/logout", Guarded(s, GuardKind::None, handleLogout));
    router.Handle("/alterar_senha", Guarded(s, GuardKind::Session, handleAlterarSenha));
    // PostOnly is for actions that change data: a plain link or a page preload sends GET and must
    // not set them off.
    router.Handle("/encerrar_sessoes", Guarded(s, GuardKind::Session, PostOnly(HandleEncerrarSessoes)));
    router.Handle("/usuarios", Guarded(s, GuardKind::Admin, handleUsuarios));
    router.Handle("/usuarios/salvar", Guarded(s, GuardKind::Admin, handleSalvarUsuario));
    router.Handle("/usuarios/excluir", Guarded(s, GuardKind::Admin, PostOnly(handleExcluirUsuario)));

    // Ledger entries, cash boxes, chart of accounts and the CSV export.
    router.Handle("/fluxo/salvar", Guarded(s, GuardKind::Session, handleSalvarFluxo));
    router.Handle("/fluxo/parcelar", Guarded(s, GuardKind::Session, PostOnly(handleParcelarFluxo)));
    router.Handle("/api/previsao", Guarded(s, GuardKind::Session, handlePrevisaoAPI));
    router.Handle("/previsao/minimo", Guarded(s, GuardKind::Session, PostOnly(handlePrevisaoMinimo)));
    router.Handle("/recorrencias", Guarded(s, GuardKind::Session, handleRecorrencias));
    // "/recorrencias" has no closing slash and so does not cover the paths below it; each action
    // needs an entry, or it would land on the ledger page.
    router.Handle("/recorrencias/salvar", Guarded(s, GuardKind::Session, PostOnly(handleSalvarRecorrencia)));
    router.Handle("/recorrencias/encerrar", Guarded(s, GuardKind::Session, PostOnly(handleEncerrarRecorrencia)));
    router.Handle("/fluxo/confirmar", Guarded(s, GuardKind::Session, PostOnly(handleConfirmarFluxo)));
    router.Handle("/fluxo/excluir", Guarded(s, GuardKind::Session, PostOnly(handleExcluirFluxo)));
    router.Handle("/fluxo/restaurar", Guarded(s, GuardKind::Session, PostOnly(handleRestaurarFluxo)));
    router.Handle("/contas", Guarded(s, GuardKind::Session, handleContas));
    router.Handle("/contas/salvar", Guarded(s, GuardKind::Session, handleSalvarConta));
    router.Handle("/contas/excluir", Guarded(s, GuardKind::Session, PostOnly(handleExcluirConta)));
    router.Handle("/planos/salvar", Guarded(s, GuardKind::Session, handleSalvarPlano));
    router.Handle("/planos/excluir", Guarded(s, GuardKind::Session, PostOnly(handleExcluirPlano)));
    // Separate from the CSV of the financial reports, which is chosen by a form field on the
    // report's own path.
    router.Handle("/api/export/csv", Guarded(s, GuardKind::Session, handleExportCSV));

    // Financial reports: the HTML pages and their workbooks.
    for (const char* path : {"/relatorio_financeiro", "/gerar_relatorio_financeiro.php"})
        router.Handle(path, Guarded(s, GuardKind::Session, handleRelatorioFinanceiro));

    // Spreadsheet report programmes and the opening of produced files.
    for (const char* path : {"/relatorios", "/relatorio_generico.php", "/relatorios/executar"})
        router.Handle(path, Guarded(s, GuardKind::Session, handleRelatorios));
    router.Handle("/abrir_arquivo", Guarded(s, GuardKind::Session, handleAbrirArquivo));

    // Bank reconciliation: every user, each box under the reserved-box rule.
    router.Handle("/conciliacao", Guarded(s, GuardKind::Session, handleConciliacao));
    router.Handle("/conciliacao/importar", Guarded(s, GuardKind::Session, PostOnly(handleConciliacaoImportar)));
    router.Handle("/conciliacao/confirmar", Guarded(s, GuardKind::Session, PostOnly(handleConciliacaoConfirmar)));
    router.Handle("/conciliacao/desfazer", Guarded(s, GuardKind::Session, PostOnly(handleConciliacaoDesfazer)));
    // Registered without PostOnly, as is the next one, so an ordinary link can open them; the
    // actions around them take POST.
    router.Handle("/conciliacao/lotes", Guarded(s, GuardKind::Session, handleConciliacaoLotes));
    router.Handle("/conciliacao/regras", Guarded(s, GuardKind::Session, handleConciliacaoRegras));
    router.Handle("/conciliacao/regras/salvar", Guarded(s, GuardKind::Session, PostOnly(handleConciliacaoRegraSalvar)));
    router.Handle("/conciliacao/regras/excluir",
                  Guarded(s, GuardKind::Session, PostOnly(handleConciliacaoRegraExcluir)));

    // Legacy data import.
    router.Handle("/importar_fluxo", Guarded(s, GuardKind::Admin, handleImportarFluxo));

    // Backup, restore, repair and cleanup.
    for (const char* path : {"/backup", "/backup.php"})
        router.Handle(path, Guarded(s, GuardKind::Admin, handleBackup));
    // Both spellings lead to the same handler under the same guard. Each is an entry of its own,
    // so a change of access must cover the whole list.
    for (const char* path : {"/restaurar", "/restaurar.php"})
        router.Handle(path, Guarded(s, GuardKind::Admin, handleRestaurar));
    for (const char* path : {"/reparar_base", "/reparar_base.php"})
        router.Handle(path, Guarded(s, GuardKind::Admin, handleRepararBase));
    // Three paths share one handler, so only the request itself can tell it which one was asked
    // for.
    for (const char* path : {"/limpar_base", "/limpar_base.php", "/gerar_demo.php"})
        router.Handle(path, Guarded(s, GuardKind::Admin, handleLimparBase));

    // The main ledger page answers every path no other route claims. Its
    // rows come a page at a time: pagina=N (a link), or, for the infinite
    // scroll, the rows after the last one shown, depois_de=<entry code> with
    // saldo_depois_de=<that row's running balance in whole cents>.
    router.Handle("/", Guarded(s, GuardKind::Session, handleIndex));
    // Reached although "/" is registered first, because exact paths are looked up before subtrees.
    // Without this entry the address would show the ledger page instead of an error, as a mistyped
    // path does.
    router.Handle("/dashboard", Guarded(s, GuardKind::Session, handleDashboard));
}

}  // namespace orlix::server
