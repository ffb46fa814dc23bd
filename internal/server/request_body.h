#pragma once
// Reading request bodies: url-encoded forms, multipart forms with their
// uploaded files, and anything else as raw bytes. Bodies are read here rather
// than by the HTTP library, whose own form reading refuses url-encoded bodies
// over 8 KiB.
#include <httplib.h>

#include <cstddef>
#include <string_view>

#include "internal/server/request.h"

namespace orlix::server {

// The largest body kept in memory (the import upload).
inline constexpr size_t kMaxBodyBytes = 100u * 1024u * 1024u;

enum class BodyOutcome { Ok, TooLarge, Broken };

// Fills req.form, req.files or req.body from the request's content.
BodyOutcome ReadBody(const httplib::Request& raw, const httplib::ContentReader& reader, Request& req);

// "a=1&b=x+y&c=%C3%A9" into fields; "+" is a blank; malformed escapes are kept as written.
void ParseUrlEncoded(std::string_view text, Fields& out);
std::string DecodeFormComponent(std::string_view text);

}  // namespace orlix::server
