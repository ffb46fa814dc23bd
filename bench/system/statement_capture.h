#pragma once
// The bare-SQL side of the whole-system benchmark. The program's own code
// runs once in this process while every statement it steps is recorded with
// its bound values written in; replaying the record through a plain SQLite
// connection is then exactly the SQL work of the same request, without
// anything the program adds around it.
#include <functional>
#include <string>
#include <vector>

namespace orlix::bench {

using Statements = std::vector<std::string>;

// Makes every connection this process opens from now on traceable. A
// connection opened before this call is never seen, so the benchmark calls it
// first thing, before the program's code opens any.
void TraceEveryNewConnection();

// Records every statement that traceable connections step while `work` runs.
Statements CaptureStatements(const std::function<void()>& work);

// Opens the file read-write on a plain connection, runs each statement and
// reads every column of every row. Returns the milliseconds it took, or -1
// when a statement fails (the message goes to stderr).
double ReplayStatements(const std::string& dbPath, const Statements& statements);

}  // namespace orlix::bench
