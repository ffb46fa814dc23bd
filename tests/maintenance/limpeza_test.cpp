// The cleanup and the demonstration load.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "internal/core/password.h"
#include "internal/repository/limpeza_repository.h"
#include "maint_fixture.h"

namespace orlix::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;
using repository::dtRel;
using repository::LimpezaRepository;

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // The old value is copied into a string because the pointer from getenv may stop being valid
    // once setenv or unsetenv runs. A null value removes the variable for the scope. The
    // environment belongs to the whole process, so tests that use this must not run in parallel
    // threads.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // An empty old_ means the variable did not exist before, so it is removed again instead of
    // being left as an empty string.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a new temporary database and a cleanup repository over the same holder, so what
// one test wipes is not seen by the next. The tests run an operation on repo and then read the
// tables back through live.
class Limpeza : public ::testing::Test {
protected:
    LiveDb live;
    // Built from live's holder and paths, so it must stay declared after live: members are
    // constructed in declaration order and destroyed in reverse.
    LimpezaRepository repo{*live.holder, live.dbPath, live.dir.path().string()};

    // Reads the first column as text. Each row overwrites out, so with several rows the last one
    // is returned. An empty result and an SQL NULL come back as two different marker strings,
    // which keeps them apart in a failure message. A failed query records a test failure but does
    // not stop the caller.
    std::string Text(const std::string& sql, const db::Args& args = {}) {
        auto lease = live.holder->Use();
        std::string out = "<none>";
        auto st = lease->Query(sql, args, [&](const db::Row& r) -> Status {
            out = r.IsNull(0) ? "<null>" : r.Text(0);
            return Ok();
        });
        if (!st) ADD_FAILURE() << st.error().message;
        return out;
    }
    // The column name is joined into the SQL because a placeholder can bind only values, so pass
    // fixed names. The cast makes the comparison work on the date as text.
    std::string Stored(const std::string& column, int entry) {
        return Text("SELECT CAST(" + column + " AS TEXT) FROM fluxo WHERE codigofluxo = ?", {int64_t{entry}});
    }
};

