#include "internal/db/fluxo_summary.h"

#include <chrono>
#include <unordered_map>
#include <utility>
#include <vector>
#include <fmt/format.h>

#include "internal/core/ledger_rules.h"
#include "internal/core/log.h"

namespace orlix::db {
namespace {

// Raised whenever a key expression or the layout changes: a file with another
// number has its summary rebuilt when opened.
constexpr int64_t kSummaryVersion = 4;

constexpr std::string_view kTriggers[] = {"fluxo_resumo_inclui", "fluxo_resumo_altera", "fluxo_resumo_exclui"};

// Declared as in fluxo, so the codes keep the same affinity and compare with
// the filters' arguments exactly as the ledger's columns do.
constexpr std::string_view kCreateTable = R"(CREATE TABLE fluxo_resumo (
    mes TEXT,
    codigocontas INTEGER,
    codigoplanodecontas INTEGER,
    confirmado INTEGER NOT NULL,
    situacao INTEGER NOT NULL,
    quantidade INTEGER NOT NULL,
    entradas INTEGER NOT NULL,
    saidas INTEGER NOT NULL,
    positivas_qtd INTEGER NOT NULL,
    positivas INTEGER NOT NULL,
    entradas_positivas_qtd INTEGER NOT NULL,
    entradas_positivas INTEGER NOT NULL
))";

// The same per day and box, without the chart line: a year of days stays a
// few thousand rows, where by line it would be nearly one row per entry.
constexpr std::string_view kCreateDayTable = R"(CREATE TABLE fluxo_resumo_dia (
    dia TEXT NOT NULL,
    codigocontas INTEGER,
    situacao INTEGER NOT NULL,
    quantidade INTEGER NOT NULL,
    entradas INTEGER NOT NULL,
    saidas INTEGER NOT NULL
))";

std::string Col(std::string_view t, std::string_view name) { return std::string(t) + std::string(name); }

std::string Confirmed(std::string_view t) {
    const std::string c = Col(t, "confirmacao");
    return "(CASE WHEN " + c + " = 1 THEN 1 WHEN " + c + " = 0 OR " + c + " IS NULL THEN 0 ELSE 2 END)";
}

std::string State(std::string_view t) {
    return "(CASE WHEN " + core::DeletedCondition(t) + " THEN 1 WHEN " + core::LiveCondition(t) + " THEN 0 ELSE 2 END)";
}

// Whole cents of one amount as the ledger's sums take it (NULL adds nothing).
std::string RowCents(std::string_view t, std::string_view column) {
    return "COALESCE(ROUND(" + Col(t, column) + " * 100), 0)";
}

// Entries with a positive amount in `column`, and those amounts: the ABC
// curve counts only positive exits, the dashboard's top lists positive
// entries and exits.
std::string Positive(std::string_view t, std::string_view column) {
    return "(CASE WHEN " + Col(t, column) + " > 0 THEN 1 ELSE 0 END)";
}
std::string PositiveCents(std::string_view t, std::string_view column) {
    return "(CASE WHEN " + Col(t, column) + " > 0 THEN " + RowCents(t, column) + " ELSE 0 END)";
}
std::string PositiveExit(std::string_view t) { return Positive(t, "valorsaida"); }
std::string PositiveExitCents(std::string_view t) { return PositiveCents(t, "valorsaida"); }
std::string PositiveEntry(std::string_view t) { return Positive(t, "valorentrada"); }
std::string PositiveEntryCents(std::string_view t) { return PositiveCents(t, "valorentrada"); }

// The summary row of the entry named by `t` ("NEW." or "OLD.").
std::string KeyMatch(std::string_view t) {
    return "mes IS " + SummaryMonth(Col(t, "datamovimento")) + " AND codigocontas IS " + Col(t, "codigocontas") +
           " AND codigoplanodecontas IS " + Col(t, "codigoplanodecontas") + " AND confirmado = " + Confirmed(t) +
           " AND situacao = " + State(t);
}

