#pragma once
// A server object over a fresh database, and requests built by hand, so the
// handlers can be called directly.
#include <gtest/gtest.h>

#include <memory>

#include "internal/db/init.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "tests/ledger/ledger_fixture.h"
#include "tests/support/fake_request.h"

namespace orlix::ledgertest {

// The ledger's handlers mostly take posts from the administrator.
class FakeRequest : public testing::FakeRequest {
public:
    explicit FakeRequest(std::string method = "POST", models::SessionUser user = Admin())
        : testing::FakeRequest(std::move(method)) {
        As(std::move(user));
    }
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
