#pragma once
// A request as the handlers see it, made by hand without HTTP: the method,
// the path and query (from the target), form fields, headers, cookies,
// uploaded files and the user the session guard would attach.
#include <httplib.h>

#include <string>
#include <utility>

#include "internal/models/records.h"
#include "internal/server/http/request.h"
#include "internal/server/http/request_body.h"

namespace orlix::testing {

class FakeRequest {
public:
    // target: a path with an optional query ("/x?a=1").
    explicit FakeRequest(std::string method = "GET", const std::string& target = "/") : req_(raw_) {
        raw_.method = req_.method = std::move(method);
        raw_.target = target;
        size_t q = target.find('?');
        raw_.path = req_.path = target.substr(0, q);
        if (q != std::string::npos) server::ParseUrlEncoded(target.substr(q + 1), req_.query);
    }
    // The request refers to its own library request: it cannot move.
    FakeRequest(const FakeRequest&) = delete;
    FakeRequest& operator=(const FakeRequest&) = delete;

    FakeRequest& As(models::SessionUser user) {
        req_.user = std::move(user);
        req_.hasUser = true;
        return *this;
    }
    FakeRequest& Query(const std::string& k, const std::string& v) {
        req_.query.emplace(k, v);
        return *this;
    }
    // Any list of (name, value) pairs.
    template <class Pairs>
    FakeRequest& Queries(const Pairs& fields) {
        for (const auto& [k, v] : fields) Query(k, v);
        return *this;
    }
    FakeRequest& Form(const std::string& k, const std::string& v) {
        req_.form.emplace(k, v);
        return *this;
    }
    template <class Pairs>
    FakeRequest& Forms(const Pairs& fields) {
        for (const auto& [k, v] : fields) Form(k, v);
        return *this;
    }
    // Replaces every earlier value of the field.
    FakeRequest& Set(const std::string& k, const std::string& v) {
        req_.form.erase(k);
        return Form(k, v);
    }
    FakeRequest& Header(const std::string& k, const std::string& v) {
        raw_.headers.emplace(k, v);
        return *this;
    }
    // The whole Cookie header ("a=1; b=2"); nothing when empty.
    FakeRequest& Cookies(const std::string& header) {
        if (!header.empty()) Header("Cookie", header);
        return *this;
    }
    FakeRequest& File(server::UploadedFile file) {
        req_.files.push_back(std::move(file));
        return *this;
    }

    server::Request& operator*() { return req_; }
    server::Request* operator->() { return &req_; }

private:
    httplib::Request raw_;
    server::Request req_;
};

}  // namespace orlix::testing
