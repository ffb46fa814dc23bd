/*
 * Answers requests inside the benchmark process, with no socket: a server and its routes are built
 * over a ledger, and hand-made GETs are dispatched to them. Open has to succeed first, since the
 * other two methods work on the server it stores.
 */
#include "bench/system/in_process.h"

#include <httplib.h>

#include "bench/common/streamed_response.h"

#include "internal/db/init.h"
#include "internal/repository/backup_repository.h"
#include "internal/i18n/i18n.h"
#include "internal/server/http/http_server.h"
#include "internal/server/http/request_body.h"

namespace orlix::bench {
std::unique_ptr<InProcessOrlix> InProcessOrlix::Open(const std::string& dbPath, const std::string& workDir) {
    auto db = db::InitDB(dbPath);
    if (!db) return nullptr;
    i18n::LoadDictionaries();
    auto out = std::unique_ptr<InProcessOrlix>(new InProcessOrlix());
    out->server_ = server::NewServer(*db, workDir, (*db)->Path());
    server::RegisterRoutes(*out->server_, out->router_);
    return out;
}

bool InProcessOrlix::TurnAutomaticBackupsOff() {
    // The stored settings are read first and only Ativo is changed, so the other values go back as
    // they were.
    auto settings = server_->BackupRepo->GetAutoBackupSettings();
    if (!settings) return false;
    settings->Ativo = false;
    return server_->BackupRepo->SetAutoBackupSettings(*settings).has_value();
}

int InProcessOrlix::Get(const std::string& target, const std::string& cookie) {
    httplib::Request raw;
    raw.method = "GET";
    raw.target = target;
    // For "/?pagina=2" the path is "/" and the query "pagina=2"; without a '?' q is npos and
    // substr keeps the whole target.
    size_t q = target.find('?');
    raw.path = target.substr(0, q);
    raw.remote_addr = "127.0.0.1";
    raw.headers.emplace("Cookie", cookie);
    raw.headers.emplace("Host", "localhost");
    server::Request req(raw);
    req.method = "GET";
    req.path = raw.path;
    req.remoteAddr = raw.remote_addr;
    if (q != std::string::npos) server::ParseUrlEncoded(target.substr(q + 1), req.query);
    httplib::Response res;
    if (!router_.Dispatch(req, res)) return 404;
    (void)DrainStreamedResponse(res);
    return res.status;
}

}  // namespace orlix::bench
