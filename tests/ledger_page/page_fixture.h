/*
 * Puts a migrated database and a server in front of each test, so that page code can be run and
 * its data read without a network. PageDb's SetUp creates the file in a temporary folder, applies
 * the schema and then builds the server over the same database handle. The Add helpers go through
 * Exec, which writes by way of the server's own Holder. After a page has produced its data, Field
 * and Texts look values up in it, and a missing key reads as a null value instead of stopping the
 * test.
 */
#pragma once
// A server object over a fresh, migrated but unseeded database, requests
// made up without HTTP, and terse helpers to put rows in place and to read
// page data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "internal/db/schema.h"
#include "internal/repository/fluxo_repository.h"
#include "internal/server/http/request.h"
#include "internal/server/http/server.h"
#include "internal/web/engine/value.h"
#include "tests/support/fake_request.h"
#include "tests/support/temp_dir.h"

namespace orlix::pagetest {

// Neither user is written to the database; a test whose page looks them up in usuarios has to call
// AddUser as well.
inline models::SessionUser Admin() { return {1, "Administradora", "admin", "admin", "pt"}; }
inline models::SessionUser Ordinary() { return {2, "Ana Lima", "ana", "usuario", "pt"}; }

// A guarded GET of the main page: the user attached, the query parsed.
class FakeRequest : public testing::FakeRequest {
public:
    explicit FakeRequest(models::SessionUser user, const server::Fields& query = {})
        : testing::FakeRequest("GET", "/") {
        As(std::move(user));
        Queries(query);
    }
};

class PageDb : public ::testing::Test {
protected:
    // The schema has to be in place before the server is built over the file. A failed assertion
    // here makes GoogleTest skip the test body, so S() is not reached with an empty server_. A
    // derived SetUp that calls this one goes on running, though, and must check HasFatalFailure
    // itself.
    void SetUp() override {
        auto db = db::Database::Create(dir_.File("orlix.sqlite"));
        auto conn = db->Acquire();
        ASSERT_TRUE(conn) << conn.error().message;
        auto st = db::migrateSchema(**conn);
        ASSERT_TRUE(st) << st.error().message;
        server_ = server::NewServer(db, dir_.path().string(), dir_.File("orlix.sqlite"));
    }

    server::Server& S() { return *server_; }
    // The assertion returns from this helper only: a failed statement marks the test as failed,
    // but the test carries on with its next line.
    void Exec(const std::string& sql, const db::Args& args = {}) {
        auto st = S().Holder->Use()->Exec(sql, args);
        ASSERT_TRUE(st) << sql << ": " << st.error().message;
    }
    void AddBox(int64_t codigo, const std::string& descricao, bool reserved = false) {
        Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
             {codigo, descricao, int64_t{reserved ? 1 : 0}});
    }
    // descricao is a db::Arg rather than a string, so a test can also store NULL there.
    void AddLine(int64_t codigo, const db::Arg& descricao, const std::string& mnemonico = "",
                 const std::string& cor = "#ffffff") {
        Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, CorFundo, Tipo) "
             "VALUES (?, ?, ?, ?, 'D')",
             {codigo, descricao, mnemonico, cor});
    }
    void AddUser(int64_t id, const std::string& login, const std::string& perfil) {
        Exec("INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo) VALUES (?, ?, ?, 'x', ?, 1)",
             {id, "Nome " + login, login, perfil});
    }
    // An entry dated `data` (YYYY-MM-DD); plano 0 stores NULL.
    void AddEntry(int64_t codigo, const std::string& data, double entrada, double saida, int64_t caixa = 1,
                  int64_t plano = 1, const std::string& excluido = "N", const std::string& historico = "",
                  int64_t confirmacao = 0) {
        // AddEntry(7, "2024-03-05", 0, 12.5) stores document DOC7, a movement at 10:00, an
        // occurrence at midnight, a registration at 09:00 and an update at 11:00, all on that day.
        db::Arg planoArg = plano == 0 ? db::Arg(nullptr) : db::Arg(plano);
        Exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
             "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, usuario, "
             "dataatualizacao, excluido) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'admin', ?, ?)",
             {codigo, caixa, data + " 10:00:00", "DOC" + std::to_string(codigo), historico, planoArg, entrada, saida,
              data + " 00:00:00", data + " 09:00:00", confirmacao, data + " 11:00:00", excluido});
    }

    // Declared before server_ because members are destroyed in reverse order: the server goes
    // first, the folder holding its database after it.
    testing::TempDir dir_;
    std::unique_ptr<server::Server> server_;
};

// Reading page data.
inline const tmpl::Value& Field(const tmpl::Map& data, const std::string& key) {
    // Static, so the returned reference stays valid after the call.
    static const tmpl::Value null;
    auto it = data.find(key);
    return it == data.end() ? null : it->second;
}
inline const tmpl::Value& Field(const tmpl::Value& v, const std::string& key) {
    static const tmpl::Value null;
    const tmpl::Value* f = v.Field(key);
    return f ? *f : null;
}
// One text field of every element of a list.
inline std::vector<std::string> Texts(const tmpl::Value& list, const std::string& field) {
    // An element without the field still adds an entry, so positions in the result match those in
    // the list.
    std::vector<std::string> out;
    for (const auto& e : list.AsList()) out.push_back(Field(e, field).ToDisplay());
    return out;
}

// How often `what` occurs in `text`.
inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Matches do not overlap: "aa" is found twice in "aaaa". The search moves on by the length of
    // `what`, which must therefore not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace orlix::pagetest
