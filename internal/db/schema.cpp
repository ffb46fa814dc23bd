#include "internal/db/schema.h"

#include <array>
#include <string>
#include <vector>

namespace orlix::db {
namespace {

constexpr std::array<std::string_view, 8> kTables = {
    "fluxo", "planodecontas", "planosubcontas", "contas", "usuarios", "programacao", "programacao_item",
    "configuracoes"};

constexpr std::array<std::string_view, 8> kDDL = {
    R"(CREATE TABLE IF NOT EXISTS fluxo (
    codigocontas INTEGER,
    codigofluxo INTEGER PRIMARY KEY AUTOINCREMENT,
    datamovimento DATETIME,
    numerodocumento VARCHAR(20),
    historico VARCHAR(200),
    codigoplanodecontas INTEGER,
    valorentrada FLOAT,
    valorsaida FLOAT,
    dataocorrencia DATETIME,
    datacadastro DATETIME,
    confirmacao INTEGER DEFAULT 0,
    observacao VARCHAR(510),
    usuario VARCHAR(80),
    dataatualizacao DATETIME,
    datainclusao DATETIME,
    excluido CHAR(1) NOT NULL DEFAULT 'N',
    conta VARCHAR(30)
))",
    R"(CREATE TABLE IF NOT EXISTS planodecontas (
    Administrador BOOLEAN,
    CodigoPlanoDeContas INTEGER PRIMARY KEY,
    Descricao VARCHAR(30),
    Mnemonico VARCHAR(10),
    mostrar BOOLEAN DEFAULT 0,
    Tipo VARCHAR(1),
    CorFundo VARCHAR(7)
))",
    R"(CREATE TABLE IF NOT EXISTS planosubcontas (
    cd_subconta INTEGER PRIMARY KEY,
    codigoplanodecontas INTEGER,
    ds_subconta VARCHAR(100),
    mostrar BOOLEAN DEFAULT 0
))",
    R"(CREATE TABLE IF NOT EXISTS contas (
    administrador BOOLEAN,
    codigocontas INTEGER PRIMARY KEY AUTOINCREMENT,
    descricao VARCHAR(30)
))",
    R"(CREATE TABLE IF NOT EXISTS usuarios (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    nome VARCHAR(120) NOT NULL,
    usuario VARCHAR(80) NOT NULL UNIQUE,
    senha VARCHAR(255) NOT NULL,
    perfil VARCHAR(20) NOT NULL DEFAULT 'admin',
    ativo INTEGER NOT NULL DEFAULT 1,
    datacadastro DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP
))",
    R"(CREATE TABLE IF NOT EXISTS programacao (
    numero INTEGER PRIMARY KEY AUTOINCREMENT,
    nome_programacao VARCHAR(60),
    descricao_programacao VARCHAR(255),
    nome_arquivo_xls VARCHAR(255)
))",
    R"(CREATE TABLE IF NOT EXISTS programacao_item (
    programacao_numero INTEGER NOT NULL,
    item INTEGER NOT NULL,
    descricao_item VARCHAR(255),
    campo_tabela VARCHAR(30),
    cond_dt_mov_ini VARCHAR(2),
    cond_dt_mov_fim VARCHAR(2),
    cond_dt_ocor_ini VARCHAR(2),
    cond_dt_ocor_fim VARCHAR(2),
    plano_de_contas VARCHAR(100),
    contas VARCHAR(100),
    posicao_data_inicial_planilha VARCHAR(10),
    posicao_data_final_planilha VARCHAR(10),
    posicao_resultado_planilha VARCHAR(10),
    pasta_planilha TEXT(20),
    confirmacao CHAR(1),
    numerodocumento VARCHAR(20),
    historico VARCHAR(200),
    PRIMARY KEY (programacao_numero, item)
))",
    R"(CREATE TABLE IF NOT EXISTS configuracoes (
    chave TEXT PRIMARY KEY,
    valor TEXT,
    atualizado_em DATETIME DEFAULT CURRENT_TIMESTAMP
))",
};

