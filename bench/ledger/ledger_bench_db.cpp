/*
 * Supplies a SQLite ledger file of a requested size and returns its path. A path from the
 * environment wins; otherwise a file in the temporary folder, named after the entry count, is
 * reused if it holds enough rows. Failing that, the file is deleted, given its schema by InitDB,
 * and filled through a separate connection in a single transaction. A generation error ends the
 * process, and because the entries are committed together, an interrupted fill leaves too few rows
 * to be reused.
 */
#include "bench/ledger/ledger_bench_db.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "internal/db/init.h"

namespace orlix::bench {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "ledger bench: %s\n", what.c_str());
    std::exit(1);
}

// The failing SQL is put in the message, and a missing SQLite error text is replaced by an empty
// one.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) Fail(std::string(sql) + ": " + (err ? err : ""));
}

const char* const kWords[] = {"ALUGUEL", "ENERGIA", "AGUA",    "SALARIO", "FORNECEDOR", "VENDA",  "SERVICO",
                              "IMPOSTO", "TARIFA",  "SEGURO",  "CONSORCIO", "INTERNET", "CLIENTE", "FRETE"};

// Boxes 1..10 (9 and 10 reserved), chart lines 1..30, entries spread over
// five years in random order of code, about 2% deleted.
void Fill(const std::string& path, int64_t n) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("open " + path);
    Exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; BEGIN");
    // Clears rows already present after InitDB, so that the fixed codes inserted below cannot
    // collide with them.
    Exec(db, "DELETE FROM fluxo; DELETE FROM contas; DELETE FROM planodecontas");
    for (int i = 1; i <= 10; ++i) {
        std::string sql = "INSERT INTO contas (codigocontas, descricao, administrador) VALUES (" + std::to_string(i) +
                          ", 'Caixa " + std::to_string(i) + "', " + (i >= 9 ? "1" : "0") + ")";
        Exec(db, sql.c_str());
    }
    for (int i = 1; i <= 30; ++i) {
        std::string sql = "INSERT INTO planodecontas (CodigoPlanoDeContas, Descricao, Mnemonico, Tipo, CorFundo) "
                          "VALUES (" + std::to_string(i) + ", 'Plano " + std::to_string(i) + "', 'P" +
                          std::to_string(i) + "', 'D', '#ffffff')";
        Exec(db, sql.c_str());
    }
    sqlite3_stmt* st = nullptr;
    const char* insert =
        "INSERT INTO fluxo (codigofluxo, codigocontas, datamovimento, numerodocumento, historico, "
        "codigoplanodecontas, valorentrada, valorsaida, dataocorrencia, datacadastro, confirmacao, observacao, "
        "usuario, dataatualizacao, datainclusao, excluido, conta) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 'admin', ?, ?, ?, '')";
    if (sqlite3_prepare_v2(db, insert, -1, &st, nullptr) != SQLITE_OK) Fail(sqlite3_errmsg(db));
    // The fixed seed makes the data repeatable with the same standard library. All the
    // distributions share this generator, so adding or moving a draw changes every value after it.
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> day(0, 5 * 365 - 1), box(1, 10), line(1, 30), word(0, 13), pct(0, 99);
    std::uniform_real_distribution<double> value(1, 5000);
    for (int64_t i = 1; i <= n; ++i) {
        int d = day(rng);
        // Month and day are both taken from the day of the year, and the day stays within 1 to 28,
        // so the date is valid in any month. For d = 400 the year is 2021 and the remainder 35,
        // giving month 2 and day 8; the largest d, 1824, gives 2024-12-01.
        int y = 2020 + d / 365, m = 1 + (d % 365) / 31 % 12, dd = 1 + (d % 365) % 28;
        char date[32], doc[16], hist[64];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", y, m, dd);
        std::snprintf(doc, sizeof doc, "NF%06lld", static_cast<long long>(i % 1000000));
        std::snprintf(hist, sizeof hist, "%s %s %lld", kWords[word(rng)], kWords[word(rng)],
                      static_cast<long long>(i % 997));
        bool entrada = pct(rng) < 40;
        // Cuts the amount down to whole cents: 1234.5678 becomes 123456 and then 1234.56.
        double v = static_cast<int64_t>(value(rng) * 100) / 100.0;
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_int(st, 2, box(rng));
        sqlite3_bind_text(st, 3, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, doc, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, hist, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, line(rng));
        // An entry has either an incoming or an outgoing amount, with zero in the other column;
        // about 40% are incoming.
        sqlite3_bind_double(st, 7, entrada ? v : 0);
        sqlite3_bind_double(st, 8, entrada ? 0 : v);
        sqlite3_bind_text(st, 9, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 10, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 11, pct(rng) < 70 ? 1 : 0);
        sqlite3_bind_text(st, 12, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 13, date, -1, SQLITE_TRANSIENT);
        // The flag is a string literal that outlives the statement, so SQLite may keep the
        // pointer; the buffers bound above are local to one iteration and have to be copied.
        sqlite3_bind_text(st, 14, pct(rng) < 2 ? "1" : "N", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
        // Makes the statement ready for the next row. Old bindings survive a reset, but all 14 are
        // set again each time.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // COMMIT has to come first, since a checkpoint cannot run inside the transaction. ANALYZE
    // stores the statistics used by the query planner, and the checkpoint moves the log into the
    // main file and empties it.
    Exec(db, "COMMIT; ANALYZE; PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

// Returns -1 if the file cannot be opened or has no fluxo table, which the caller sees as too few
// entries. Opening read-only keeps the probe from creating a file.
int64_t CountEntries(const std::string& path) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM fluxo", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

}  // namespace

std::string LedgerDatabase(int64_t n) {
    // A file named by the environment is returned as it is: n is not compared with its contents
    // and no schema step runs.
    if (const char* given = std::getenv("ORLIX_BENCH_DB"); given && *given) return given;
    std::string path = (std::filesystem::temp_directory_path() / ("orlix-ledger-bench-" + std::to_string(n) + ".sqlite")).string();
    // More entries than requested are accepted.
    if (std::filesystem::exists(path) && CountEntries(path) >= n) return path;
    std::filesystem::remove(path);
    std::fprintf(stderr, "ledger bench: generating %lld entries in %s\n", static_cast<long long>(n), path.c_str());
    auto db = db::InitDB(path);  // the program's own schema and indexes
    if (!db) Fail(db.error().message);
    (*db)->Close();
    // Fill opens its own connection, so the one from InitDB is closed before the long write
    // transaction begins.
    Fill(path, n);
    return path;
}

}  // namespace orlix::bench