// An empty time gives 10:00:00. For -58 days from 31 March 2026, 31 days back is 28 February and
// 27 more is 1 February; in the leap year 2028 the first step lands on 29 February, so the result
// is 2 February. Other cases cross a year end in both directions, keep a given time and use a zero
// offset.
TEST(DtRel, CalendarArithmetic) {
    struct Case {
        year_month_day today;
        int days;
        const char* time;
        const char* want;
    } cases[] = {
        {2026y / March / 31, -58, "", "2026-02-01 10:00:00"},
        {2028y / March / 31, -58, "", "2028-02-02 10:00:00"},
        {2026y / December / 31, 1, "", "2027-01-01 10:00:00"},
        {2026y / January / 5, -10, "23:59:59", "2025-12-26 23:59:59"},
        {2026y / March / 31, 0, "", "2026-03-31 10:00:00"},
        {2026y / March / 31, 30, "", "2026-04-30 10:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(dtRel(c.today, c.days, c.time), c.want);
    }
}

TEST_F(Limpeza, SpanishCleanupLeavesTheStarterSet) {
    // Counted before the run, because FluxoAfetados must report how many entries the cleanup
    // removed.
    const int64_t entries = live.Int("SELECT COUNT(*) FROM fluxo");
    // These three rows give the cleanup something to remove, so that the zero counts and the
    // administrator row checked below prove a deletion.
    live.Exec("INSERT INTO planosubcontas (cd_subconta, ds_subconta) VALUES (1, 's')");
    live.Exec("INSERT INTO programacao (nome_programacao) VALUES ('p')");
    live.Exec("INSERT INTO usuarios (nome, usuario, senha) VALUES ('Outro', 'outro', 'x')");

    auto r = repo.ExecutarLimpeza("es");
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->Tipo, "limpeza");
    EXPECT_EQ(r->Lang, "es");
    EXPECT_EQ(r->FluxoAfetados, entries);
    EXPECT_EQ(r->ContasCriadas, 2);
    EXPECT_EQ(r->PlanosCriados, 13);
    EXPECT_EQ(r->SubcontasCriadas, 0);
    EXPECT_GT(r->TamanhoAntes, 0);
    EXPECT_GT(r->TamanhoDepois, 0);
    EXPECT_TRUE(r->BackupArquivo.ends_with("_orlix_auto_antes_limpeza.sqlite"));
    // Comparing with the size on disk also proves that the copy stands in the backup folder under
    // the reported name, since file_size throws when the file is absent.
    EXPECT_EQ(r->BackupTamanho, static_cast<int64_t>(fs::file_size(live.backupDir + "/" + r->BackupArquivo)));

    // The inner query sets the order, because group_concat joins the rows as they reach it.
    EXPECT_EQ(Text("SELECT group_concat(descricao, '|') FROM (SELECT descricao FROM contas ORDER BY codigocontas)"),
              "Caja General|Cuenta Bancaria Principal");
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM planodecontas"), 13);
    EXPECT_EQ(Text("SELECT Descricao || '/' || Mnemonico || '/' || Tipo || '/' || CorFundo FROM planodecontas "
                   "WHERE CodigoPlanoDeContas = 9"),
              "Comisiones y Gastos Bancarios/GAST_BANC/D/#fee2e2");
    // The count equals the total of 13 checked above, so every starter plan has both flags at
    // zero.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM planodecontas WHERE Administrador = 0 AND mostrar = 0"), 13);
    EXPECT_EQ(Text("SELECT id || '/' || nome || '/' || usuario || '/' || perfil || '/' || ativo FROM usuarios"),
              "1/Administrador del Sistema/admin/admin/1");
    for (const char* t : {"fluxo", "programacao", "programacao_item", "planosubcontas"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(live.Int(std::string("SELECT COUNT(*) FROM ") + t), 0);
    }
    // Holds only while ORLIX_ADMIN_PASSWORD is not set for the test run; a configured value would
    // be stored in place of the default.
    EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios"), "vokra582"));
    // A new entry follows the highest existing code.
    ASSERT_TRUE(live.AddEntry("novo"));
    EXPECT_EQ(live.Int("SELECT codigofluxo FROM fluxo WHERE historico = 'novo'"), 1);
}

TEST_F(Limpeza, PlanningAndReconciliationGoWithTheEntriesTheyPointAt) {
    // The pt pass runs the cleanup and the en pass the demonstration load, so both operations are
    // held to the same rule. The second pass fills again the tables that the first one emptied.
    for (const char* lang : {"pt", "en"}) {
        SCOPED_TRACE(lang);
        live.Exec(
            "INSERT INTO recorrencia (codigocontas, codigoplanodecontas, historico, valorentrada, valorsaida, "
            "intervalo, inicio, desde) VALUES (1, 1, 'aluguel', 0, 100, 'mensal', '2026-01-05', '2026-01-05')");
        // MAX finds the row just inserted whatever code it received, so the second pass does not
        // depend on numbering starting again at 1.
        live.Exec("INSERT INTO recorrencia_fluxo SELECT MAX(codigo), '2026-01-05', 1 FROM recorrencia");
        live.Exec("INSERT INTO previsao_minimo VALUES (1, 500)");
        live.Exec("INSERT INTO conciliacao_lote (codigocontas, usuario) VALUES (1, 'admin')");
        live.Exec(
            "INSERT INTO conciliacao_linha (lote, codigocontas, chave, data_extrato, valor_centavos, acao, "
            "codigofluxo) SELECT MAX(lote), 1, 'k', '2026-01-05', 100, 'baixar', 1 FROM conciliacao_lote");
        live.Exec("INSERT INTO conciliacao_regra (texto, codigoplanodecontas) VALUES ('tarifa', 1)");
        {
            auto r = std::string(lang) == "pt" ? repo.ExecutarLimpeza(lang) : repo.ExecutarCargaDemo(lang);
            ASSERT_TRUE(r) << r.error().message;
            // The test puts no rows into conciliacao_extrato and conciliacao_csv_colunas, so for
            // these two it checks only that they end up empty.
            for (const char* t :
                 {"recorrencia", "recorrencia_fluxo", "previsao_minimo", "conciliacao_lote", "conciliacao_linha",
                  "conciliacao_extrato", "conciliacao_csv_colunas", "conciliacao_regra"}) {
                SCOPED_TRACE(t);
                EXPECT_EQ(live.Int(std::string("SELECT COUNT(*) FROM ") + t), 0);
            }
        }
    }
}

TEST_F(Limpeza, DemonstrationLoadOnAFixedDay) {
    // A fixed day makes the expected dates independent of the clock. The entries fall into three
    // groups by code: 1 to 34 confirmed, 35 to 46 unconfirmed and dated later, 47 and 48 marked as
    // excluded; 34 + 12 + 2 = 48.
    auto r = repo.ExecutarCargaDemo("en", 2028y / March / 31);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->Tipo, "demo");
    EXPECT_EQ(r->FluxoAfetados, 48);
    EXPECT_EQ(r->ContasCriadas, 5);
    EXPECT_EQ(r->PlanosCriados, 17);
    EXPECT_TRUE(r->BackupArquivo.ends_with("_orlix_auto_antes_demo_en.sqlite"));

    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo"), 48);
    // The first entry lies 58 days before the given day, across the leap day, as in the second
    // case of the date test.
    EXPECT_EQ(Stored("datamovimento", 1), "2028-02-02 10:00:00");
    EXPECT_EQ(Stored("dataocorrencia", 1), "2028-02-02 10:00:00");
    for (int n = 31; n <= 34; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Stored("datamovimento", n), "2028-03-31 10:00:00");
    }
    EXPECT_EQ(Stored("datamovimento", 46), "2028-04-30 10:00:00");
    // The dates compare as text. An entry on the day itself, 2028-03-31 10:00:00, sorts below the
    // bound because 1 comes before 2 in the hour, while one from 1 April sorts above it, so only
    // later days count.
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo WHERE codigofluxo BETWEEN 35 AND 46 AND confirmacao = 0 "
                       "AND datamovimento > '2028-03-31 23'"),
              12);
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo WHERE codigofluxo <= 34 AND confirmacao = 1"), 34);
    EXPECT_EQ(Text("SELECT group_concat(codigofluxo) FROM fluxo WHERE excluido = 'S'"), "47,48");
    // The amount reads 1800.0 because SQLite keeps the decimal part when it joins a REAL value
    // into text.
    EXPECT_EQ(Text("SELECT historico || '|' || numerodocumento || '|' || valorsaida || '|' || usuario FROM fluxo "
                   "WHERE codigofluxo = 48"),
              "Unapproved Quote - AC System Replacement|QUOTE-99|1800.0|operador");
    EXPECT_EQ(Text("SELECT descricao FROM contas WHERE codigocontas = 2"), "Brannock Business Checking");
    EXPECT_EQ(Text("SELECT group_concat(codigocontas) FROM contas WHERE administrador = 1"), "5");
    EXPECT_EQ(Text("SELECT Mnemonico FROM planodecontas WHERE CodigoPlanoDeContas = 14"), "SAAS_CLOUD");
    EXPECT_EQ(Text("SELECT nome_programacao || '|' || nome_arquivo_xls FROM programacao WHERE numero = 1"),
              "Monthly Executive Financial Statement|programacao.xlsx");
    // Without coalesce the NULL start position would turn the whole joined text into NULL.
    EXPECT_EQ(Text("SELECT descricao_item || '|' || plano_de_contas || '|' || "
                   "coalesce(posicao_data_inicial_planilha, 'NULL') || '|' || posicao_resultado_planilha "
                   "FROM programacao_item WHERE item = 2"),
              "Total Operational Expenses|6,7,8,9,10,11,12,13,14,15,16,17|NULL|E8");

    EXPECT_EQ(Text("SELECT nome || '/' || perfil FROM usuarios WHERE usuario = 'operador'"),
              "Finance Operator/usuario");
    EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios WHERE usuario = 'operador'"), "pelto46"));
    EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios WHERE usuario = 'admin'"), "vokra582"));
    ASSERT_TRUE(live.AddEntry("novo"));
    // Entries 47 and 48 are marked as excluded but still hold their codes, so the next code is 48
    // + 1 = 49.
    EXPECT_EQ(live.Int("SELECT codigofluxo FROM fluxo WHERE historico = 'novo'"), 49);
}

