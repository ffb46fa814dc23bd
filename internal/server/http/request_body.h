#pragma once
// Reading request bodies: url-encoded forms, multipart forms with their
// uploaded files, and anything else as raw bytes. Bodies are read here rather
// than by the HTTP library, whose own form reading refuses url-encoded bodies
// over 8 KiB, and only after the route and the session were checked.
#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/server/http/request.h"

namespace orlix::server {

// An ordinary form: its fields fit in a few KiB; this leaves room for long
// texts and lists of codes while a flood of tiny fields stays cheap.
inline constexpr size_t kFormBodyBytes = 256u * 1024u;
inline constexpr size_t kMaxFormFields = 2000;

struct BodyLimits {
    size_t maxBytes = kFormBodyBytes;  // fields, and files kept in memory
    size_t maxFields = kMaxFormFields;
    // When set, uploaded files are written to temporary files in this folder
    // as they arrive, with no limit but the disk's; the fields keep maxBytes.
    std::string uploadDir;
};

enum class BodyOutcome { Ok, TooLarge, TooManyFields, UploadFailed, Broken };

// Fills req.form, req.files or req.body from the request's content. On
// UploadFailed, *failure says why (the disk, the folder).
BodyOutcome ReadBody(const httplib::Request& raw, const httplib::ContentReader& reader, Request& req,
                     const BodyLimits& limits, BodyFailure* failure = nullptr);

// Why a body was refused, for a handler that answers it itself; `upload`
// is what ReadBody said of an UploadFailed.
BodyFailure DescribeBodyFailure(BodyOutcome outcome, BodyFailure upload);

// The failure in the words of the user the request belongs to.
std::string BodyFailureText(const Request& req);

// "a=1&b=x+y&c=%C3%A9" into fields; "+" is a blank; malformed escapes are kept as written.
void ParseUrlEncoded(std::string_view text, Fields& out);
std::string DecodeFormComponent(std::string_view text);

}  // namespace orlix::server
