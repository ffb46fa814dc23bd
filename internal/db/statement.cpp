/*
 * Runs prepared SQLite statements and turns their columns into C++ values. A caller binds
 * arguments, steps while Step() gives true, and reads each row through a Row, which borrows the
 * statement's handle and shows whatever row it currently stands on. Statement owns that handle and
 * finalizes it, while the connection is only borrowed, to fetch error details. Failures leave as
 * an Error whose kind comes from SQLite's result code.
 */
#include "internal/db/statement.h"

#include "internal/db/date_text.h"

namespace orlix::db {

// Extended codes keep the primary code in their low byte, so the mask folds them together:
// SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, SQLITE_CONSTRAINT, hence Conflict.
ErrorCode SqliteErrorCode(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return ErrorCode::Busy;
        case SQLITE_CONSTRAINT: return ErrorCode::Conflict;
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_PERM:
        case SQLITE_NOLFS: return ErrorCode::Storage;
        // Everything else (a statement that does not compile, a misuse) is
        // the program's own fault or a schema it did not expect.
        default: return ErrorCode::Internal;
    }
}

// The connection remembers only its latest failure, so call this before any other SQLite call on
// it.
Error SqliteError(sqlite3* db) {
    if (!db) return Error("sqlite: no connection");
    return Error(SqliteErrorCode(sqlite3_extended_errcode(db)), sqlite3_errmsg(db));
}

// The view points into memory SQLite owns; copy the name if it must outlive the statement.
std::string_view Row::Name(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? std::string_view(n) : std::string_view();
}

std::string Row::Text(int i) const {
    std::string s;
    TextInto(i, s);
    return s;
}

void Row::TextInto(int i, std::string& out) const {
    const unsigned char* p = sqlite3_column_text(stmt_, i);
    if (!p) {
        out.clear();
        return;
    }
    // The length is asked for after the text, so it counts the bytes of the converted form, and
    // embedded zero bytes survive.
    out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
    if (sqlite3_column_type(stmt_, i) == SQLITE_TEXT && IsDateDeclType(sqlite3_column_decltype(stmt_, i))) {
        // A text that does not parse as a date stays as stored.
        if (auto rfc = StoredDateToRFC3339(out)) out = std::move(*rfc);
    }
}

void Row::KeyInto(int i, std::string& out) const {
    const int type = sqlite3_column_type(stmt_, i);
    // Integer 1 starts with '1' and text '1' with '3'; NULL is '5' and a zero length.
    out += static_cast<char>('0' + type);
    const void* bytes = nullptr;
    size_t size = 0;
    int64_t integer = 0;
    double real = 0;
    switch (type) {
        case SQLITE_INTEGER:
            integer = Int(i);
            bytes = &integer;
            size = sizeof integer;
            break;
        case SQLITE_FLOAT:
            real = Real(i);
            bytes = &real;
            size = sizeof real;
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            // Asked for as a blob, a text comes back as its stored bytes.
            bytes = sqlite3_column_blob(stmt_, i);
            size = static_cast<size_t>(sqlite3_column_bytes(stmt_, i));
            break;
        default: break;
    }
    // The length first, so that one key's bytes never run into the next.
    out.append(reinterpret_cast<const char*>(&size), sizeof size);
    // NULL and empty values have no bytes, and their pointer may be null.
    if (size) out.append(static_cast<const char*>(bytes), size);
}

Cell Row::Value(int i) const {
    Cell c;
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            c.type = Cell::Type::Integer;
            c.integer = Int(i);
            break;
        case SQLITE_FLOAT:
            c.type = Cell::Type::Real;
            c.real = Real(i);
            break;
        case SQLITE_TEXT:
            c.type = Cell::Type::Text;
            c.text = Text(i);
            break;
        case SQLITE_BLOB: {
            c.type = Cell::Type::Blob;
            const void* b = sqlite3_column_blob(stmt_, i);
            c.text.assign(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
            break;
        }
        default:
            break;
    }
    return c;
}

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = o.db_;
        stmt_ = o.stmt_;
        // Ownership moves with the handle; left in place, it would be finalized twice.
        o.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Status Statement::Bind(const Args& args) {
    // SQLite refuses to bind while a statement is mid-run, and a reset alone keeps old values.
    // After clearing, marks beyond the end of args read as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int index = 1;
    for (const auto& a : args) {
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(a)) {
            rc = sqlite3_bind_null(stmt_, index);
        } else if (auto* i = std::get_if<int64_t>(&a)) {
            rc = sqlite3_bind_int64(stmt_, index, *i);
        } else if (auto* d = std::get_if<double>(&a)) {
            rc = sqlite3_bind_double(stmt_, index, *d);
        } else {
            const auto& s = std::get<std::string>(a);
            // SQLITE_TRANSIENT makes SQLite copy the text, so args may die before the first step.
            rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) return SqliteError(db_);
        ++index;
    }
    return Ok();
}

Expected<bool> Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return SqliteError(db_);
}

// sqlite3_reset repeats the error of a failed last step, so a failure here may be that earlier
// one.
Status Statement::Reset() {
    if (sqlite3_reset(stmt_) != SQLITE_OK) return SqliteError(db_);
    return Ok();
}

}  // namespace orlix::db
