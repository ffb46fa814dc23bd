#pragma once
// A Request over a hand-made library request, for handler-level tests.
#include <httplib.h>

#include <memory>
#include <string>

#include "internal/server/http/request.h"
#include "internal/server/http/request_body.h"

namespace orlix::testing {

struct FakeRequest {
    httplib::Request raw;
    std::unique_ptr<server::Request> req;

    // target: path with an optional query ("/x?a=1"); cookies: a Cookie header.
    FakeRequest(FakeRequest&&) = delete;
    explicit FakeRequest(const std::string& target, const std::string& cookies = "", const std::string& method = "GET") {
        raw.method = method;
        raw.target = target;
        size_t q = target.find('?');
        raw.path = target.substr(0, q);
        if (!cookies.empty()) raw.headers.emplace("Cookie", cookies);
        req = std::make_unique<server::Request>(raw);
        req->method = method;
        req->path = raw.path;
        if (q != std::string::npos) server::ParseUrlEncoded(target.substr(q + 1), req->query);
    }
};

}  // namespace orlix::testing
