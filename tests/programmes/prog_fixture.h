/*
 * Builds the ledger tests' ground: SetUp creates a database file in a temporary folder, brings its
 * schema up to date and puts a holder and a repository over it. Add and AddBox then insert rows,
 * and Sum builds an item's statement and runs it on them. All of them share the one holder, so
 * rows are visible to the next sum.
 */
#pragma once
// A fresh, migrated but unseeded database with the programme repository over
// it, and terse helpers to put ledger rows in place.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/db/holder.h"
#include "internal/db/schema.h"
#include "internal/repository/programacao_repository.h"
#include "tests/support/temp_dir.h"

namespace orlix::progtest {

class ProgDb : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = db::Database::Create(dir_.File("prog.sqlite"));
        auto conn = db->Acquire();
        ASSERT_TRUE(conn) << conn.error().message;
        // The schema must exist before the repository is used, and a failed step ends SetUp early
        // with its message.
        auto st = db::migrateSchema(**conn);
        ASSERT_TRUE(st) << st.error().message;
        holder_ = std::make_unique<db::Holder>(db);
        repo_ = std::make_unique<repository::ProgramacaoRepository>(*holder_);
    }

    void Exec(const std::string& sql, const db::Args& args = {}) {
        auto st = holder_->Use()->Exec(sql, args);
        // A failed ASSERT leaves only this helper; the calling test goes on, marked as failed.
        ASSERT_TRUE(st) << sql << ": " << st.error().message;
    }

    // Defaults describe a live, confirmed entry within January 2026, so a test names only what
    // matters to it. The db::Arg fields also accept nullptr for NULL.
    struct Entry {
        std::string data = "2026-01-10 10:00:00";  // movement and occurrence
        double entrada = 0;
        double saida = 0;
        db::Arg caixa = int64_t{1};
        db::Arg plano = int64_t{1};
        db::Arg confirmacao = int64_t{1};
        std::string excluido = "N";
        std::string documento = "";
        std::string historico = "";
        std::string ocorrencia = "";  // when different from data
    };
    void Add(const Entry& e) {
        Exec("INSERT INTO fluxo (codigocontas, datamovimento, dataocorrencia, codigoplanodecontas, valorentrada, "
             "valorsaida, confirmacao, excluido, numerodocumento, historico) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {e.caixa, e.data, e.ocorrencia.empty() ? e.data : e.ocorrencia, e.plano, e.entrada, e.saida,
              e.confirmacao, e.excluido, e.documento, e.historico});
    }
    void AddBox(int64_t codigo, bool reserved) {
        Exec("INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
             {codigo, "Caixa " + std::to_string(codigo), int64_t{reserved ? 1 : 0}});
    }

    // The item's sum for the period, run through its executable form.
    double Sum(const models::ProgramacaoItem& item, const std::string& ini = "2026-01-01",
               const std::string& fim = "2026-01-31", bool restrito = false) {
        auto sql = repository::ProgramacaoRepository::MontarItemSQL(ini, fim, item, restrito);
        auto v = repo_->ExecuteItemSQL(sql);
        EXPECT_TRUE(v) << sql.Executable << ": " << v.error().message;
        // An impossible total, so a failed statement can't pass for a real sum such as 0.
        return v ? *v : -1e9;
    }

    // Members are destroyed in reverse order: the repository first, then the holder it refers to,
    // and the folder last.
    testing::TempDir dir_;
    std::unique_ptr<db::Holder> holder_;
    std::unique_ptr<repository::ProgramacaoRepository> repo_;
};

}  // namespace orlix::progtest
