#include "internal/db/seed.h"

#include <cstdlib>

#include "internal/core/password.h"

namespace orlix::db {
namespace {

void SeedAdministrator(Database& db) {
    auto admins = db.QueryInt("SELECT COUNT(*) FROM usuarios WHERE perfil = 'admin'");
    if (!admins || *admins != 0) return;
    auto hash = HashPassword(ConfiguredAdminPassword());
    if (!hash) return;
    (void)db.Exec("INSERT INTO usuarios (nome, usuario, senha, perfil, ativo) VALUES (?, ?, ?, ?, ?)",
                  {std::string("Administrador"), std::string("admin"), *hash, std::string("admin"), int64_t{1}});
}

struct SampleEntry {
    const char* datamovimento;
    const char* historico;
    double valorsaida;
    const char* conta;
};

void SeedStarterSet(Database& db) {
    auto boxes = db.QueryInt("SELECT COUNT(*) FROM contas");
    if (!boxes || *boxes != 0) return;
    (void)db.Exec("INSERT INTO contas (codigocontas, descricao) VALUES (5858, 'Caixa Principal')");
    (void)db.Exec("INSERT INTO contas (codigocontas, descricao) VALUES (5859, 'Caixa Secundário')");
    (void)db.Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (1, 'Receitas', 'REC')");
    (void)db.Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (2, 'Despesas', 'DES')");
    (void)db.Exec("INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (3, 'Consórcios', 'PB')");

    auto conn = db.Acquire();
    if (!conn) return;
    auto stmt = (*conn)->Prepare(
        "INSERT INTO fluxo (codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, "
        "valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, dataatualizacao, conta) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!stmt) return;
    const SampleEntry samples[] = {
        {"2027-01-10 00:00:00", "CONSORCIO 70/87", 125691.91, "PB"},
        {"2027-01-18 00:00:00", "SEGURO VIDA TITULAR", 291.27, "JR"},
        {"2027-02-02 00:00:00", "CONSORCIO 71/87", 125400.64, "PB"},
    };
    const std::string stamp = "2026-07-13 00:00:00";
    for (const auto& s : samples) {
        if (!stmt->Bind({int64_t{5858}, std::string(s.datamovimento), std::string("DEBITO"), std::string(s.historico),
                         int64_t{3}, 0.0, s.valorsaida, stamp, stamp, int64_t{1}, stamp, std::string(s.conta)}))
            continue;
        (void)stmt->Step();
    }
}

}  // namespace

std::string ConfiguredAdminPassword() {
    const char* v = std::getenv("ORLIX_ADMIN_PASSWORD");
    return v && *v ? v : kBuiltInAdminPassword;
}

void seedInitialData(Database& db) {
    SeedAdministrator(db);
    SeedStarterSet(db);
}

}  // namespace orlix::db
