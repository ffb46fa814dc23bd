#pragma once
// How the ledger, the reports and the programmes search history and document
// texts: blind to case and to the accents of Portuguese and Spanish
// ("ELÉTRICA", "eletrica" and "elétrica" find the same entries), and with
// "%" and "_" taken as the characters they are. Every search of these texts
// goes through here; an index built for them must use the same fold().
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

#include "internal/core/expected.h"

namespace orlix::db {

// Lower case without accents: A-Z and the Latin-1 letters (À..ÿ) folded to
// their plain lower-case letter; everything else unchanged.
std::string FoldText(std::string_view text);

// The same fold written in plain SQL with built-in functions only (lower()
// and one replace() per accented letter), for triggers that any writer of the
// file runs, the sqlite3 tool included, where fold() is not registered.
// Fifty-five nested calls overflow SQLite's parser, so the fold is a SELECT
// of sub-selects, each taking a share of the letters: "SELECT <columns>
// FROM (SELECT ... <from>)", every column named, folded or passed through.
struct SqlColumn {
    std::string name;
    std::string expression;
    bool folded;
};
std::string FoldSelect(const std::vector<SqlColumn>& columns, std::string_view from);

// Registers fold(text) on a connection (deterministic, so an index may use it).
Status RegisterFold(sqlite3* db);

// "<column> contains ?" (or does not, NULL counting as not containing), with
// the argument to bind.
struct TextCondition {
    std::string sql;
    std::string arg;
};
TextCondition ContainsText(std::string_view column, std::string_view text, bool negate = false);
// "<column> equals ?", folded alike.
TextCondition EqualsText(std::string_view column, std::string_view text);

}  // namespace orlix::db
