#pragma once
// A server object over a fresh database, and requests built by hand, so the
// handlers can be called directly.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include "internal/db/init.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "tests/ledger/ledger_fixture.h"

namespace orlix::ledgertest {

class FakeRequest {
public:
    explicit FakeRequest(std::string method = "POST", models::SessionUser user = Admin()) : req_(raw_) {
        req_.method = std::move(method);
        req_.user = std::move(user);
        req_.hasUser = true;
    }
    FakeRequest& Form(const std::string& k, const std::string& v) {
        req_.form.emplace(k, v);
        return *this;
    }
    // Replaces every earlier value of the field.
    FakeRequest& Set(const std::string& k, const std::string& v) {
        req_.form.erase(k);
        return Form(k, v);
    }
    FakeRequest& Query(const std::string& k, const std::string& v) {
        req_.query.emplace(k, v);
        return *this;
    }
    FakeRequest& Header(const std::string& k, const std::string& v) {
        raw_.headers.emplace(k, v);
        return *this;
    }
    server::Request& operator*() { return req_; }

private:
    httplib::Request raw_;
    server::Request req_;
};

class LedgerServer : public LedgerDb {
protected:
    void SetUp() override {
        LedgerDb::SetUp();
        server_ = server::NewServer(database_, dir_.path().string(),
                                    dir_.File("ledger.sqlite"));
    }
    std::unique_ptr<server::Server> server_;
};

}  // namespace orlix::ledgertest
