#pragma once
// HTTP and HTTPS connections served with two limits the HTTP library lacks:
// a request must arrive (headers, then its body at a modest minimum rate)
// within a bounded time, and one address holds a bounded number of
// connections at once. A client that trickles a header line a second, or
// opens every worker's connection, then cannot keep others waiting.
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>

namespace orlix::server {

struct ConnectionLimits {
    std::chrono::milliseconds arrival{10000};  // headers of one request
    size_t minBytesPerSecond = 64 * 1024;      // a body earns time as it arrives
    int perAddress = 16;
    // The desktop's own window and local tools connect from 127.0.0.1 or ::1;
    // whoever runs there can read the database file anyway, so they get room
    // for many keep-alive clients while other addresses stay tightly capped.
    int perLoopback = 64;
};

// Called by a handler that answers without reading the request's body: the
// rest of that body must not be taken for the next request, so the
// connection closes after this answer.
void CloseAfterThisRequest();

// Serves one accepted connection to the end: keep-alive requests through
// process, then closes the socket. Refused at once when its address already
// holds perAddress connections.
// With tls, the connection is HTTPS: the handshake must also complete within
// the arrival time, and the same limits hold for every request after it.
using ProcessRequest =
    std::function<bool(httplib::Stream& strm, bool closeConnection, bool& connectionClosed)>;
bool ServeConnection(int sock, const ConnectionLimits& limits, time_t keepAliveSeconds, size_t keepAliveMax,
                     time_t writeTimeoutSeconds, const std::function<bool()>& running, const ProcessRequest& process,
                     SSL_CTX* tls = nullptr);

}  // namespace orlix::server