// "column = column + value, ..." (or minus) for the summed columns of a row.
std::string Shift(const std::vector<std::pair<std::string_view, std::string>>& columns, char sign) {
    std::string out;
    for (const auto& [name, value] : columns)
        out += (out.empty() ? "" : ", ") + std::string(name) + " = " + std::string(name) + " " + sign + " " + value;
    return out;
}

std::vector<std::pair<std::string_view, std::string>> MonthFigures(std::string_view t) {
    return {{"quantidade", "1"},
            {"entradas", RowCents(t, "valorentrada")},
            {"saidas", RowCents(t, "valorsaida")},
            {"positivas_qtd", PositiveExit(t)},
            {"positivas", PositiveExitCents(t)},
            {"entradas_positivas_qtd", PositiveEntry(t)},
            {"entradas_positivas", PositiveEntryCents(t)}};
}

std::string AddRow(std::string_view t) {
    return "INSERT INTO fluxo_resumo (mes, codigocontas, codigoplanodecontas, confirmado, situacao, quantidade, "
           "entradas, saidas, positivas_qtd, positivas, entradas_positivas_qtd, entradas_positivas) SELECT " +
           SummaryMonth(Col(t, "datamovimento")) + ", " + Col(t, "codigocontas") + ", " +
           Col(t, "codigoplanodecontas") + ", " + Confirmed(t) + ", " + State(t) +
           ", 0, 0, 0, 0, 0, 0, 0 WHERE NOT EXISTS (SELECT 1 FROM fluxo_resumo WHERE " + KeyMatch(t) +
           ");\n"
           "UPDATE fluxo_resumo SET " +
           Shift(MonthFigures(t), '+') + " WHERE " + KeyMatch(t) + ";\n";
}

std::string RemoveRow(std::string_view t) {
    return "UPDATE fluxo_resumo SET " + Shift(MonthFigures(t), '-') + " WHERE " + KeyMatch(t) +
           ";\nDELETE FROM fluxo_resumo WHERE quantidade = 0 AND " + KeyMatch(t) + ";\n";
}

// The day summary's row of the entry named by `t`; an entry without a
// calendar day has none (its key is NULL and matches no row).
std::string DayKeyMatch(std::string_view t) {
    return "dia = " + SummaryDay(Col(t, "datamovimento")) + " AND codigocontas IS " + Col(t, "codigocontas") +
           " AND situacao = " + State(t);
}

std::vector<std::pair<std::string_view, std::string>> DayFigures(std::string_view t) {
    return {{"quantidade", "1"}, {"entradas", RowCents(t, "valorentrada")}, {"saidas", RowCents(t, "valorsaida")}};
}

std::string AddDayRow(std::string_view t) {
    return "INSERT INTO fluxo_resumo_dia (dia, codigocontas, situacao, quantidade, entradas, saidas) SELECT " +
           SummaryDay(Col(t, "datamovimento")) + ", " + Col(t, "codigocontas") + ", " + State(t) + ", 0, 0, 0 WHERE " +
           HasSummaryDay(Col(t, "datamovimento")) + " AND NOT EXISTS (SELECT 1 FROM fluxo_resumo_dia WHERE " +
           DayKeyMatch(t) + ");\nUPDATE fluxo_resumo_dia SET " + Shift(DayFigures(t), '+') + " WHERE " +
           DayKeyMatch(t) + ";\n";
}

std::string RemoveDayRow(std::string_view t) {
    return "UPDATE fluxo_resumo_dia SET " + Shift(DayFigures(t), '-') + " WHERE " + DayKeyMatch(t) +
           ";\nDELETE FROM fluxo_resumo_dia WHERE quantidade = 0 AND " + DayKeyMatch(t) + ";\n";
}

