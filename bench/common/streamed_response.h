#pragma once
// Reads a handler's streamed answer to its end the way the HTTP server
// sends it, for benchmarks that call handlers in-process.
#include <httplib.h>

#include <cstddef>
#include <functional>

namespace orlix::bench {

// Calls the answer's content provider until it is done (a chunked answer)
// or every byte of its declared length is out, handing each piece to onData.
// Returns the bytes sent, or -1 when the provider gave up before the end.
long DrainStreamedResponse(httplib::Response& res, const std::function<void(const char*, size_t)>& onData = {});

}  // namespace orlix::bench
