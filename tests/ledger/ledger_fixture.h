/*
 * Gives each ledger test its own database file and the means to fill and inspect it. SetUp creates
 * and migrates the database, then lays a holder over it and the repositories over that holder. The
 * helpers write and read by plain SQL through the same holder, so a test can check a repository
 * against rows it placed itself. A derived fixture calls this SetUp before using a helper, since
 * holder_ is empty until then.
 */
#pragma once
// A fresh, migrated but unseeded database with the ledger's repositories over
// it, and terse helpers to put raw rows in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/db/holder.h"
#include "internal/db/schema.h"
#include "internal/repository/contas_repository.h"
#include "internal/repository/fluxo_repository.h"
#include "tests/support/temp_dir.h"

namespace orlix::ledgertest {

inline models::SessionUser Admin() { return {1, "Administrador", "admin", "admin", "pt"}; }
// The login comes first here, while the user record takes the name before it.
inline models::SessionUser Ordinary(std::string login = "ana", std::string nome = "Ana Lima") {
    return {2, std::move(nome), std::move(login), "usuario", "pt"};
}

class LedgerDb : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = db::Database::Create(dir_.File("ledger.sqlite"));
        auto& db = database_;
        auto conn = db->Acquire();
        ASSERT_TRUE(conn) << conn.error().message;
        auto st = db::migrateSchema(**conn);
        ASSERT_TRUE(st) << st.error().message;
        holder_ = std::make_unique<db::Holder>(db);
        fluxo_ = std::make_unique<repository::FluxoRepository>(*holder_);
        contas_ = std::make_unique<repository::ContasRepository>(*holder_);
    }

    db::Database& Db() { return holder_->Use().db(); }
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    void Exec(const std::string& sql, const db::Args& args = {}) {
        auto st = Db().Exec(sql, args);
        ASSERT_TRUE(st) << sql << ": " << st.error().message;
    }
    int64_t Int(const std::string& sql, const db::Args& args = {}) {
        auto v = Db().QueryInt(sql, args);
        EXPECT_TRUE(v) << sql << ": " << v.error().message;
        // ASSERT needs a void function, so a failed query is recorded with EXPECT and gives -1,
        // which no row count can equal.
        return v ? *v : -1;
    }
    std::string Text(const std::string& sql, const db::Args& args = {}) {
        std::string out;
        auto st = Db().Query(sql, args, [&](const db::Row& r) -> Status {
            // NULL is told apart from empty text. With several rows the last one wins, and with
            // none the result is empty.
            out = r.IsNull(0) ? "<NULL>" : r.Text(0);
            return Ok();
        });
        EXPECT_TRUE(st) << sql << ": " << st.error().message;
        return out;
    }

    // A live entry with the essentials; returns its code.
    int64_t AddEntry(int64_t codigo, const std::string& data, double entrada, double saida, int64_t caixa = 1,
                     int64_t plano = 1, const std::string& excluido = "N", const std::string& historico = "") {
        // One date fills the movement, due, creation and update columns, and code 7 gets the
        // document "DOC7". The box and plan line are not created here.
        Exec("INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
             "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, usuario, "
             "dataatualizacao, excluido) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 'admin', ?, ?)",
             {codigo, caixa, data, "DOC" + std::to_string(codigo), historico, plano, entrada, saida, data, data, data,
              excluido});
        return codigo;
    }
    void AddBox(int64_t codigo, const std::string& descricao, bool reserved = false) {
        Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
             {codigo, descricao, int64_t{reserved ? 1 : 0}});
    }
    void AddLine(int64_t codigo, const std::string& descricao, const std::string& mnemonico,
                 const db::Arg& cor = nullptr) {
        Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, CorFundo) VALUES (?, ?, ?, ?)",
             {codigo, descricao, mnemonico, cor});
    }

    // Members are destroyed in reverse order: the repositories go before the holder they were
    // built on, and the directory outlasts the database kept in it.
    testing::TempDir dir_;
    std::shared_ptr<db::Database> database_;
    std::unique_ptr<db::Holder> holder_;
    std::unique_ptr<repository::FluxoRepository> fluxo_;
    std::unique_ptr<repository::ContasRepository> contas_;
};

}  // namespace orlix::ledgertest