// Edits that touch none of the summed columns (history, notes, user) leave
// the summary alone.
std::string TriggersSql() {
    return "CREATE TRIGGER fluxo_resumo_inclui AFTER INSERT ON fluxo BEGIN\n" + AddRow("NEW.") + AddDayRow("NEW.") +
           "END;\n"
           "CREATE TRIGGER fluxo_resumo_altera AFTER UPDATE OF datamovimento, codigocontas, codigoplanodecontas, "
           "confirmacao, excluido, valorentrada, valorsaida ON fluxo BEGIN\n" +
           RemoveRow("OLD.") + AddRow("NEW.") + RemoveDayRow("OLD.") + AddDayRow("NEW.") +
           "END;\n"
           "CREATE TRIGGER fluxo_resumo_exclui AFTER DELETE ON fluxo BEGIN\n" +
           RemoveRow("OLD.") + RemoveDayRow("OLD.") + "END;\n";
}

// The summary counted afresh from the ledger, in the table's column order.
std::string FreshSummarySql() {
    return "SELECT " + SummaryMonth("datamovimento") + " AS m, codigocontas, codigoplanodecontas, " + Confirmed("") +
           " AS c, " + State("") +
           " AS s, COUNT(*), CAST(TOTAL(ROUND(valorentrada * 100)) AS INTEGER), "
           "CAST(TOTAL(ROUND(valorsaida * 100)) AS INTEGER), SUM(" +
           PositiveExit("") + "), CAST(TOTAL(" + PositiveExitCents("") + ") AS INTEGER), SUM(" + PositiveEntry("") +
           "), CAST(TOTAL(" + PositiveEntryCents("") +
           ") AS INTEGER) FROM fluxo GROUP BY m, codigocontas, "
           "codigoplanodecontas, c, s";
}

std::string FreshDaySummarySql() {
    return "SELECT " + SummaryDay("datamovimento") + " AS d, codigocontas, " + State("") +
           " AS s, COUNT(*), CAST(TOTAL(ROUND(valorentrada * 100)) AS INTEGER), "
           "CAST(TOTAL(ROUND(valorsaida * 100)) AS INTEGER) FROM fluxo WHERE " +
           HasSummaryDay("datamovimento") + " GROUP BY d, codigocontas, s";
}

}  // namespace

Expected<bool> SummariesCurrent(Connection& conn) {
    std::string sql = "SELECT (SELECT versao FROM fluxo_resumo_versao) = " + std::to_string(kSummaryVersion) +
                      " AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'fluxo' "
                      "AND name IN (";
    for (size_t i = 0; i < std::size(kTriggers); ++i) sql += (i ? ", '" : "'") + std::string(kTriggers[i]) + "'";
    sql += ")) = " + std::to_string(std::size(kTriggers)) +
           " AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('fluxo_resumo', "
           "'fluxo_resumo_dia')) = 2"
           " AND (SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '" +
           std::string(kDaylessIndex) + "') = 1";
    auto v = conn.QueryInt(sql);
    if (!v) return false;  // the version table itself is missing
    return *v == 1;
}