constexpr std::array<std::string_view, 6> kColumnAdditions = {
    "ALTER TABLE programacao_item ADD COLUMN pasta_planilha TEXT(20)",
    "ALTER TABLE programacao_item ADD COLUMN confirmacao CHAR(1)",
    "ALTER TABLE programacao_item ADD COLUMN historico VARCHAR(200)",
    "ALTER TABLE programacao_item ADD COLUMN numerodocumento VARCHAR(20)",
    "ALTER TABLE programacao ADD COLUMN nome_arquivo_xls VARCHAR(255)",
    // Raised on a password change and on "log out everywhere"; a session
    // cookie carries the value it was issued with and dies when they differ.
    "ALTER TABLE usuarios ADD COLUMN versao_sessao INTEGER NOT NULL DEFAULT 0",
};

// Rows that one of the repairs below would change. The partial index over
// exactly this condition stays empty once the data is clean, so the check at
// every start costs nothing however large the ledger is, instead of eight
// full-table scans.
constexpr std::string_view kNeedsRepair =
    "valorentrada IS NULL OR valorsaida IS NULL OR confirmacao IS NULL OR codigocontas IS NULL "
    "OR codigoplanodecontas IS NULL OR numerodocumento IS NULL OR historico IS NULL "
    "OR excluido IS NULL OR excluido = ''";

constexpr std::array<std::string_view, 8> kRepairs = {
    "UPDATE fluxo SET valorentrada = 0 WHERE valorentrada IS NULL",
    "UPDATE fluxo SET valorsaida = 0 WHERE valorsaida IS NULL",
    "UPDATE fluxo SET confirmacao = 0 WHERE confirmacao IS NULL",
    "UPDATE fluxo SET codigocontas = 0 WHERE codigocontas IS NULL",
    "UPDATE fluxo SET codigoplanodecontas = 0 WHERE codigoplanodecontas IS NULL",
    "UPDATE fluxo SET numerodocumento = '' WHERE numerodocumento IS NULL",
    "UPDATE fluxo SET historico = '' WHERE historico IS NULL",
    "UPDATE fluxo SET excluido = 'N' WHERE excluido IS NULL OR excluido = ''",
};

// Indexes that serve the ledger's default order and its carried balance,
// and the start-up repair check. They change no result.
std::vector<std::string> IndexDDL() {
    return {
        // Covers the ledger's default order and everything its balances and
        // the offset of later pages read, so those never touch the table.
        "DROP INDEX IF EXISTS idx_fluxo_movimento",
        "CREATE INDEX IF NOT EXISTS idx_fluxo_listagem ON fluxo(datamovimento, codigofluxo, excluido, codigocontas, "
        "codigoplanodecontas, valorentrada, valorsaida)",
        "CREATE INDEX IF NOT EXISTS idx_fluxo_reparo ON fluxo(codigofluxo) WHERE " + std::string(kNeedsRepair),
    };
}

void RepairNulls(Connection& conn) {
    std::string check = "SELECT COUNT(*) FROM (SELECT 1 FROM fluxo WHERE ";
    check += kNeedsRepair;
    check += " LIMIT 1)";
    auto dirty = conn.QueryInt(check);
    if (dirty && *dirty == 0) return;
    for (auto sql : kRepairs) (void)conn.Exec(sql);
}

}  // namespace

std::span<const std::string_view> TableDDL() { return kDDL; }
std::span<const std::string_view> TableNames() { return kTables; }

Status migrateSchema(Connection& conn) {
    for (auto ddl : kDDL) {
        if (auto st = conn.Exec(ddl); !st) return Wrap("erro executando DDL", st.error());
    }
    for (auto sql : kColumnAdditions) (void)conn.Exec(sql);
    for (const auto& sql : IndexDDL()) (void)conn.Exec(sql);
    RepairNulls(conn);
    return Ok();
}

}  // namespace orlix::db
