#include "internal/repository/fluxo_cursor.h"

#include <vector>

#include "internal/core/ledger_rules.h"
#include "internal/repository/fluxo_sort.h"

namespace orlix::repository {
namespace {

// The entry's values of the sort columns, read raw: the comparisons below
// must see the very stored values (type included) the ORDER BY sorts.
Expected<std::optional<std::vector<db::Arg>>> KeyValues(db::Connection& conn, const std::vector<OrderTerm>& terms,
                                                        int64_t code) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < terms.size(); ++i) sql += (i ? ", " : "") + terms[i].column;
    sql +=
        " FROM fluxo f" + std::string(core::kJoinChartLine) + std::string(core::kJoinBox) + " WHERE f.codigofluxo = ?";
    auto stmt = TRY(conn.Prepare(sql));
    TRY(stmt.Bind({code}));
    if (!TRY(stmt.Step())) return std::optional<std::vector<db::Arg>>();
    std::vector<db::Arg> values;
    sqlite3_stmt* raw = stmt.Raw();
    for (int i = 0; i < static_cast<int>(terms.size()); ++i) {
        switch (sqlite3_column_type(raw, i)) {
            case SQLITE_NULL: values.emplace_back(nullptr); break;
            case SQLITE_INTEGER: values.emplace_back(static_cast<int64_t>(sqlite3_column_int64(raw, i))); break;
            case SQLITE_FLOAT: values.emplace_back(sqlite3_column_double(raw, i)); break;
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, i));
                values.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(raw, i))));
            }
        }
    }
    return std::optional(std::move(values));
}

bool IsNull(const db::Arg& v) { return std::holds_alternative<std::nullptr_t>(v); }

// Every term ascending and every value present: one row-value comparison,
// which SQLite answers with a range of the index that serves the order. (A
// NULL in the rows compares as unknown and drops them, right where NULLs
// sort first.)
AfterRow RowValueAfter(const std::vector<OrderTerm>& terms, const std::vector<db::Arg>& values) {
    std::string left, right;
    for (size_t i = 0; i < terms.size(); ++i) {
        left += (i ? ", " : "") + terms[i].column;
        right += i ? ", ?" : "?";
    }
    return {"(" + left + ") > (" + right + ")", db::Args(values.begin(), values.end())};
}

// Otherwise: ahead on the first term, or tied on it and ahead on the next,
// and so on. NULL sorts first ascending and last descending.
AfterRow LexicalAfter(const std::vector<OrderTerm>& terms, const std::vector<db::Arg>& values) {
    AfterRow out;
    std::string tied;  // "t1 = ? AND t2 IS NULL AND ..." so far
    db::Args tiedArgs;
    std::vector<std::string> branches;
    for (size_t i = 0; i < terms.size(); ++i) {
        const std::string& col = terms[i].column;
        const bool null = IsNull(values[i]);
        std::string ahead;
        if (!terms[i].descending)
            ahead = null ? col + " IS NOT NULL" : col + " > ?";
        else if (!null)
            ahead = "(" + col + " < ? OR " + col + " IS NULL)";
        if (!ahead.empty()) {
            branches.push_back("(" + tied + (tied.empty() ? "" : " AND ") + ahead + ")");
            out.args.insert(out.args.end(), tiedArgs.begin(), tiedArgs.end());
            if (!null) out.args.push_back(values[i]);
        }
        tied += (tied.empty() ? "" : " AND ") + (null ? col + " IS NULL" : col + " = ?");
        if (!null) tiedArgs.push_back(values[i]);
    }
    for (size_t i = 0; i < branches.size(); ++i) out.sql += (i ? " OR " : "") + branches[i];
    out.sql = branches.empty() ? "0" : "(" + out.sql + ")";
    return out;
}

}  // namespace

Expected<std::optional<AfterRow>> AfterRowCondition(db::Connection& conn, std::string_view sortCols, int64_t code) {
    const auto terms = OrderTerms(sortCols);
    auto values = TRY(KeyValues(conn, terms, code));
    if (!values) return std::optional<AfterRow>();
    bool simple = true;
    for (size_t i = 0; i < terms.size(); ++i) simple = simple && !terms[i].descending && !IsNull((*values)[i]);
    return std::optional(simple ? RowValueAfter(terms, *values) : LexicalAfter(terms, *values));
}

}  // namespace orlix::repository
