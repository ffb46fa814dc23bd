#pragma once
// Answering a request for one file the way a standard static file server
// does: content type by extension, conditional requests (ETag and
// Last-Modified), single byte ranges, HEAD without a body.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "internal/server/http/request.h"

namespace orlix::server {

struct FileToServe {
    std::string name;  // file name, for the content type
    uint64_t size = 0;
    std::optional<std::time_t> modTime;
    std::string etag;  // quoted; "" for none
    // Puts bytes [offset, offset + length) of the file into the response
    // with the given content type.
    std::function<void(Response&, uint64_t offset, uint64_t length, const std::string& type)> writeBody;
};

void ServeFile(const Request& req, Response& res, const FileToServe& file);

// "text/css; charset=utf-8" for style.css and so on; octet-stream when unknown.
std::string ContentTypeFor(std::string_view name);

void NotFound(Response& res);  // 404 "404 page not found"

std::string HttpDate(std::time_t t);
std::optional<std::time_t> ParseHttpDate(std::string_view text);

// A single "bytes=" range over a file of the size: nullopt when the header
// is absent, holds several ranges or is malformed (the whole file is then
// sent); {false, ...} when it cannot be satisfied.
struct ByteRange {
    bool satisfiable = true;
    uint64_t start = 0, length = 0;
};
std::optional<ByteRange> ParseRange(std::string_view header, uint64_t size);

}  // namespace orlix::server
