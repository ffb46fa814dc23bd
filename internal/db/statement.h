#pragma once
// Thin wrappers over SQLite: bound arguments, prepared statements and a row
// view that applies the date read rule, so no repository repeats it.
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "internal/core/expected.h"
#include "internal/core/money.h"

namespace orlix::db {

// A value bound to a "?" mark.
using Arg = std::variant<std::nullptr_t, int64_t, double, std::string>;
using Args = std::vector<Arg>;

// A value read from a column: NULL, integer, real, text (after the date
// rule) or blob (kept as bytes in a string).
struct Cell {
    enum class Type { Null, Integer, Real, Text, Blob } type = Type::Null;
    int64_t integer = 0;
    double real = 0;
    std::string text;
};

class Row {
public:
    explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
    int Columns() const { return sqlite3_column_count(stmt_); }
    std::string_view Name(int i) const;
    bool IsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
    int64_t Int(int i) const { return sqlite3_column_int64(stmt_, i); }
    double Real(int i) const { return sqlite3_column_double(stmt_, i); }
    // A column of whole cents (core::SqlCents, core::SqlCentsSum); NULL is 0.
    core::Money Cents(int i) const { return core::Money::FromCents(Int(i)); }
    // Text of the column; "" for NULL; dates of DATE/DATETIME/TIMESTAMP
    // columns read directly come back in RFC 3339 form.
    std::string Text(int i) const;
    // The same into `out`, reusing its storage: rows read by the million
    // would otherwise allocate every text anew.
    void TextInto(int i, std::string& out) const;
    Cell Value(int i) const;
    // Appends the column's type and stored bytes to `out`, without any
    // conversion: equal keys mean equal values of the same type (1 and '1'
    // differ), for grouping rows by value.
    void KeyInto(int i, std::string& out) const;

private:
    sqlite3_stmt* stmt_;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Clears earlier bindings and binds args to the marks in order.
    Status Bind(const Args& args);
    // Advances: true while a row is available, false when done.
    Expected<bool> Step();
    Row CurrentRow() const { return Row(stmt_); }
    Status Reset();
    sqlite3_stmt* Raw() const { return stmt_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// SQLite's message for the connection's last error.
// The kind of failure behind an SQLite result code: a held lock is Busy, a
// broken constraint or trigger a Conflict, a disk or file fault Storage.
ErrorCode SqliteErrorCode(int rc);
Error SqliteError(sqlite3* db);

}  // namespace orlix::db