namespace {

// The statement that makes a partial index of the entries a summary leaves
// to the ledger, and the script that makes it only when the file lacks it
// in this form: an index already there (a bulk load has just built it) is
// not built twice.
std::string LeftToLedgerIndex(std::string_view name, const std::string& kept) {
    return "CREATE INDEX " + std::string(name) + " ON fluxo(codigofluxo) WHERE NOT " + kept;
}

Expected<std::string> EnsureIndexScript(Connection& conn, std::string_view name, const std::string& create) {
    std::string stored;
    TRY(conn.Query("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?", {std::string(name)},
                   [&](const Row& r) -> Status {
                       stored = r.Text(0);
                       return Ok();
                   }));
    if (stored == create) return std::string();
    return "DROP INDEX IF EXISTS " + std::string(name) + ";\n" + create + ";\n";
}

// One key column as stored: the summary keeps the entry's value itself, so
// its type and text are kept apart (1 and '1' are different keys).
Arg KeyValue(const Row& r, int i) {
    const Cell c = r.Value(i);
    switch (c.type) {
        case Cell::Type::Integer: return c.integer;
        case Cell::Type::Real: return c.real;
        case Cell::Type::Text: return c.text;
        default: return nullptr;
    }
}

// A summary row's key values, and its sums. The groups are found by a key
// made of each value's type and stored bytes (Row::KeyInto).
struct Group {
    Args key;
    std::vector<int64_t> sums;
};
using Groups = std::unordered_map<std::string, Group>;

// The group of `key`; a new one takes its key values from `values()` (made
// only then: most rows fall in a group already there) and starts at zero.
template <typename MakeValues>
Group& GroupOf(Groups& groups, const std::string& key, MakeValues values, size_t figures) {
    auto [found, fresh] = groups.try_emplace(key);
    if (fresh) {
        found->second.key = values();
        found->second.sums.assign(figures, 0);
    }
    return found->second;
}

void AddFigures(Group& g, const Row& r, int first) {
    for (size_t i = 0; i < g.sums.size(); ++i) g.sums[i] += r.Int(first + static_cast<int>(i));
}

// The month and day keys of one stored movement date, worked out by the
// very SQL the triggers use, once per distinct stored value: a ledger holds
// a few thousand distinct dates for a million entries, and the calendar
// check costs more than all the rest of a row.
struct DateKeys {
    Arg month, day;
    std::string monthKey, dayKey;  // as Row::KeyInto writes them
};

class DateKeyCache {
public:
    explicit DateKeyCache(Statement keys) : keys_(std::move(keys)) {}

    static Expected<DateKeyCache> Prepare(Connection& conn) {
        return DateKeyCache(TRY(conn.Prepare("SELECT " + SummaryMonth("?1") + ", " + SummaryDay("?1"))));
    }

    // The keys of the date in column `i` of `r`.
    Expected<const DateKeys*> Of(const Row& r, int i) {
        stored_.clear();
        r.KeyInto(i, stored_);
        auto found = cache_.find(stored_);
        if (found != cache_.end()) return &found->second;
        // A blob binds as NULL (KeyValue), which is no date either.
        TRY(keys_.Bind({KeyValue(r, i)}));
        if (!TRY(keys_.Step())) return Error("a consulta das chaves de data não devolveu linha");
        const Row k = keys_.CurrentRow();
        DateKeys keys{KeyValue(k, 0), KeyValue(k, 1), {}, {}};
        k.KeyInto(0, keys.monthKey);
        k.KeyInto(1, keys.dayKey);
        TRY(keys_.Reset());
        // Dates stored with their times may all differ: the cache is emptied
        // now and then, so memory stays flat whatever the ledger holds.
        if (cache_.size() >= kMostKept) cache_.clear();
        return &cache_.emplace(stored_, std::move(keys)).first->second;
    }

private:
    static constexpr size_t kMostKept = 1 << 16;

