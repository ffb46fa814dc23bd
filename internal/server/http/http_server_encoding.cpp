/*
 * Chooses between gzip and no compression from the client's address and its Accept-Encoding.
 */
#include "internal/server/http/http_server_encoding.h"

namespace orlix::server {

bool IsLoopbackAddress(std::string_view a) {
    // ::ffff:127. is IPv4 loopback seen through an IPv6 socket.
    return a.rfind("127.", 0) == 0 || a == "::1" || a.rfind("::ffff:127.", 0) == 0 || a == "localhost";
}

std::string AcceptedEncoding(std::string_view remoteAddr, std::string_view acceptEncoding) {
    if (IsLoopbackAddress(remoteAddr)) return {};
    return acceptEncoding.find("gzip") != std::string_view::npos ? "gzip" : "";
}

}  // namespace orlix::server
