#pragma once
// The program's own request handling inside the benchmark process, used
// once per request to record the statements it runs (the timed requests go
// to the real orlix process).
#include <memory>
#include <string>

#include "internal/server/http/router.h"
#include "internal/server/http/server.h"

namespace orlix::bench {

class InProcessOrlix {
public:
    // Opens the database as the program does; workDir takes saida files.
    static std::unique_ptr<InProcessOrlix> Open(const std::string& dbPath, const std::string& workDir);
    // Answers a GET of target ("/path?query") with the session cookie given
    // and reads any streamed body to its end; returns the status.
    int Get(const std::string& target, const std::string& cookie);
    // Stores "no automatic backups" in the ledger's settings, so that the
    // processes started on it do not copy it beside the timed requests.
    bool TurnAutomaticBackupsOff();

private:
    std::unique_ptr<server::Server> server_;
    server::Router router_;
};

}  // namespace orlix::bench
