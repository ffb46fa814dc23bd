/*
 * Gives each test a server object over its own database and data directory, and calls its handlers
 * directly. Set-up opens the database, builds the server on it and then swaps the desktop process
 * starter for a recorder; tear-down puts the former starter back. Call builds a request, runs one
 * handler to its end and copies the status, body and three headers into an Answer, and Get and
 * Post aim it at the reports handler. Tests read the recorded starts from started_ and choose
 * their outcome with startSucceeds_.
 */
#pragma once
// The server object over a fresh data directory, and handler calls without
// a network: a request is filled in as the router would, then answered.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "internal/db/init.h"
#include "internal/server/programmes/relatorio_handlers.h"
#include "internal/server/http/server.h"
#include "internal/desktop/process_starter.h"
#include "tests/support/fake_request.h"
#include "tests/support/temp_dir.h"

namespace orlix::progtest {

inline models::SessionUser AdminUser() { return {1, "Administrador", "admin", "admin", "pt"}; }
inline models::SessionUser OrdinaryUser() { return {2, "Ana", "ana", "usuario", "pt"}; }

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    int status = 0;
    std::string body;
    std::string contentType;
    std::string location;
    std::string disposition;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = dir_.path().string();
        std::string dbPath = dir_.File("orlix.db");
        auto db = db::InitDB(dbPath);
        ASSERT_TRUE(db) << db.error().message;
        srv_ = server::NewServer(*db, dataDir_, dbPath);
        // No test starts a desktop program: starts are recorded instead.
        previousStarter_ = desktop::SetProcessStarter([this](const std::string& program,
                                                           const std::vector<std::string>& args) {
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            started_.push_back(call);
            // Read at each start, so a test may change the outcome between two calls.
            return startSucceeds_;
        });
    }
    // The recorder captures this fixture by pointer and must not stay installed once the test
    // object is gone.
    void TearDown() override { desktop::SetProcessStarter(previousStarter_); }

    Answer Call(void (*handler)(server::Server&, server::Request&, server::Response&), const std::string& method,
                const std::string& path, const Fields& query, const Fields& form = {},
                const models::SessionUser& user = AdminUser()) {
        testing::FakeRequest req(method, path);
        req.Queries(query).Forms(form).As(user);
        server::Response res;
        handler(*srv_, *req, res);
        return {res.status, res.body, res.get_header_value("Content-Type"), res.get_header_value("Location"),
                res.get_header_value("Content-Disposition")};
    }
    Answer Get(const Fields& query, const models::SessionUser& user = AdminUser()) {
        return Call(server::handleRelatorios, "GET", "/relatorios", query, {}, user);
    }
    // Takes no user, so a form is always posted as the administrator.
    Answer Post(const Fields& query, const Fields& form) {
        return Call(server::handleRelatorios, "POST", "/relatorios", query, form);
    }

    std::vector<std::string> SaidaFiles() { return dir_.Names("saida"); }

    // Declared before srv_ and so destroyed after it: the server goes before the directory that
    // holds its files.
    testing::TempDir dir_;
    std::string dataDir_;
    std::unique_ptr<server::Server> srv_;
    std::vector<std::vector<std::string>> started_;
    bool startSucceeds_ = true;
    desktop::ProcessStarter previousStarter_;
};

}  // namespace orlix::progtest
