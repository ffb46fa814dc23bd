#pragma once
// Which compression an answer gets. On the loopback connection of the
// program's own window, compressing costs far more than sending: Brotli at
// the library's fixed level takes about 130 ms for a page the server builds
// in a few milliseconds. So answers to this machine go uncompressed, and
// answers to other machines use gzip, which is fast at its default level.
#include <string>
#include <string_view>

namespace orlix::server {

bool IsLoopbackAddress(std::string_view remoteAddr);

// The Accept-Encoding the library should act on ("" for none).
std::string AcceptedEncoding(std::string_view remoteAddr, std::string_view acceptEncoding);

}  // namespace orlix::server
