#include "internal/db/seed.h"

#include <cstdlib>

#include "internal/core/log.h"
#include "internal/core/password.h"

namespace orlix::db {
namespace {

Status SeedAdministrator(Database& db) {
    int64_t admins = TRY(db.QueryInt("SELECT COUNT(*) FROM usuarios WHERE perfil = 'admin'"));
    if (admins != 0) return Ok();
    std::string hash = TRY(HashPassword(ConfiguredAdminPassword()));
    return db.Exec("INSERT INTO usuarios (nome, usuario, senha, perfil, ativo) VALUES (?, ?, ?, ?, ?)",
                   {std::string("Administrador"), std::string("admin"), hash, std::string("admin"), int64_t{1}});
}

struct SampleEntry {
    const char* datamovimento;
    const char* historico;
    double valorsaida;
    const char* conta;
};

Status InsertStarterSet(Connection& conn) {
    TRY(conn.Exec("INSERT INTO contas (codigocontas, descricao) VALUES (5858, 'Caixa Principal')"));
    TRY(conn.Exec("INSERT INTO contas (codigocontas, descricao) VALUES (5859, 'Caixa Secundário')"));
    TRY(conn.Exec(
        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (1, 'Receitas', 'REC')"));
    TRY(conn.Exec(
        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (2, 'Despesas', 'DES')"));
    TRY(conn.Exec(
        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico) VALUES (3, 'Consórcios', 'PB')"));
    const SampleEntry samples[] = {
        {"2027-01-10 00:00:00", "CONSORCIO 70/87", 125691.91, "PB"},
        {"2027-01-18 00:00:00", "SEGURO VIDA TITULAR", 291.27, "JR"},
        {"2027-02-02 00:00:00", "CONSORCIO 71/87", 125400.64, "PB"},
    };
    const std::string stamp = "2026-07-13 00:00:00";
    for (const auto& s : samples)
        TRY(conn.Exec(
            "INSERT INTO fluxo (codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, "
            "valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, dataatualizacao, conta) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {int64_t{5858}, std::string(s.datamovimento), std::string("DEBITO"), std::string(s.historico), int64_t{3},
             0.0, s.valorsaida, stamp, stamp, int64_t{1}, stamp, std::string(s.conta)}));
    return Ok();
}

// All of it or none: a set cut short (boxes without their lines) would never
// be completed, since it is only added to a file with no box at all.
Status SeedStarterSet(Database& db) {
    int64_t boxes = TRY(db.QueryInt("SELECT COUNT(*) FROM contas"));
    if (boxes != 0) return Ok();
    return db.Transaction(InsertStarterSet);
}

}  // namespace

std::string ConfiguredAdminPassword() {
    const char* v = std::getenv("ORLIX_ADMIN_PASSWORD");
    return v && *v ? v : kBuiltInAdminPassword;
}

// A start must not fail here: the ledger may still be read, and both seeds
// are tried again at the next start, since each runs only while what it adds
// is missing. The failure is logged for whoever looks.
void seedInitialData(Database& db) {
    if (auto st = SeedAdministrator(db); !st)
        log::Printf("não foi possível criar o administrador inicial: {}", st.error().message);
    if (auto st = SeedStarterSet(db); !st)
        log::Printf("não foi possível criar os caixas iniciais: {}", st.error().message);
}

}  // namespace orlix::db
