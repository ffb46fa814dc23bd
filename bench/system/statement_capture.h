#pragma once
// The bare-SQL side of the whole-system benchmark. The program's own code
// runs once in this process while every statement it steps is recorded with
// its bound values written in; replaying the record through a plain SQLite
// connection is then exactly the SQL work of the same request, without
// anything the program adds around it.
#include <string>

#include "tests/support/statement_capture.h"

namespace orlix::bench {

using testing::CaptureStatements;
using testing::Statements;
using testing::TraceEveryNewConnection;

// Opens the file read-write on a plain connection, runs each statement and
// reads every column of every row. Returns the milliseconds it took, or -1
// when a statement fails (the message goes to stderr).
double ReplayStatements(const std::string& dbPath, const Statements& statements);

}  // namespace orlix::bench