TEST_F(Limpeza, UnknownLanguageLoadsPortugueseAndSpanishNamesItsWorkbook) {
    struct Case {
        const char* lang;
        const char* box;
        const char* workbook;
        const char* tag;
    } cases[] = {{"fr", "Banco Velmora - C/C", "programacao.xlsx", "antes_demo_pt"},
                 {"es", "Banco Ostrel - Cuenta Corriente", "programacion.xlsx", "antes_demo_es"}};
    // Each load replaces the data of the one before, so the cases need no reset between them. The
    // language fr falls back to pt, which shows in the backup's tag as well as in the data.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        auto r = repo.ExecutarCargaDemo(c.lang, 2026y / March / 31);
        ASSERT_TRUE(r) << r.error().message;
        EXPECT_TRUE(r->BackupArquivo.find(c.tag) != std::string::npos) << r->BackupArquivo;
        EXPECT_EQ(Text("SELECT descricao FROM contas WHERE codigocontas = 2"), c.box);
        EXPECT_EQ(Text("SELECT nome_arquivo_xls FROM programacao"), c.workbook);
    }
    // Relies on es being the last case, since the tables still hold that load.
    EXPECT_EQ(Text("SELECT Descricao FROM planodecontas WHERE CodigoPlanoDeContas = 8"),
              "Honorarios de Socios / Retiros");
}

