#pragma once
// Who may end the process. The server listens on every interface and the
// exit routes take no session, so without this check any machine on the
// network, or any web page the user visits (through the browser), could end
// it. Only this machine may ask, and a browser only from this server's own
// pages; the newer instance's plain requests carry no browser headers.
#include <string>

#include "internal/server/http/request.h"

namespace orlix::server {

// 127.0.0.0/8, ::1 and the IPv4-mapped form ::ffff:127.x.x.x.
bool IsLoopbackAddress(const std::string& address);

// False when the browser marks the request as sent by another site
// (Sec-Fetch-Site "cross-site" or "same-site": another port of localhost is
// the same site), when the Host header names anything but this machine
// (localhost or a loopback address), or when it names an Origin other than
// this server's own: http://localhost:<port>, http://127.0.0.1:<port> or
// the Host header's.
bool IsFromOwnOrigin(const std::string& secFetchSite, const std::string& origin, const std::string& host,
                     int localPort);

// Both tests on a request; answers 403 and returns false when refused.
bool AdmitExitRequest(const Request& req, Response& res);

}  // namespace orlix::server
