#include "internal/db/search_index.h"

#include <array>
#include <chrono>

#include <fmt/format.h>

#include "internal/core/log.h"
#include "internal/db/search_text.h"

namespace orlix::db {
namespace {

// Below this many entries the build takes well under a second and says nothing.
constexpr int64_t kQuietBuildRows = 200000;

std::string CreateTableSql() {
    // The texts are folded before they reach the index, so the tokenizer must
    // not fold again: its own folding is not ours.
    return fmt::format("CREATE VIRTUAL TABLE {} USING fts5(historico, documento, tokenize = 'trigram case_sensitive 1')",
                       kSearchIndexTable);
}

// Fills the index from `row` ("new" in a trigger, "fluxo" for a build).
std::string InsertFoldedSql(std::string_view row, std::string_view from) {
    const std::string r(row);
    return fmt::format("INSERT INTO {}(rowid, historico, documento) {}", kSearchIndexTable,
                       FoldSelect({{"c", r + ".codigofluxo", false},
                                   {"h", r + ".historico", true},
                                   {"d", r + ".numerodocumento", true}},
                                  from));
}

std::string InsertNewSql() { return InsertFoldedSql("new", "") + ";"; }

struct Trigger {
    std::string name;
    std::string sql;
};

// An INSERT OR REPLACE on fluxo removes the row it replaces without running
// the delete trigger, so the insert clears the code's old text itself.
std::array<Trigger, 3> Triggers() {
    const std::string t(kSearchIndexTable);
    return {{
        {t + "_ai", fmt::format("CREATE TRIGGER {0}_ai AFTER INSERT ON fluxo BEGIN "
                                "DELETE FROM {0} WHERE rowid = new.codigofluxo; {1} END",
                                t, InsertNewSql())},
        {t + "_au", fmt::format("CREATE TRIGGER {0}_au AFTER UPDATE OF codigofluxo, historico, numerodocumento "
                                "ON fluxo BEGIN DELETE FROM {0} WHERE rowid IN (old.codigofluxo, new.codigofluxo); "
                                "{1} END",
                                t, InsertNewSql())},
        {t + "_ad", fmt::format("CREATE TRIGGER {0}_ad AFTER DELETE ON fluxo BEGIN "
                                "DELETE FROM {0} WHERE rowid = old.codigofluxo; END",
                                t)},
    }};
}

// True when the table exists and each trigger is exactly the one this build
// writes (a changed fold changes the trigger text, and the index is rebuilt).
Expected<bool> IsCurrent(Connection& conn) {
    int found = 0;
    bool same = true;
    const auto triggers = Triggers();
    TRY(conn.Query("SELECT name, sql FROM sqlite_master WHERE name = ? OR tbl_name = 'fluxo' AND type = 'trigger'",
                   {std::string(kSearchIndexTable)}, [&](const Row& r) -> Status {
                       std::string name = r.Text(0);
                       if (name == kSearchIndexTable) {
                           ++found;
                           return Ok();
                       }
                       for (const auto& t : triggers) {
                           if (t.name != name) continue;
                           ++found;
                           same = same && r.Text(1) == t.sql;
                       }
                       return Ok();
                   }));
    return same && found == static_cast<int>(triggers.size()) + 1;
}

Status Build(Connection& conn) {
    for (const auto& t : Triggers()) TRY(conn.Exec("DROP TRIGGER IF EXISTS " + t.name));
    TRY(conn.Exec(fmt::format("DROP TABLE IF EXISTS {}", kSearchIndexTable)));
    TRY(conn.Exec(CreateTableSql()));
    TRY(conn.Exec(InsertFoldedSql("fluxo", "FROM fluxo")));
    for (const auto& t : Triggers()) TRY(conn.Exec(t.sql));
    return Ok();
}

// Another process may open the same file at the same moment: the write lock
// is taken first and the check made again under it.
Status BuildLocked(Connection& conn) {
    TRY(conn.Exec("BEGIN IMMEDIATE"));
    auto current = IsCurrent(conn);
    Status st = !current ? Status(current.error()) : *current ? Ok() : Build(conn);
    if (!st) {
        (void)conn.Exec("ROLLBACK");  // the failure is what the caller reports
        return st;
    }
    return conn.Exec("COMMIT");
}

// Advances past one UTF-8 character; false when the bytes are not one.
bool NextChar(std::string_view s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size() || (len == 2 && c < 0xC2)) return false;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
    return true;
}

}  // namespace

Status EnsureSearchIndex(Connection& conn) {
    auto current = TRY_WRAP("índice de busca", IsCurrent(conn));
    if (current) return Ok();
    auto rows = conn.QueryInt("SELECT COUNT(*) FROM fluxo");
    const bool loud = rows && *rows >= kQuietBuildRows;
    if (loud) PrintLine(fmt::format("🔎 Preparando a busca de textos de {} lançamentos…", *rows));
    const auto start = std::chrono::steady_clock::now();
    TRY_WRAP("erro ao criar o índice de busca", BuildLocked(conn));
    if (loud) {
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        PrintLine(fmt::format("🔎 Busca de textos pronta ({:.1f} s).", took.count()));
    }
    return Ok();
}

bool IsSearchIndexTable(std::string_view table) {
    if (!table.starts_with(kSearchIndexTable)) return false;
    std::string_view rest = table.substr(kSearchIndexTable.size());
    return rest.empty() || rest == "_data" || rest == "_idx" || rest == "_content" || rest == "_docsize" ||
           rest == "_config";
}

std::string IndexPhrase(std::string_view folded) {
    // A trigram query needs three characters. A stray continuation byte
    // stored after a text's last character would be read as part of it, so a
    // final character beyond ASCII is left to the exact test.
    size_t i = 0, chars = 0, asciiEnd = 0, charsAtAsciiEnd = 0;
    while (i < folded.size()) {
        const bool ascii = static_cast<unsigned char>(folded[i]) < 0x80;
        if (folded[i] == '\0' || !NextChar(folded, i)) return {};
        ++chars;
        if (ascii) {
            asciiEnd = i;
            charsAtAsciiEnd = chars;
        }
    }
    if (charsAtAsciiEnd < 3) return {};
    std::string phrase = "\"";
    for (char c : folded.substr(0, asciiEnd)) phrase += c == '"' ? std::string("\"\"") : std::string(1, c);
    return phrase + "\"";
}

IndexedTextCondition IndexedContainsText(std::string_view codeColumn, std::string_view column,
                                         std::string_view indexColumn, std::string_view text, bool negate) {
    auto scan = ContainsText(column, text, negate);
    std::string phrase = IndexPhrase(FoldText(text));
    if (phrase.empty()) return {std::move(scan.sql), {std::move(scan.arg)}};
    // The index narrows the rows; the exact test on them decides.
    auto exact = ContainsText(column, text, false);
    std::string contains = fmt::format("({} IN (SELECT rowid FROM {} WHERE {} MATCH ?) AND {})", codeColumn,
                                       kSearchIndexTable, indexColumn, exact.sql);
    std::string sql = negate ? "NOT COALESCE(" + contains + ", 0)" : contains;
    return {std::move(sql), {std::move(phrase), std::move(exact.arg)}};
}

}  // namespace orlix::db
