#include "internal/db/search_index.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>

#include <fmt/format.h>

#include "internal/core/log.h"
#include "internal/db/search_text.h"

namespace orlix::db {
namespace {

// Whether the file opened last has its index: a file that cannot take one
// (read-only, say) still opens, and its searches scan.
std::atomic<bool> gIndexReady{false};

// Below this many entries the build takes well under a second and says nothing.
constexpr int64_t kQuietBuildRows = 200000;

// One index table per searched column of fluxo.
struct IndexedColumn {
    std::string_view name;    // "historico" / "documento", the index's own name
    std::string_view column;  // the column of fluxo
};
constexpr IndexedColumn kIndexed[] = {{"historico", "historico"}, {"documento", "numerodocumento"}};

std::string TableOf(std::string_view name) { return fmt::format("{}_{}", kSearchIndexTable, name); }

// Contentless, without positions or sizes: the index only has to say which
// entries hold every trigram of a text (the exact test does the rest), and
// so it costs a fraction of the ledger's size. The texts are folded before
// they reach it, so the tokenizer must not fold again: its folding is not ours.
std::string CreateTableSql(const IndexedColumn& ix) {
    return fmt::format(
        "CREATE VIRTUAL TABLE {} USING fts5(texto, tokenize = 'trigram case_sensitive 1', "
        "content = '', detail = none, columnsize = 0)",
        TableOf(ix.name));
}

// Adds (or, for a contentless table, takes out: it must be told the very
// text it was given) the folded text of `row` ("new" or "old" in a trigger,
// "fluxo" for a build) to one index.
std::string WriteSql(const IndexedColumn& ix, bool remove, std::string_view row, std::string_view from) {
    const std::string table = TableOf(ix.name), r(row);
    std::string folded =
        FoldSelect({{"c", r + ".codigofluxo", false}, {"t", r + "." + std::string(ix.column), true}}, from);
    if (!remove) return fmt::format("INSERT INTO {}(rowid, texto) {};", table, folded);
    return fmt::format("INSERT INTO {0}({0}, rowid, texto) SELECT 'delete', c, t FROM ({1});", table, folded);
}

std::string ForEachIndex(bool remove, std::string_view row, std::string_view from) {
    std::string sql;
    for (const auto& ix : kIndexed) sql += WriteSql(ix, remove, row, from) + " ";
    return sql;
}

struct Trigger {
    std::string name;
    std::string sql;
};

std::array<Trigger, 5> Triggers() {
    const std::string t(kSearchIndexTable);
    auto trigger = [&](std::string suffix, std::string_view when, const std::string& body) {
        std::string name = t + "_" + suffix;
        return Trigger{name, fmt::format("CREATE TRIGGER {} {} ON fluxo BEGIN {}END", name, when, body)};
    };
    const std::string columns = "codigofluxo, historico, numerodocumento";
    return {{
        // An INSERT OR REPLACE removes the row it replaces without running
        // the delete trigger: its text leaves the index here. Before the
        // insert an unnamed code reads as -1, so that code is left alone: at
        // worst an entry coded -1 keeps an old text as a mere candidate.
        trigger(
            "bi", "BEFORE INSERT",
            ForEachIndex(true, "fluxo", "FROM fluxo WHERE codigofluxo = new.codigofluxo AND new.codigofluxo <> -1")),
        trigger("ai", "AFTER INSERT", ForEachIndex(false, "new", "")),
        // Also the row an UPDATE OR REPLACE of the code would overwrite.
        trigger("bu", "BEFORE UPDATE OF " + columns,
                ForEachIndex(true, "fluxo", "FROM fluxo WHERE codigofluxo IN (old.codigofluxo, new.codigofluxo)")),
        trigger("au", "AFTER UPDATE OF " + columns, ForEachIndex(false, "new", "")),
        trigger("ad", "AFTER DELETE", ForEachIndex(true, "old", "")),
    }};
}

// True when the tables exist and each trigger is exactly the one this build
// writes (a changed fold changes the trigger text, and the index is rebuilt).
Expected<bool> IsCurrent(Connection& conn) {
    int found = 0;
    bool same = true;
    const auto triggers = Triggers();
    TRY(conn.Query("SELECT name, type, sql FROM sqlite_master WHERE name LIKE 'fluxo\\_busca\\_%' ESCAPE '\\'", {},
                   [&](const Row& r) -> Status {
                       const std::string name = r.Text(0);
                       for (const auto& ix : kIndexed) found += name == TableOf(ix.name);
                       for (const auto& t : triggers) {
                           if (t.name != name) continue;
                           ++found;
                           same = same && r.Text(2) == t.sql;
                       }
                       return Ok();
                   }));
    return same && found == static_cast<int>(triggers.size() + std::size(kIndexed));
}

constexpr int64_t kDefaultPendingBytes = 1 << 20;
constexpr int64_t kBuildPendingBytes = 16 << 20;

Status SetPendingLimit(Connection& conn, const std::string& table, int64_t bytes) {
    return conn.Exec(fmt::format("INSERT INTO {0}({0}, rank) VALUES ('hashsize', ?)", table), {bytes});
}

Status Build(Connection& conn) {
    for (const auto& t : Triggers()) TRY(conn.Exec("DROP TRIGGER IF EXISTS " + t.name));
    for (const auto& ix : kIndexed) {
        TRY(conn.Exec("DROP TABLE IF EXISTS " + TableOf(ix.name)));
        TRY(conn.Exec(CreateTableSql(ix)));
        // The index keeps the terms of unwritten rows in memory and writes
        // them out as a segment each time they fill this much; segments are
        // then merged. The default (1 MiB) makes a large ledger's build write
        // and merge many small segments; 16 MiB takes about a quarter off it.
        // Set back afterwards: a single entry's change never needs it.
        TRY(SetPendingLimit(conn, TableOf(ix.name), kBuildPendingBytes));
        // fold() is the C twin of the triggers' SQL fold (a test holds them
        // equal) and builds a large ledger's index several times faster.
        TRY(conn.Exec(fmt::format("INSERT INTO {}(rowid, texto) SELECT codigofluxo, fold({}) FROM fluxo",
                                  TableOf(ix.name), ix.column)));
        TRY(SetPendingLimit(conn, TableOf(ix.name), kDefaultPendingBytes));
    }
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
    gIndexReady = false;
    auto current = TRY_WRAP("índice de busca", IsCurrent(conn));
    if (current) {
        gIndexReady = true;
        return Ok();
    }
    auto rows = conn.QueryInt("SELECT COUNT(*) FROM fluxo");
    const bool loud = rows && *rows >= kQuietBuildRows;
    if (loud) PrintLine(fmt::format("🔎 Preparando a busca de textos de {} lançamentos…", *rows));
    const auto start = std::chrono::steady_clock::now();
    TRY_WRAP("erro ao criar o índice de busca", BuildLocked(conn));
    if (loud) {
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        PrintLine(fmt::format("🔎 Busca de textos pronta ({:.1f} s).", took.count()));
    }
    gIndexReady = true;
    return Ok();
}

Status RebuildSearchIndex(Connection& conn) { return Build(conn); }

bool IsSearchIndexTrigger(std::string_view name) {
    for (const auto& t : Triggers())
        if (t.name == name) return true;
    return false;
}

bool IsSearchIndexTable(std::string_view table) { return table.starts_with(std::string(kSearchIndexTable) + "_"); }

std::string IndexQuery(std::string_view folded) {
    // A trigram query needs three characters. A stray continuation byte
    // stored after a text's last character would be read as part of it, so a
    // final character beyond ASCII is left to the exact test.
    std::vector<size_t> starts;  // where each character begins
    size_t i = 0, asciiChars = 0, asciiEnd = 0;
    while (i < folded.size()) {
        starts.push_back(i);
        const bool ascii = static_cast<unsigned char>(folded[i]) < 0x80;
        if (folded[i] == '\0' || !NextChar(folded, i)) return {};
        if (ascii) {
            asciiChars = starts.size();
            asciiEnd = i;
        }
    }
    starts.resize(asciiChars);
    starts.push_back(asciiEnd);
    // Every trigram of the text, each a quoted term: the entries holding all
    // of them are a superset of those containing the text.
    std::vector<std::string> terms;
    for (size_t c = 0; c + 3 < starts.size(); ++c) {
        std::string term = "\"";
        for (char ch : folded.substr(starts[c], starts[c + 3] - starts[c]))
            term += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        term += "\"";
        if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(std::move(term));
    }
    std::string query;
    for (const auto& term : terms) query += (query.empty() ? "" : " AND ") + term;
    return query;
}

IndexedTextCondition IndexedContainsText(std::string_view codeColumn, std::string_view column,
                                         std::string_view indexName, std::string_view text, bool negate) {
    auto scan = ContainsText(column, text, negate);
    std::string query = gIndexReady ? IndexQuery(FoldText(text)) : std::string();
    if (query.empty()) return {std::move(scan.sql), {std::move(scan.arg)}};
    // The index narrows the rows; the exact test on them decides.
    const std::string table = TableOf(indexName);
    const std::string candidates = fmt::format("SELECT rowid FROM {} WHERE {} MATCH ?", table, table);
    if (negate) {
        // Spelled as "not a candidate, or not containing it" rather than
        // NOT of the positive test: SQLite tests each entry against the
        // candidates about twice as fast in this form.
        return {fmt::format("({} NOT IN ({}) OR {})", codeColumn, candidates, scan.sql),
                {std::move(query), std::move(scan.arg)}};
    }
    auto exact = ContainsText(column, text, false);
    return {fmt::format("({} IN ({}) AND {})", codeColumn, candidates, exact.sql),
            {std::move(query), std::move(exact.arg)}};
}

}  // namespace orlix::db
