/*
 * Checks what opening a database does to its file: creating tables, adding columns an older file
 * lacks, repairing nulls and seeding first data; then how the open handle is shared between
 * threads. The file work happens in InitDB, so several tests start the same path twice and look at
 * what the second start leaves. The first handle is closed or dropped before the path is opened
 * again. The last two tests go through Holder, where Use gives a shared lease and LockExclusive
 * gives the sole access needed to replace the handle.
 */
#include "internal/db/schema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "internal/core/password.h"
#include "internal/db/init.h"
#include "internal/db/seed.h"
#include "internal/db/holder.h"
#include "tests/support/temp_dir.h"

namespace orlix::db {
namespace {

// name|type|notnull|default|pk per column, joined by ";".
std::string TableInfo(Database& db, const std::string& table) {
    std::string out;
    auto st = db.Query("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)", {table},
                       [&](const Row& r) {
                           out += r.Text(0) + "|" + r.Text(1) + "|" + r.Text(2) + "|" + r.Text(3) + "|" + r.Text(4) + ";";
                           return Ok();
                       });
    EXPECT_TRUE(st) << st.error().message;
    return out;
}

TEST(Schema, TablesHaveTheDeclaredColumns) {
    testing::TempDir dir;
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db) << db.error().message;
    // The text is compared whole, so column order counts as well. Defaults appear as SQL text,
    // quotes included, as in 'N'. The last figure is the place in the primary key, so
    // programacao_item has 1 and 2 for its two-column key.
    struct Case {
        const char* table;
        const char* columns;
    } cases[] = {
        {"fluxo",
         "codigocontas|INTEGER|0||0;codigofluxo|INTEGER|0||1;datamovimento|DATETIME|0||0;"
         "numerodocumento|VARCHAR(20)|0||0;historico|VARCHAR(200)|0||0;codigoplanodecontas|INTEGER|0||0;"
         "valorentrada|FLOAT|0||0;valorsaida|FLOAT|0||0;dataocorrencia|DATETIME|0||0;datacadastro|DATETIME|0||0;"
         "confirmacao|INTEGER|0|0|0;observacao|VARCHAR(510)|0||0;usuario|VARCHAR(80)|0||0;"
         "dataatualizacao|DATETIME|0||0;datainclusao|DATETIME|0||0;excluido|CHAR(1)|1|'N'|0;conta|VARCHAR(30)|0||0;"},
        {"planodecontas",
         "Administrador|BOOLEAN|0||0;CodigoPlanoDeContas|INTEGER|0||1;Descricao|VARCHAR(30)|0||0;"
         "Mnemonico|VARCHAR(10)|0||0;mostrar|BOOLEAN|0|0|0;Tipo|VARCHAR(1)|0||0;CorFundo|VARCHAR(7)|0||0;"},
        {"planosubcontas",
         "cd_subconta|INTEGER|0||1;codigoplanodecontas|INTEGER|0||0;ds_subconta|VARCHAR(100)|0||0;mostrar|BOOLEAN|0|0|0;"},
        {"contas", "administrador|BOOLEAN|0||0;codigocontas|INTEGER|0||1;descricao|VARCHAR(30)|0||0;"},
        {"usuarios",
         "id|INTEGER|0||1;nome|VARCHAR(120)|1||0;usuario|VARCHAR(80)|1||0;senha|VARCHAR(255)|1||0;"
         "perfil|VARCHAR(20)|1|'admin'|0;ativo|INTEGER|1|1|0;datacadastro|DATETIME|1|CURRENT_TIMESTAMP|0;"
         "versao_sessao|INTEGER|1|0|0;"},
        {"programacao",
         "numero|INTEGER|0||1;nome_programacao|VARCHAR(60)|0||0;descricao_programacao|VARCHAR(255)|0||0;"
         "nome_arquivo_xls|VARCHAR(255)|0||0;"},
        {"programacao_item",
         "programacao_numero|INTEGER|1||1;item|INTEGER|1||2;descricao_item|VARCHAR(255)|0||0;"
         "campo_tabela|VARCHAR(30)|0||0;cond_dt_mov_ini|VARCHAR(2)|0||0;cond_dt_mov_fim|VARCHAR(2)|0||0;"
         "cond_dt_ocor_ini|VARCHAR(2)|0||0;cond_dt_ocor_fim|VARCHAR(2)|0||0;plano_de_contas|VARCHAR(100)|0||0;"
         "contas|VARCHAR(100)|0||0;posicao_data_inicial_planilha|VARCHAR(10)|0||0;"
         "posicao_data_final_planilha|VARCHAR(10)|0||0;posicao_resultado_planilha|VARCHAR(10)|0||0;"
         "pasta_planilha|TEXT(20)|0||0;confirmacao|CHAR(1)|0||0;numerodocumento|VARCHAR(20)|0||0;"
         "historico|VARCHAR(200)|0||0;"},
        {"configuracoes", "chave|TEXT|0||1;valor|TEXT|0||0;atualizado_em|DATETIME|0|CURRENT_TIMESTAMP|0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(TableInfo(**db, c.table), c.columns);
    }
}

TEST(Schema, OlderFileGainsColumnsAndSecondStartChangesNothing) {
    testing::TempDir dir;
    std::string path = dir.File("old.sqlite");
    {
        // The old file is built by hand so that InitDB first meets it below, with tables already
        // there but incomplete. The block drops this handle before InitDB opens the path.
        auto db = Database::Create(path);
        ASSERT_TRUE(db->Exec("CREATE TABLE programacao (numero INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "nome_programacao VARCHAR(60), descricao_programacao VARCHAR(255))"));
        ASSERT_TRUE(db->Exec("CREATE TABLE programacao_item (programacao_numero INTEGER NOT NULL, item INTEGER NOT "
                             "NULL, descricao_item VARCHAR(255), PRIMARY KEY (programacao_numero, item))"));
        ASSERT_TRUE(db->Exec("INSERT INTO programacao (nome_programacao) VALUES ('Antiga')"));
        ASSERT_TRUE(db->Exec("CREATE TABLE usuarios (id INTEGER PRIMARY KEY AUTOINCREMENT, nome VARCHAR(120) NOT "
                             "NULL, usuario VARCHAR(80) NOT NULL UNIQUE, senha VARCHAR(255) NOT NULL, perfil "
                             "VARCHAR(20) NOT NULL DEFAULT 'admin', ativo INTEGER NOT NULL DEFAULT 1, datacadastro "
                             "DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
        ASSERT_TRUE(db->Exec("INSERT INTO usuarios (nome, usuario, senha) VALUES ('Antigo', 'antigo', 'x')"));
    }
    auto first = InitDB(path);
    ASSERT_TRUE(first) << first.error().message;
    std::string items = TableInfo(**first, "programacao_item");
    // Name and type are searched for anywhere in the text, because SQLite puts an added column at
    // the end of the table, which need not be its place in a new file.
    for (const char* col : {"pasta_planilha|TEXT(20)", "confirmacao|CHAR(1)", "historico|VARCHAR(200)",
                            "numerodocumento|VARCHAR(20)"})
        EXPECT_NE(items.find(col), std::string::npos) << col;
    EXPECT_NE(TableInfo(**first, "programacao").find("nome_arquivo_xls|VARCHAR(255)"), std::string::npos);
    // Accounts of an older file start at session version 0, what their cookies carry.
    EXPECT_EQ(*(*first)->QueryInt("SELECT versao_sessao FROM usuarios WHERE usuario = 'antigo'"), 0);
    // The bank reconciliation's tables come beside the original ones.
    EXPECT_EQ(*(*first)->QueryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                                  "('conciliacao_lote', 'conciliacao_linha', 'conciliacao_extrato', "
                                  "'conciliacao_csv_colunas', 'conciliacao_regra')"),
              5);
    // Sorting by name makes two dumps comparable. Indexes that SQLite makes itself, as for UNIQUE,
    // have NULL for sql and add just an empty line.
    auto schemaText = [](Database& db) {
        std::string s;
        (void)db.Query("SELECT sql FROM sqlite_master ORDER BY name", {}, [&](const Row& r) {
            s += r.Text(0) + "\n";
            return Ok();
        });
        return s;
    };
    std::string before = schemaText(**first);
    (*first)->Close();
    auto second = InitDB(path);
    ASSERT_TRUE(second);
    EXPECT_EQ(schemaText(**second), before);
    // Antiga, the row put in before the first start, must still be the only one.
    EXPECT_EQ(*(*second)->QueryInt("SELECT COUNT(*) FROM programacao"), 1);
}

TEST(Schema, NullRepairsAtStart) {
    testing::TempDir dir;
    std::string path = dir.File("orlix.sqlite");
    {
        auto db = InitDB(path);
        ASSERT_TRUE(db);
        // The row goes in after the first start, so the repair has to come from the second one.
        ASSERT_TRUE((*db)->Exec("INSERT INTO fluxo (codigofluxo, valorentrada, valorsaida, confirmacao, codigocontas, "
                                "codigoplanodecontas, numerodocumento, historico, excluido) "
                                "VALUES (77, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '')"));
        (*db)->Close();
    }
    auto db = InitDB(path);
    ASSERT_TRUE(db);
    std::string got;
    // typeof tells a real 0.0 from an integer 0. The two text columns are compared with '' in SQL,
    // since Text reads the same for NULL and for empty text.
    ASSERT_TRUE((*db)->Query("SELECT typeof(valorentrada), valorentrada, valorsaida, confirmacao, codigocontas, "
                             "codigoplanodecontas, numerodocumento IS NOT NULL AND numerodocumento = '', "
                             "historico = '', excluido FROM fluxo WHERE codigofluxo = 77",
                             {}, [&](const Row& r) {
                                 for (int i = 0; i < r.Columns(); ++i) got += r.Text(i) + ",";
                                 return Ok();
                             }));
    // The two 1s are those comparisons being true. An empty excluido becomes N.
    EXPECT_EQ(got, "real,0.0,0.0,0,0,0,1,1,N,");
}

TEST(Schema, NotADatabaseFailsWithPrefixes) {
    testing::TempDir dir;
    std::string path = dir.File("texto.sqlite");
    // Plain text well past the 100 bytes of an SQLite header, so there is a full header to refuse.
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("isto não é um banco de dados, apenas texto simples repetido. ", f);
    for (int i = 0; i < 200; ++i) std::fputs("texto texto texto ", f);
    std::fclose(f);
    auto db = InitDB(path);
    ASSERT_FALSE(db);
    // rfind from position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the message open.
    EXPECT_EQ(db.error().message.rfind("falha ao conectar ao banco de dados SQLite: ", 0), 0u) << db.error().message;
}

TEST(InitialData, NewDatabaseHoldsExactlyTheSeed) {
    testing::TempDir dir;
    ::unsetenv("ORLIX_ADMIN_PASSWORD");
    // The variable sets the password of the seeded administrator, so it is cleared before InitDB
    // runs; a value left in the environment would fail the password check below.
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db);
    auto& d = **db;
    std::string users, boxes, lines, entries, hash;
    (void)d.Query("SELECT nome, usuario, perfil, ativo, senha FROM usuarios", {}, [&](const Row& r) {
        users += r.Text(0) + "|" + r.Text(1) + "|" + r.Text(2) + "|" + r.Text(3) + ";";
        hash = r.Text(4);
        return Ok();
    });
    (void)d.Query("SELECT codigocontas, descricao, administrador IS NULL FROM contas ORDER BY 1", {}, [&](const Row& r) {
        boxes += r.Text(0) + "|" + r.Text(1) + "|" + r.Text(2) + ";";
        return Ok();
    });
    (void)d.Query("SELECT CodigoPlanoDeContas, Descricao, Mnemonico FROM planodecontas ORDER BY 1", {}, [&](const Row& r) {
        lines += r.Text(0) + "|" + r.Text(1) + "|" + r.Text(2) + ";";
        return Ok();
    });
    (void)d.Query("SELECT codigocontas, datamovimento, numerodocumento, historico, codigoplanodecontas, valorentrada, "
                  "valorsaida, confirmacao, conta, excluido, COALESCE(dataocorrencia,'') FROM fluxo ORDER BY codigofluxo",
                  {}, [&](const Row& r) {
                      for (int i = 0; i < r.Columns(); ++i) entries += r.Text(i) + "|";
                      entries += ";";
                      return Ok();
                  });
    EXPECT_EQ(users, "Administrador|admin|admin|1;");
    // The last field is administrador IS NULL, so 1 means no value was stored.
    EXPECT_EQ(boxes, "5858|Caixa Principal|1;5859|Caixa Secundário|1;");
    EXPECT_EQ(lines, "1|Receitas|REC;2|Despesas|DES;3|Consórcios|PB;");
    // datamovimento is read directly and comes out as RFC3339, while dataocorrencia goes through
    // COALESCE and keeps its stored text.
    EXPECT_EQ(entries,
              "5858|2027-01-10T00:00:00Z|DEBITO|CONSORCIO 70/87|3|0.0|125691.91|1|PB|N|2026-07-13 00:00:00|;"
              "5858|2027-01-18T00:00:00Z|DEBITO|SEGURO VIDA TITULAR|3|0.0|291.27|1|JR|N|2026-07-13 00:00:00|;"
              "5858|2027-02-02T00:00:00Z|DEBITO|CONSORCIO 71/87|3|0.0|125400.64|1|PB|N|2026-07-13 00:00:00|;");
    // The bcrypt marker 2b and cost 10 are pinned. The salt makes the rest differ between hashes,
    // so the password itself is tested through CheckPassword.
    EXPECT_EQ(hash.substr(0, 7), "$2b$10$");
    EXPECT_TRUE(CheckPassword(hash, "vokra582"));
    EXPECT_FALSE(CheckPassword(hash, "vokra583"));
}

TEST(InitialData, AdministratorReseededAndSamplesOnlyWithoutBoxes) {
    testing::TempDir dir;
    std::string path = dir.File("orlix.sqlite");
    ::setenv("ORLIX_ADMIN_PASSWORD", "outra-senha", 1);
    {
        auto db = InitDB(path);
        ASSERT_TRUE(db);
        // Leaves no administrator and frees the user name admin, so the next start has to insert a
        // new one and can do so under that name.
        ASSERT_TRUE((*db)->Exec("UPDATE usuarios SET perfil = 'usuario', usuario = 'antigo'"));
        // Only the entries go; the cash boxes stay, and their presence is what holds the sample
        // entries back.
        ASSERT_TRUE((*db)->Exec("DELETE FROM fluxo"));
        (*db)->Close();
    }
    // The variable is still set during this start, so the new administrator gets its value. It can
    // be unset afterwards, as the hash is already stored.
    auto db = InitDB(path);
    ::unsetenv("ORLIX_ADMIN_PASSWORD");
    ASSERT_TRUE(db);
    EXPECT_EQ(*(*db)->QueryInt("SELECT COUNT(*) FROM usuarios WHERE perfil = 'admin' AND usuario = 'admin'"), 1);
    EXPECT_EQ(*(*db)->QueryInt("SELECT COUNT(*) FROM fluxo"), 0) << "cash boxes exist: no sample entries";
    std::string hash;
    (void)(*db)->Query("SELECT senha FROM usuarios WHERE usuario = 'admin'", {}, [&](const Row& r) {
        hash = r.Text(0);
        return Ok();
    });
    EXPECT_TRUE(CheckPassword(hash, "outra-senha"));
}

TEST(Pool, TwoThreadsWritingAtOnceBothSucceed) {
    testing::TempDir dir;
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db);
    Holder holder(*db);
    std::atomic<int> failures{0};
    auto writer = [&](int base) {
        for (int i = 0; i < 200; ++i) {
            auto lease = holder.Use();
            // Each transaction inserts a row and then updates codigofluxo 1, so both threads want
            // SQLite's single write lock again and again. One has to wait for the other and not
            // fail as busy.
            auto st = lease->Transaction([&](Connection& c) -> Status {
                TRY(c.Exec("INSERT INTO fluxo (historico, valorentrada) VALUES (?, ?)",
                           {std::string("t") + std::to_string(base), double(i)}));
                return c.Exec("UPDATE fluxo SET valorsaida = valorsaida + 1 WHERE codigofluxo = 1");
            });
            if (!st) ++failures;
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Two threads with 200 rounds each make 400 rows, none lost to a failed transaction.
    EXPECT_EQ(*(*db)->QueryInt("SELECT COUNT(*) FROM fluxo WHERE historico IN ('t1','t2')"), 400);
}

TEST(Holder, ExclusiveHolderGetsInUnderSteadyReaders) {
    testing::TempDir dir;
    auto db = InitDB(dir.File("orlix.sqlite"));
    ASSERT_TRUE(db);
    Holder holder(*db);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    // Four overlapping readers leave hardly a moment with no lease out, so an exclusive request
    // that just waited for such a gap might not get in.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                auto lease = holder.Use();
                // If this second lease queued behind a waiting LockExclusive, the thread would
                // keep its first lease while it waited, and neither side could go on.
                auto nested = holder.Use();  // re-entrant on the same thread
                // Counts successful reads only. The main thread waits on this figure, so readers
                // that kept failing after the swap would leave it waiting.
                if (lease->QueryInt("SELECT COUNT(*) FROM fluxo")) ++reads;
            }
        });
    while (reads < 50) std::this_thread::yield();
    {
        auto ex = holder.LockExclusive();
        // The new database is opened first, then the old one is closed and replaced, all under the
        // exclusive lock so that no reader meets a closed handle.
        auto replacement = InitDB(dir.File("outro.sqlite"));
        ASSERT_TRUE(replacement);
        ex.db().Close();
        ex.Replace(*replacement);
        auto inside = holder.Use();  // the exclusive thread may still use the handle
        EXPECT_TRUE(inside->QueryInt("SELECT 1"));
    }
    // Taken after the exclusive block has ended: 50 more reads show that the readers got back in
    // and that queries on the new handle succeed.
    int before = reads;
    while (reads < before + 50) std::this_thread::yield();
    stop = true;
    for (auto& t : readers) t.join();
    auto lease = holder.Use();
    EXPECT_EQ(lease->Path(), dir.File("outro.sqlite"));
}

}  // namespace
}  // namespace orlix::db
