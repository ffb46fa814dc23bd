#include "internal/db/schema.h"

#include <array>
#include <string>
#include <vector>

#include "internal/core/log.h"
#include "internal/db/fluxo_summary.h"
#include "internal/db/search_index.h"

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

// Planning ahead, beside the original tables (which it never alters).
constexpr std::array<std::string_view, 3> kPlanningDDL = {
    // An entry that repeats (rent, payroll): its fields, its calendar and its
    // end (a last day, a number of occurrences, or none). Occurrences before
    // `desde` are never created: an edit moves it to tomorrow so that the
    // past stays as it was. Days are kept as "YYYY-MM-DD" text.
    R"(CREATE TABLE IF NOT EXISTS recorrencia (
    codigo INTEGER PRIMARY KEY AUTOINCREMENT,
    codigocontas INTEGER,
    codigoplanodecontas INTEGER,
    numerodocumento VARCHAR(20),
    historico VARCHAR(200),
    valorentrada FLOAT,
    valorsaida FLOAT,
    intervalo VARCHAR(10) NOT NULL,
    intervalo_dias INTEGER NOT NULL DEFAULT 0,
    inicio VARCHAR(10) NOT NULL,
    fim VARCHAR(10),
    quantidade INTEGER,
    desde VARCHAR(10) NOT NULL,
    encerrada INTEGER NOT NULL DEFAULT 0,
    usuario VARCHAR(80),
    dataatualizacao DATETIME
))",
    // Which entry each occurrence became. The key makes an occurrence exist
    // once whatever happens to its entry, so a start or a daily run never
    // creates it again (an entry the user deleted stays deleted).
    R"(CREATE TABLE IF NOT EXISTS recorrencia_fluxo (
    codigorecorrencia INTEGER NOT NULL,
    data VARCHAR(10) NOT NULL,
    codigofluxo INTEGER NOT NULL,
    PRIMARY KEY (codigorecorrencia, data)
))",
    // The balance below which a box's forecast warns (whole cents).
    R"(CREATE TABLE IF NOT EXISTS previsao_minimo (
    codigocontas INTEGER PRIMARY KEY,
    minimo_centavos INTEGER NOT NULL
))",
};

constexpr std::array<std::string_view, 7> kColumnAdditions = {
    "ALTER TABLE programacao_item ADD COLUMN pasta_planilha TEXT(20)",
    "ALTER TABLE programacao_item ADD COLUMN confirmacao CHAR(1)",
    "ALTER TABLE programacao_item ADD COLUMN historico VARCHAR(200)",
    "ALTER TABLE programacao_item ADD COLUMN numerodocumento VARCHAR(20)",
    "ALTER TABLE programacao ADD COLUMN nome_arquivo_xls VARCHAR(255)",
    // Raised on a password change and on "log out everywhere"; a session
    // cookie carries the value it was issued with and dies when they differ.
    "ALTER TABLE usuarios ADD COLUMN versao_sessao INTEGER NOT NULL DEFAULT 0",
    // The token of each statement upload, for files made before it existed.
    "ALTER TABLE conciliacao_extrato ADD COLUMN envio TEXT",
};

// Bank reconciliation, kept beside the original tables (which it never
// alters): each confirmation is a batch (lote) that can be undone; its lines
// remember the statement line, what was done with which entry and the
// entry's state before, so the undo puts back exactly that. The last upload
// of each box and user waits in conciliacao_extrato for the confirmation;
// the CSV columns of a box and the user's chart-line rules are remembered.
constexpr std::array<std::string_view, 6> kReconciliationDDL = {
    R"(CREATE TABLE IF NOT EXISTS conciliacao_lote (
    lote INTEGER PRIMARY KEY AUTOINCREMENT,
    codigocontas INTEGER NOT NULL,
    usuario VARCHAR(80),
    criado_em DATETIME,
    desfeito INTEGER NOT NULL DEFAULT 0,
    desfeito_em DATETIME,
    desfeito_por VARCHAR(80)
))",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_linha (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lote INTEGER NOT NULL REFERENCES conciliacao_lote(lote),
    codigocontas INTEGER NOT NULL,
    chave TEXT NOT NULL,
    fitid TEXT,
    data_extrato TEXT NOT NULL,
    valor_centavos INTEGER NOT NULL,
    descricao TEXT,
    documento TEXT,
    acao TEXT NOT NULL CHECK (acao IN ('baixar', 'criar')),
    codigofluxo INTEGER NOT NULL,
    confirmacao_anterior INTEGER,
    usuario_anterior VARCHAR(80),
    dataatualizacao_anterior DATETIME
))",
    "CREATE INDEX IF NOT EXISTS idx_conciliacao_linha_chave ON conciliacao_linha(codigocontas, chave)",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_extrato (
    codigocontas INTEGER NOT NULL,
    usuario VARCHAR(80) NOT NULL,
    linha_id TEXT NOT NULL,
    chave TEXT NOT NULL,
    fitid TEXT,
    data_extrato TEXT NOT NULL,
    valor_centavos INTEGER NOT NULL,
    descricao TEXT,
    documento TEXT,
    envio TEXT,
    PRIMARY KEY (codigocontas, usuario, linha_id)
))",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_csv_colunas (
    codigocontas INTEGER PRIMARY KEY,
    separador TEXT NOT NULL,
    decimal TEXT NOT NULL,
    cabecalho INTEGER NOT NULL,
    col_data INTEGER NOT NULL,
    col_descricao INTEGER NOT NULL,
    col_valor INTEGER NOT NULL,
    col_credito INTEGER NOT NULL,
    col_debito INTEGER NOT NULL,
    col_documento INTEGER NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS conciliacao_regra (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    texto VARCHAR(100) NOT NULL,
    codigoplanodecontas INTEGER NOT NULL
))",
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

std::string MovementIndexColumnList() {
    std::string list;
    for (auto column : kMovementIndexColumns) {
        if (!list.empty()) list += ", ";
        list += column;
    }
    return list;
}

// Indexes that serve the ledger's default order and its carried balance,
// and the start-up repair check. They change no result.
std::vector<std::string> IndexDDL() {
    return {
        // Covers the ledger's default order and everything its balances,
        // the offset of later pages, the situation filter and the forecast
        // read, so those never touch the table. Older files carry earlier
        // forms of it under other names; each is replaced once.
        "DROP INDEX IF EXISTS idx_fluxo_movimento",
        "DROP INDEX IF EXISTS idx_fluxo_listagem",
        "CREATE INDEX IF NOT EXISTS " + std::string(kMovementIndexName) + " ON fluxo(" + MovementIndexColumnList() +
            ")",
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
    for (auto ddl : kReconciliationDDL) {
        if (auto st = conn.Exec(ddl); !st) return Wrap("erro executando DDL", st.error());
    }
    for (auto ddl : kPlanningDDL) {
        if (auto st = conn.Exec(ddl); !st) return Wrap("erro executando DDL", st.error());
    }
    for (auto sql : kColumnAdditions) (void)conn.Exec(sql);
    for (const auto& sql : IndexDDL()) (void)conn.Exec(sql);
    RepairNulls(conn);
    // Without its summary the program still answers everything, only slower
    // (every reader falls back to the ledger): a file that cannot take it,
    // such as a read-only one, still opens. The same holds for the search
    // index: searches scan the texts while it is missing.
    if (auto st = EnsureSummaries(conn); !st) log::Printf("resumos do fluxo indisponiveis: {}", st.error().message);
    if (auto st = EnsureSearchIndex(conn); !st) log::Printf("indice de busca indisponivel: {}", st.error().message);
    return Ok();
}

}  // namespace orlix::db
