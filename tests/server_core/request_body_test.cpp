#include "internal/server/request_body.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orlix::server {
namespace {

TEST(RequestBody, UrlEncodedFields) {
    Fields f;
    ParseUrlEncoded("usuario=+admin+&senha=a%26b%3Dc&nome=Jos%C3%A9&vazio=&flag&x=1&x=2&bad=%zz%4", f);
    auto first = [&](const std::string& k) { return f.find(k) == f.end() ? std::string("<none>") : f.find(k)->second; };
    EXPECT_EQ(first("usuario"), " admin ");
    EXPECT_EQ(first("senha"), "a&b=c");
    EXPECT_EQ(first("nome"), "José");
    EXPECT_EQ(first("vazio"), "");
    EXPECT_EQ(first("flag"), "");
    EXPECT_EQ(first("bad"), "%zz%4");
    EXPECT_EQ(f.count("x"), 2u);
}

// A reader that hands out `total` bytes in 1 MiB pieces, as a plain body or
// as the content of one uploaded file.
httplib::ContentReader FeedingReader(size_t total) {
    static const std::string piece(1 << 20, 'x');
    auto feed = [total](const httplib::ContentReceiver& receiver) {
        for (size_t sent = 0; sent < total; sent += piece.size())
            if (!receiver(piece.data(), std::min(piece.size(), total - sent))) return false;
        return true;
    };
    return httplib::ContentReader(
        [feed](httplib::ContentReceiver receiver) { return feed(receiver); },
        [feed](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
            return header({"arquivo", "", "dados.csv", "text/csv"}) && feed(receiver);
        });
}

TEST(RequestBody, BodiesOverTheLimitAreRefused) {
    struct Case {
        const char* contentType;
        size_t size;
        BodyOutcome outcome;
    };
    const Case cases[] = {
        {"text/plain", kMaxBodyBytes, BodyOutcome::Ok},
        {"text/plain", kMaxBodyBytes + 1, BodyOutcome::TooLarge},
        {"multipart/form-data; boundary=x", kMaxBodyBytes + 1, BodyOutcome::TooLarge},
        {"multipart/form-data; boundary=x", 3u << 20, BodyOutcome::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " " + std::to_string(c.size));
        httplib::Request raw;
        raw.method = "POST";
        raw.headers.emplace("Content-Type", c.contentType);
        Request req(raw);
        EXPECT_EQ(ReadBody(raw, FeedingReader(c.size), req), c.outcome);
        if (c.outcome == BodyOutcome::Ok && req.files.empty()) {
            EXPECT_EQ(req.body.size(), c.size);
        } else if (c.outcome == BodyOutcome::Ok) {
            EXPECT_EQ(req.files.front().filename, "dados.csv");
            EXPECT_EQ(req.files.front().content.size(), c.size);
        }
    }
}

}  // namespace
}  // namespace orlix::server
