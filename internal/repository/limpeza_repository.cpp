// The cleanup and the demonstration load.
//
// Both hash their passwords before anything changes (a password bcrypt cannot
// take must stop the operation, not leave a database whose only
// administrator cannot log in), then take the holder's exclusive hold from
// the safety backup until the commit, so no entry can be acknowledged after
// the safety copy and then be wiped.
#include "internal/repository/limpeza_repository.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "internal/core/clock.h"
#include "internal/core/password.h"
#include "internal/db/seed.h"
#include "internal/repository/backup_files.h"
#include "internal/repository/limpeza_data.h"

namespace orlix::repository {

namespace {

namespace data = limpeza_data;

// ShownAdminPassword compares against this text, and nothing else here uses it. The stored hash is
// made from whatever db::ConfiguredAdminPassword returns, so editing this constant alone changes
// what may be shown, not what the administrator logs in with.
constexpr const char* kDefaultAdminPassword = "vokra582";
// Serves both as the fallback in ConfiguredDemoPassword and as the text ShownDemoPassword compares
// with, so the two stay in step when it changes.
constexpr const char* kDefaultDemoPassword = "pelto46";

// Emptied in this order by both operations. The planning and reconciliation
// tables go with the entries and boxes they point at: a recurrence left
// behind would put its entries back into the emptied ledger at the next
// start, a minimum would pass to a new box that takes the old box's code, and
// an old reconciliation batch's undo would change whichever new entry reuses
// a code it recorded (the counters start again from one).
constexpr const char* kTables[] = {"recorrencia_fluxo",
                                   "recorrencia",
                                   "previsao_minimo",
                                   "conciliacao_linha",
                                   "conciliacao_lote",
                                   "conciliacao_extrato",
                                   "conciliacao_csv_colunas",
                                   "conciliacao_regra",
                                   "fluxo",
                                   "contas",
                                   "planodecontas",
                                   "planosubcontas",
                                   "programacao",
                                   "programacao_item",
                                   "usuarios"};

// The prefix names the step that failed, in the words the caller wants to report, while the
// database's own error stays attached to it.
Status ExecWrapped(db::Connection& c, const std::string& prefix, std::string_view sql, const db::Args& args = {}) {
    if (auto st = c.Exec(sql, args); !st) return Wrap(prefix, st.error());
    return Ok();
}

// Must run inside the caller's transaction: the first table that fails ends the loop, and only the
// rollback brings back those already emptied. Table names are joined into the SQL because a bound
// parameter cannot stand for an identifier; they come from kTables alone.
Status EmptyTables(db::Connection& c) {
    for (const char* t : kTables)
        TRY(ExecWrapped(c, std::string("falha ao limpar tabela ") + t, std::string("DELETE FROM ") + t));
    return Ok();
}

// A file that never had an AUTOINCREMENT table has no sqlite_sequence at all;
// the counters then have nothing to reset.
void ResetCounters(db::Connection& c) {
    (void)c.Exec(
        "DELETE FROM sqlite_sequence WHERE name IN ('fluxo', 'contas', 'planodecontas', 'planosubcontas', "
        "'programacao', 'programacao_item', 'usuarios', 'recorrencia', 'conciliacao_lote', 'conciliacao_linha', "
        "'conciliacao_regra')");
}

// The array arrives as a pointer, which has lost its length, so n must be the size of that same
// array: both callers pass std::size of it.
Status InsertChart(db::Connection& c, const data::ChartLine* lines, size_t n, std::string_view lang,
                   const std::string& errorPrefix) {
    for (size_t i = 0; i < n; ++i) {
        const auto& l = lines[i];
        // std::string(1, l.tipo) builds a text of one character, so 'D' is stored as "D" and not
        // as a character number.
        TRY(ExecWrapped(c, errorPrefix,
                        "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo, CorFundo, "
                        "Administrador, mostrar) VALUES (?, ?, ?, ?, ?, 0, 0)",
                        {int64_t{l.code}, std::string(l.descricao.In(lang)), std::string(l.mnemonico.In(lang)),
                         std::string(1, l.tipo), std::string(l.corFundo)}));
    }
    return Ok();
}

// Keeps NULL and empty text apart: nullptr is bound as a NULL, "" as an empty string. The test
// must come first, since building a std::string from nullptr is undefined.
db::Arg TextOrNull(const char* s) { return s ? db::Arg(std::string(s)) : db::Arg(nullptr); }

// The programme takes the fixed number 1 and its items point back to it with the same literal.
// That number is free only because EmptyTables has run earlier in the transaction.
Status InsertProgramme(db::Connection& c, std::string_view lang) {
    const auto& p = data::kDemoProgramme;
    TRY(ExecWrapped(
        c, "erro inserindo programação demo",
        "INSERT INTO programacao (numero, nome_programacao, descricao_programacao, nome_arquivo_xls) "
        "VALUES (1, ?, ?, ?)",
        {std::string(p.nome.In(lang)), std::string(p.descricao.In(lang)), std::string(p.arquivo.In(lang))}));
    for (const auto& it : data::kDemoItems) {
        // Thirteen columns are filled by the literal 1 and twelve marks, so the argument list
        // starts at item. The arguments are matched by position alone; a new column needs its mark
        // and its argument at the same place.
        TRY(ExecWrapped(c, "erro inserindo item de programação demo",
                        "INSERT INTO programacao_item (programacao_numero, item, descricao_item, campo_tabela, "
                        "cond_dt_ocor_ini, cond_dt_ocor_fim, plano_de_contas, contas, posicao_data_inicial_planilha, "
                        "posicao_data_final_planilha, posicao_resultado_planilha, pasta_planilha, confirmacao) "
                        "VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {int64_t{it.item}, std::string(it.descricao.In(lang)), TextOrNull(it.campoTabela),
                         TextOrNull(it.condDtOcorIni), TextOrNull(it.condDtOcorFim), TextOrNull(it.planoDeContas),
                         TextOrNull(it.contas), TextOrNull(it.posicaoDataInicial), TextOrNull(it.posicaoDataFinal),
                         TextOrNull(it.posicaoResultado), TextOrNull(it.pastaPlanilha), TextOrNull(it.confirmacao)}));
    }
    return Ok();
}

Status InsertEntries(db::Connection& c, std::string_view lang, std::chrono::year_month_day today,
                     const std::string& now) {
    // Prepared once and bound again for each entry. The text columns go historico then
    // numerodocumento, the reverse of the order in which DemoEntry declares them, so the bind list
    // below must follow this statement and not the struct.
    auto stmt = c.Prepare(
        "INSERT INTO fluxo (codigofluxo, datamovimento, dataocorrencia, codigocontas, codigoplanodecontas, "
        "historico, numerodocumento, valorentrada, valorsaida, confirmacao, excluido, usuario, datacadastro, "
        "datainclusao, dataatualizacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (!stmt) return Wrap("erro ao preparar insert fluxo", stmt.error());
    for (const auto& e : data::kDemoEntries) {
        const std::string date = dtRel(today, e.days);
        // TRY returns from the function that encloses it. Inside this lambda it leaves only the
        // lambda, which lets the code below add the entry's number to a bind or step error.
        auto run = [&]() -> Status {
            TRY(stmt->Bind({int64_t{e.number}, date, date, int64_t{e.box}, int64_t{e.chart},
                            std::string(e.historico.In(lang)), std::string(e.documento.In(lang)), e.in, e.out,
                            int64_t{e.confirmed}, std::string(1, e.deleted), std::string(e.user), now, now, now}));
            // Binding writes nothing; the row goes in when the statement is stepped. An insert
            // yields no rows to read, so the loop has no body and just runs the statement to its
            // end.
            while (TRY(stmt->Step())) {
            }
            return Ok();
        };
        if (auto st = run(); !st) return Wrap("erro ao inserir movimento demo " + std::to_string(e.number), st.error());
    }
    return Ok();
}

// One write transaction on a connection of the held database, with the
// operation's own words for a failed start and a failed commit.
Status RunTransaction(db::Database& db, const std::string& commitPrefix,
                      const std::function<Status(db::Connection&)>& body) {
    auto conn = db.Acquire();
    if (!conn) return Wrap("falha ao iniciar transação", conn.error());
    // IMMEDIATE takes SQLite's write lock at once. A competing writer therefore makes the start
    // fail, before any table is emptied, and not some statement halfway through the body.
    if (auto st = (*conn)->Exec("BEGIN IMMEDIATE"); !st) return Wrap("falha ao iniciar transação", st.error());
    Status result = body(**conn);
    if (result) {
        // A failed commit replaces the success in result, so the rollback below runs for it as
        // well. SQLite can leave the transaction open after a busy commit, and the connection must
        // not be given back in that state.
        if (auto st = (*conn)->Exec("COMMIT"); !st) result = Wrap(commitPrefix, st.error());
    }
    // The rollback's own outcome is dropped so that the caller receives the error that caused it.
    if (!result) (void)(*conn)->Exec("ROLLBACK");
    return result;
}

// FileSize answers with a negative number when it has no size to give; the result then reports 0
// bytes.
int64_t SizeOrZero(const std::string& path) {
    const int64_t n = files::FileSize(path);
    return n < 0 ? 0 : n;
}

// Only gives space back: the data is already committed, so a VACUUM that
// cannot run (a reader holds the file) changes nothing the user sees.
void Compact(db::Holder& holder) {
    // Runs after RunTransaction has finished because VACUUM is refused inside a transaction. In
    // WAL mode the rebuilt pages first land in the log; the checkpoint moves them to the main file
    // and cuts the log to nothing, so the size read afterwards can show the space regained.
    auto lease = holder.Use();
    (void)lease->Exec("VACUUM");
    (void)lease->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

}  // namespace

// The match is exact and case-sensitive: "EN" and "en-US" both become "pt". Tri::In relies on
// this, and the demonstration load puts the result into the label of its safety backup.
std::string NormalizeLimpezaLang(std::string_view lang) {
    if (lang == "en" || lang == "es") return std::string(lang);
    return "pt";
}

std::string ConfiguredDemoPassword() { return EnvOr("ORLIX_DEMO_PASSWORD", kDefaultDemoPassword); }

// Gives the password back only while it equals the built-in one; a different configured password
// yields nullopt, so callers have nothing to display.
std::optional<std::string> ShownAdminPassword() {
    std::string p = db::ConfiguredAdminPassword();
    if (p == kDefaultAdminPassword) return p;
    return std::nullopt;
}

std::optional<std::string> ShownDemoPassword() {
    std::string p = ConfiguredDemoPassword();
    if (p == kDefaultDemoPassword) return p;
    return std::nullopt;
}

// The offset is added to a count of days, so month and year ends carry over: 2024-03-01 with -1
// and an empty time gives "2024-02-29 10:00:00".
std::string dtRel(std::chrono::year_month_day today, int days, std::string_view time) {
    std::chrono::year_month_day d{std::chrono::sys_days(today) + std::chrono::days(days)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return std::string(buf) + " " + std::string(time.empty() ? "10:00:00" : time);
}

Expected<ResultadoOperacaoLimpeza> LimpezaRepository::ExecutarLimpeza(const std::string& requestedLang) {
    const std::string lang = NormalizeLimpezaLang(requestedLang);
    auto adminHash = HashPassword(db::ConfiguredAdminPassword());
    if (!adminHash) return Wrap("falha ao gerar hash da senha do administrador", adminHash.error());

    ResultadoOperacaoLimpeza r;
    r.Tipo = "limpeza";
    r.Lang = lang;
    r.TamanhoAntes = SizeOrZero(backups_.DbPath());
    {
        // The enclosing block ends this hold before Compact asks the same holder for an ordinary
        // lease.
        auto ex = holder_.LockExclusiveOrGiveUp();
        if (!ex.Held()) return Error(ErrorCode::Busy, db::kBusyMessage);
        auto safety = backups_.CreateSafetyBackupHeld("", "antes_limpeza");
        if (!safety) return Wrap("falha ao criar cópia de segurança antes da limpeza", safety.error());
        r.BackupArquivo = safety->Nome;
        r.BackupTamanho = safety->Tamanho;
        // Counted before the tables are emptied, and without a condition, so entries marked as
        // deleted are included. A failed count reports 0 and does not stop the cleanup.
        auto count = ex.db().QueryInt("SELECT COUNT(*) FROM fluxo");
        r.FluxoAfetados = count ? *count : 0;
        const std::string now = files::LocalNowText();
        TRY(RunTransaction(ex.db(), "erro ao efetivar transação", [&](db::Connection& c) -> Status {
            TRY(EmptyTables(c));
            for (int i = 0; i < 2; ++i)
                TRY(ExecWrapped(c, "erro inserindo conta",
                                "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, 0)",
                                {int64_t{i + 1}, std::string(data::kCleanBoxes[i].In(lang))}));
            TRY(InsertChart(c, data::kCleanChart, std::size(data::kCleanChart), lang, "erro inserindo plano de contas"));
            TRY(ExecWrapped(c, "erro inserindo usuário administrador",
                            "INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo, datacadastro) "
                            "VALUES (1, ?, 'admin', ?, 'admin', 1, ?)",
                            {std::string(data::kCleanAdminName.In(lang)), *adminHash, now}));
            // Inserting explicit codes makes SQLite record counters again, so the reset follows
            // the inserts. With no counter row, an AUTOINCREMENT table continues from its largest
            // key: one holding 1 and 2 goes on with 3, an empty one with 1.
            ResetCounters(c);
            return Ok();
        }));
    }
    r.ContasCriadas = 2;
    r.PlanosCriados = static_cast<int64_t>(std::size(data::kCleanChart));
    Compact(holder_);
    r.TamanhoDepois = SizeOrZero(backups_.DbPath());
    return r;
}

Expected<ResultadoOperacaoLimpeza> LimpezaRepository::ExecutarCargaDemo(const std::string& lang) {
    return ExecutarCargaDemo(lang, core::Today());
}

// The given day moves only the entries' movement and occurrence dates. Registration stamps come
// from the clock through now, so a caller that fixes the day still gets current stamps.
Expected<ResultadoOperacaoLimpeza> LimpezaRepository::ExecutarCargaDemo(const std::string& requestedLang,
                                                                         std::chrono::year_month_day today) {
    const std::string lang = NormalizeLimpezaLang(requestedLang);
    auto adminHash = HashPassword(db::ConfiguredAdminPassword());
    if (!adminHash) return Wrap("falha ao gerar hash da senha do administrador", adminHash.error());
    auto demoHash = HashPassword(ConfiguredDemoPassword());
    if (!demoHash) return Wrap("falha ao gerar hash da senha de demonstração", demoHash.error());

    ResultadoOperacaoLimpeza r;
    r.Tipo = "demo";
    r.Lang = lang;
    r.TamanhoAntes = SizeOrZero(backups_.DbPath());
    {
        auto ex = holder_.LockExclusiveOrGiveUp();
        if (!ex.Held()) return Error(ErrorCode::Busy, db::kBusyMessage);
        auto safety = backups_.CreateSafetyBackupHeld("", "antes_demo_" + lang);
        if (!safety) return Wrap("falha ao criar cópia de segurança antes da demo", safety.error());
        r.BackupArquivo = safety->Nome;
        r.BackupTamanho = safety->Tamanho;
        const std::string now = files::LocalNowText();
        TRY(RunTransaction(ex.db(), "erro ao efetivar transação da carga demo", [&](db::Connection& c) -> Status {
            TRY(EmptyTables(c));
            for (const auto& b : data::kDemoBoxes)
                TRY(ExecWrapped(c, "erro inserindo conta demo",
                                "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (?, ?, ?)",
                                {int64_t{b.code}, std::string(b.descricao.In(lang)), int64_t{b.administrador}}));
            TRY(InsertChart(c, data::kDemoChart, std::size(data::kDemoChart), lang,
                            "erro inserindo plano de contas demo"));
            for (const auto& u : data::kDemoUsers)
                TRY(ExecWrapped(c, "erro inserindo usuário demo",
                                "INSERT INTO usuarios (id, nome, usuario, senha, perfil, ativo, datacadastro) "
                                "VALUES (?, ?, ?, ?, ?, 1, ?)",
                                {int64_t{u.id}, std::string(u.nome.In(lang)), std::string(u.login),
                                 u.administrator ? *adminHash : *demoHash, std::string(u.perfil), now}));
            TRY(InsertProgramme(c, lang));
            // The entries name boxes and chart lines by the codes inserted above, in the same
            // transaction, so a failure at any entry undoes those too.
            TRY(InsertEntries(c, lang, today, now));
            ResetCounters(c);
            return Ok();
        }));
    }
    // Here the figure is the number of entries loaded, 48, whereas ExecutarLimpeza puts the number
    // wiped in the same field. It is reached only after the commit, since TRY returns earlier on
    // failure.
    r.FluxoAfetados = static_cast<int64_t>(std::size(data::kDemoEntries));
    r.ContasCriadas = static_cast<int64_t>(std::size(data::kDemoBoxes));
    r.PlanosCriados = static_cast<int64_t>(std::size(data::kDemoChart));
    Compact(holder_);
    r.TamanhoDepois = SizeOrZero(backups_.DbPath());
    return r;
}

}  // namespace orlix::repository
