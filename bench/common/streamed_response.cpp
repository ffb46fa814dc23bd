/*
 * Plays the part of the server's send loop, calling the provider repeatedly with a sink that
 * counts bytes and keeps none of them.
 */
#include "bench/common/streamed_response.h"

namespace orlix::bench {

long DrainStreamedResponse(httplib::Response& res, const std::function<void(const char*, size_t)>& onData) {
    if (!res.content_provider_) return -1;
    const size_t length = res.content_length_;  // 0 for a chunked answer
    size_t sent = 0;
    bool done = false;
    httplib::DataSink sink;
    sink.write = [&](const char* data, size_t n) {
        if (onData) onData(data, n);
        sent += n;
        return true;
    };
    sink.done = [&] { done = true; };
    sink.is_writable = [] { return true; };
    while (length ? sent < length : !done) {
        const size_t before = sent;
        // With a length of 10 and 4 bytes written, the next call asks for 6 from offset 4; a
        // chunked provider gets length 0 and ends through done.
        if (!res.content_provider_(sent, length ? length - sent : 0, sink)) return -1;
        if (length && sent == before) return -1;  // a sized answer that stopped moving
    }
    return static_cast<long>(sent);
}

}  // namespace orlix::bench