    Statement keys_;
    std::string stored_;
    std::unordered_map<std::string, DateKeys> cache_;
};

// Both summaries counted in one read of the ledger, in its own order, and
// summed here: two grouped queries each sorted every entry by their keys.
// Each amount is taken per entry as whole cents exactly as the triggers take
// it; the sums are exact in int64. False when a key holds a value the
// summary cannot bind (a blob): the grouped queries then count instead.
Expected<bool> CountInOnePass(Connection& conn) {
    // The figures in the triggers' order; the day summary's are the first
    // three. The date is read as stored (+ keeps the value and its type but
    // drops the column's declared type, which would have it rewritten).
    std::string sql = "SELECT +datamovimento, codigocontas, codigoplanodecontas, " + Confirmed("") + ", " + State("") +
                      ", typeof(codigocontas) = 'blob' OR typeof(codigoplanodecontas) = 'blob'";
    for (const auto& [name, value] : MonthFigures("")) sql += ", " + value;
    sql += " FROM fluxo";
    constexpr int kFirstFigure = 6;
    const size_t monthFigures = MonthFigures("").size(), dayFigures = DayFigures("").size();
    DateKeyCache dates = TRY(DateKeyCache::Prepare(conn));
    Groups months, days;
    std::string key;
    bool blob = false;
    TRY(conn.Query(sql, {}, [&](const Row& r) -> Status {
        if (r.Int(5) == 1) {
            blob = true;
            return Ok();
        }
        const DateKeys& date = *TRY(dates.Of(r, 0));
        key = date.monthKey;
        for (int column = 1; column <= 4; ++column) r.KeyInto(column, key);
        AddFigures(GroupOf(
                       months, key,
                       [&] {
                           return Args{date.month, KeyValue(r, 1), KeyValue(r, 2), r.Int(3), r.Int(4)};
                       },
                       monthFigures),
                   r, kFirstFigure);
        if (std::holds_alternative<std::nullptr_t>(date.day)) return Ok();
        key = date.dayKey;
        r.KeyInto(1, key);
        r.KeyInto(4, key);
        AddFigures(GroupOf(
                       days, key,
                       [&] {
                           return Args{date.day, KeyValue(r, 1), r.Int(4)};
                       },
                       dayFigures),
                   r, kFirstFigure);
        return Ok();
    }));
    if (blob) return false;
    auto store = [&](const std::string& insert, const Groups& groups) -> Status {
        auto stmt = TRY(conn.Prepare(insert));
        for (const auto& [text, group] : groups) {
            Args args = group.key;
            for (int64_t sum : group.sums) args.emplace_back(sum);
            TRY(stmt.Bind(args));
            while (TRY(stmt.Step())) {
            }
            TRY(stmt.Reset());
        }
        return Ok();
    };
    TRY(store("INSERT INTO fluxo_resumo VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", months));
    TRY(store("INSERT INTO fluxo_resumo_dia VALUES (?, ?, ?, ?, ?, ?)", days));
    return true;
}

Status Rebuild(Connection& conn) {
    std::string script =
        "DROP TABLE IF EXISTS fluxo_resumo;\nDROP TABLE IF EXISTS fluxo_resumo_dia;\nDROP TABLE IF EXISTS "
        "fluxo_resumo_versao;\n";
    for (auto name : kTriggers) script += "DROP TRIGGER IF EXISTS " + std::string(name) + ";\n";
    script += std::string(kCreateTable) + ";\n" + std::string(kCreateDayTable) + ";\n";
    TRY(conn.ExecScript(script));
    if (!TRY(CountInOnePass(conn))) {
        TRY(conn.ExecScript("INSERT INTO fluxo_resumo " + FreshSummarySql() + ";\nINSERT INTO fluxo_resumo_dia " +
                            FreshDaySummarySql() + ";\n"));
    }
    // The triggers look a row up by its whole key.
    script =
        "CREATE INDEX idx_fluxo_resumo_chave ON fluxo_resumo(mes, codigocontas, codigoplanodecontas, confirmado, "
        "situacao);\n"
        "CREATE INDEX idx_fluxo_resumo_dia_chave ON fluxo_resumo_dia(dia, codigocontas, situacao);\n";
    // The entries without a day (and so those without a month) are read from
    // the ledger on every summed request; this index keeps finding them
    // cheap. Older layouts kept the monthless ones in an index of their own.
    script += "DROP INDEX IF EXISTS idx_fluxo_sem_mes;\n";
    script +=
        TRY(EnsureIndexScript(conn, kDaylessIndex, LeftToLedgerIndex(kDaylessIndex, HasSummaryDay("datamovimento"))));
    script += TriggersSql();
    script += "CREATE TABLE fluxo_resumo_versao (versao INTEGER NOT NULL);\n";
    script += "INSERT INTO fluxo_resumo_versao VALUES (" + std::to_string(kSummaryVersion) + ");\n";
    return conn.ExecScript(script);
}

}  // namespace

