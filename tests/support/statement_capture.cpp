#include "tests/support/statement_capture.h"

#include <sqlite3.h>

#include <string_view>

namespace orlix::testing {
namespace {

Statements* recording = nullptr;

int OnTrace(unsigned type, void*, void* p, void* x) {
    if (type != SQLITE_TRACE_STMT || recording == nullptr) return 0;
    // Text starting with "--" is a statement SQLite runs inside another (a
    // trigger's, or the search index's own): replaying the outer one runs it.
    if (const auto* text = static_cast<const char*>(x); text && std::string_view(text).starts_with("--")) return 0;
    if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p))) {
        recording->emplace_back(sql);
        sqlite3_free(sql);
    }
    return 0;
}

// Called by SQLite for every connection opened in this process.
int TraceNewConnection(sqlite3* db, const char**, const struct sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, OnTrace, nullptr);
    return SQLITE_OK;
}

}  // namespace

void TraceEveryNewConnection() {
    static const bool installed = [] {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(TraceNewConnection));
        return true;
    }();
    (void)installed;  // the static only makes the registration happen once
}

Statements CaptureStatements(const std::function<void()>& work) {
    TraceEveryNewConnection();
    Statements out;
    recording = &out;
    work();
    recording = nullptr;
    return out;
}

}  // namespace orlix::testing
