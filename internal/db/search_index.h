#pragma once
// The entries' history and document texts, folded as every search folds them
// (search_text.h), in FTS5 trigram tables keyed by the entry's code. A
// search reads it to pick the few entries that can contain the words and
// keeps the exact fold() LIKE test on those, so the answers stay exactly the
// scan's while a large ledger is not read row by row.
//
// Triggers on fluxo, in plain SQL, keep the table in step in the same
// transaction as whatever writes the entries (this program, an import, the
// sqlite3 tool). The original tables are never altered.
#include <string>
#include <string_view>
#include <vector>

#include "internal/db/connection.h"

namespace orlix::db {

inline constexpr std::string_view kSearchIndexTable = "fluxo_busca";

// Creates the tables and their triggers and fills them when the file lacks them
// or holds those of another fold (older files, restored backups, a repaired
// copy); otherwise reads only the schema. Prints a progress line when the
// ledger is large enough for the build to take a while.
Status EnsureSearchIndex(Connection& conn);

// One of the triggers on fluxo that keep the index.
bool IsSearchIndexTrigger(std::string_view name);

// Empties and fills the index again from fluxo, with its triggers, inside
// the caller's transaction (a bulk load that set the triggers aside).
Status RebuildSearchIndex(Connection& conn);

// The index tables and the tables SQLite keeps for them: derived data, never
// copied or counted as the user's.
bool IsSearchIndexTable(std::string_view table);

// "<column> contains text" (or does not, NULL counting as not containing),
// through the index "historico" or "documento" when the text allows,
// with its arguments in mark order. `codeColumn` is the entry code of the
// row being tested.
struct IndexedTextCondition {
    std::string sql;
    std::vector<std::string> args;
};
IndexedTextCondition IndexedContainsText(std::string_view codeColumn, std::string_view column,
                                         std::string_view indexName, std::string_view text, bool negate);

// The FTS5 query that finds every entry containing the folded text, or ""
// when the index cannot answer and the scan must (fewer than three letters,
// text that is not UTF-8).
std::string IndexQuery(std::string_view foldedText);

}  // namespace orlix::db