std::span<const std::string_view> SummaryTriggers() { return kTriggers; }

std::string SummaryMonth(std::string_view column) {
    return "(CASE WHEN " + HasSummaryMonth(column) + " THEN substr(" + std::string(column) + ", 1, 7) END)";
}

std::string SummaryDay(std::string_view column) {
    return "(CASE WHEN " + HasSummaryDay(column) + " THEN substr(" + std::string(column) + ", 1, 10) END)";
}

std::string HasSummaryDay(std::string_view column) {
    const std::string c(column);
    // As for the month: the key is the day strftime reads, so the dashboard's
    // days are the same from the summary as from the entries.
    return "(typeof(" + c + ") = 'text' AND " + c +
           " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' AND strftime('%Y-%m-%d', " + c + ") IS substr(" + c +
           ", 1, 10))";
}

std::string HasSummaryMonth(std::string_view column) {
    const std::string c(column);
    // The calendar check keeps the key equal to the month the reports group
    // by (strftime), which rolls over or refuses impossible dates.
    return "(typeof(" + c + ") = 'text' AND " + c + " GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-*' AND strftime('%Y-%m', " +
           c + ") IS substr(" + c + ", 1, 7))";
}

// A savepoint rather than BEGIN: the caller may already be inside its own
// transaction (a bulk load that ends by rebuilding).
Status RebuildSummaries(Connection& conn) {
    TRY_WRAP("erro ao reconstruir resumos", conn.Exec("SAVEPOINT resumo"));
    if (auto st = Rebuild(conn); !st) {
        (void)conn.Exec("ROLLBACK TO resumo");  // the rollback's own failure adds nothing to report
        (void)conn.Exec("RELEASE resumo");
        return Wrap("erro ao reconstruir resumos", st.error());
    }
    TRY_WRAP("erro ao reconstruir resumos", conn.Exec("RELEASE resumo"));
    return Ok();
}

// A ledger this large takes about a second per 300,000 entries to count:
// the user is told why the window is late.
constexpr int64_t kAnnouncedRows = 300000;

Status EnsureSummaries(Connection& conn) {
    if (TRY(SummariesCurrent(conn))) return Ok();
    const auto start = std::chrono::steady_clock::now();
    auto rows = conn.QueryInt("SELECT COALESCE(MAX(codigofluxo), 0) FROM fluxo");
    if (rows && *rows >= kAnnouncedRows) PrintLine("Preparando os resumos do fluxo de caixa...");
    TRY(RebuildSummaries(conn));
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (took > 1.0) PrintLine(fmt::format("Resumos do fluxo de caixa prontos em {:.1f} s", took));
    return Ok();
}

Expected<int64_t> SummaryMismatches(Connection& conn) {
    const std::string stored =
        "SELECT mes, codigocontas, codigoplanodecontas, confirmado, situacao, quantidade, entradas, saidas, "
        "positivas_qtd, positivas, entradas_positivas_qtd, entradas_positivas FROM fluxo_resumo";
    const std::string fresh = FreshSummarySql();
    const std::string storedDays =
        "SELECT dia, codigocontas, situacao, quantidade, entradas, saidas FROM fluxo_resumo_dia";
    const std::string freshDays = FreshDaySummarySql();
    auto differing = [](const std::string& a, const std::string& b) {
        return "(SELECT COUNT(*) FROM (" + a + " EXCEPT " + b + "))";
    };
    return conn.QueryInt("SELECT " + differing(fresh, stored) + " + " + differing(stored, fresh) + " + " +
                         differing(freshDays, storedDays) + " + " + differing(storedDays, freshDays));
}

}  // namespace orlix::db