// A password bcrypt cannot take stops the operation before anything changes.
TEST_F(Limpeza, OverLongPasswordChangesNothing) {
    const int64_t entries = live.Int("SELECT COUNT(*) FROM fluxo");
    {
        // setenv copies the text, so the temporary string may end with this statement. Its 80
        // bytes are over the limit of 72 that the error must name.
        EnvVar admin("ORLIX_ADMIN_PASSWORD", std::string(80, 'a').c_str());
        auto clean = repo.ExecutarLimpeza("pt");
        ASSERT_FALSE(clean);
        EXPECT_NE(clean.error().message.find("72 bytes"), std::string::npos) << clean.error().message;
    }
    {
        // 73 bytes is the first length over the limit. The brace above has already put the
        // administrator variable back, so this refusal comes from the demonstration password.
        EnvVar demo("ORLIX_DEMO_PASSWORD", std::string(73, 'd').c_str());
        auto load = repo.ExecutarCargaDemo("pt");
        ASSERT_FALSE(load);
        EXPECT_NE(load.error().message.find("72 bytes"), std::string::npos) << load.error().message;
    }
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo"), entries);
    EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios WHERE usuario = 'admin'"), "vokra582"));
    // Passes when the folder is missing or empty. The passwords have to be checked before the
    // safety copy is made, so a refused run leaves no file behind.
    EXPECT_FALSE(fs::exists(live.backupDir) && !fs::is_empty(live.backupDir));
}

TEST_F(Limpeza, ConfiguredPasswordsAreUsedButNeverShown) {
    {
        EnvVar admin("ORLIX_ADMIN_PASSWORD", "segredo-admin");
        EnvVar demo("ORLIX_DEMO_PASSWORD", "segredo-demo");
        // With a password configured these functions return an empty optional, so a caller has no
        // text to display.
        EXPECT_FALSE(repository::ShownAdminPassword());
        EXPECT_FALSE(repository::ShownDemoPassword());
        ASSERT_TRUE(repo.ExecutarCargaDemo("pt"));
        EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios WHERE usuario = 'admin'"), "segredo-admin"));
        EXPECT_TRUE(CheckPassword(Text("SELECT senha FROM usuarios WHERE usuario = 'operador'"), "segredo-demo"));
    }
    // Null removes the variables even when the test run has them set; the built-in defaults are
    // returned for display only in that state.
    EnvVar admin("ORLIX_ADMIN_PASSWORD", nullptr);
    EnvVar demo("ORLIX_DEMO_PASSWORD", nullptr);
    EXPECT_EQ(repository::ShownAdminPassword().value_or(""), "vokra582");
    EXPECT_EQ(repository::ShownDemoPassword().value_or(""), "pelto46");
}

TEST_F(Limpeza, FailedSafetyCopyStopsTheCleanup) {
    // The configured backup folder is a file: no copy, so no cleanup.
    std::ofstream(live.dir.File("arquivo")) << "x";
    // The folder is saved through live.repo after repo was built, so the cleanup has to read the
    // setting when it runs.
    ASSERT_TRUE(live.repo->SetBackupFolder(live.dir.File("arquivo")));
    const int64_t entries = live.Int("SELECT COUNT(*) FROM fluxo");
    auto r = repo.ExecutarLimpeza("pt");
    ASSERT_FALSE(r);
    // Only the fixed opening is compared, because the cause that follows it is not part of what
    // this test settles.
    EXPECT_TRUE(r.error().message.starts_with("falha ao criar cópia de segurança antes da limpeza: "))
        << r.error().message;
    EXPECT_EQ(live.Int("SELECT COUNT(*) FROM fluxo"), entries);
}

}  // namespace
}  // namespace orlix::testing
