/*
 * Notes, under heartbeatMu, when a client last gave a sign of life.
 */
#include "internal/server/http/server.h"

namespace orlix::server {

void Server::RecordHeartbeat() {
    std::lock_guard lock(heartbeatMu);
    lastHeartbeat = std::chrono::system_clock::now();
    hasHadClient = true;
}

}  // namespace orlix::server
